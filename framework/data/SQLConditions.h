// Conditions collected for one statement, in two forms with the same SQL shape: the bound form
// (placeholders :qc1, :qc2 … whose values travel with the open, so no typed value becomes SQL
// text) and the text form with the values in place (the framework's classic texts, for display
// and comparison). Each condition begins with its joiner (" AND ", " OR ").
#pragma once

#include "platform/data/SqlEngine.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TSQLConditions {
    QStringList lines;      // bound form
    QStringList textLines;  // text form, line for line
    QList<QPair<QString, QVariant>> params;  // placeholder name (without ':') and value
    // The closing clauses of SQL without a WHERE (GROUP BY, ORDER BY, LIMIT …): the last line,
    // after every condition. Empty when there are none.
    QString tail;
    // The engine the statement goes to, where the conditions depend on it (dates compared by
    // value, TSqlEngine::temporalValue); unknown: the plain form.
    TEngineKind engine = TEngineKind::Unknown;

    // The next placeholder name ("qc" and a number, counted over this collection) for a value.
    QString addParam(const QVariant& value) {
        const QString name = QStringLiteral("qc%1").arg(params.size() + 1);
        params.append({name, value});
        return name;
    }
    void add(const QString& bound, const QString& text) {
        lines.append(bound);
        textLines.append(text);
    }
    void clear() {
        lines.clear();
        textLines.clear();
        params.clear();
        tail.clear();
    }
    // The statement's lines in either form, the closing clauses last.
    QStringList boundSql() const { return tail.isEmpty() ? lines : lines + QStringList{tail}; }
    QStringList textSql() const {
        return tail.isEmpty() ? textLines : textLines + QStringList{tail};
    }
};
