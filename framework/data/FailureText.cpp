/*
 * Turns each form of failure into one cause text, which FailureMessage returns alone or sets into
 * a context. Engine errors get their words from engineWords, while server answers and database
 * exceptions share withNative. The cause is fixed when it is built, so the error object need not
 * outlive it.
 */
#include "framework/data/FailureText.h"

#include "platform/data/AppServer.h"
#include "platform/data/EDatabaseError.h"
#include "platform/os/SafeFile.h"
#include "platform/os/VclErrors.h"

#include <QSqlQuery>

namespace {

QString engineWords(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    return t;
}

// The data side's message, the engine's text after it when an engine refused.
QString withNative(const QString& message, const QString& nativeText) {
    return nativeText.isEmpty() ? message : message + QStringLiteral(": ") + nativeText;
}

}  // namespace

TFailureCause::TFailureCause(const QSqlError& error) : text_(engineWords(error)) {}

// Goes through statement rather than the plain error constructor, so that the engine's code is
// kept: "locked" with code 5 reads "locked [5]".
TFailureCause::TFailureCause(const QSqlQuery& query)
    : TFailureCause(statement(query.lastError())) {}

TFailureCause TFailureCause::statement(const QSqlError& e) {
    TFailureCause c;
    c.text_ = engineWords(e);
    if (!e.nativeErrorCode().isEmpty()) c.text_ += QStringLiteral(" [%1]").arg(e.nativeErrorCode());
    return c;
}

TFailureCause::TFailureCause(const TServerStatus& status)
    : text_(withNative(status.message, status.nativeText)) {}

TFailureCause::TFailureCause(const std::exception& error) {
    // Only this branch reads a native text, so a database exception must be recognised before the
    // broader cases.
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&error))
        text_ = withNative(db->message(), db->nativeText());
    else if (const auto* vcl = dynamic_cast<const EVclError*>(&error))
        text_ = vcl->message();
    else
        text_ = QString::fromUtf8(error.what());
}

TFailureCause TFailureCause::osError(int errorNumber) {
    TFailureCause c;
    c.text_ = safefile::causeText(errorNumber);
    return c;
}

TFailureCause TFailureCause::engineText(const QString& text, const QString& code) {
    TFailureCause c;
    c.text_ = code.isEmpty() ? text : text + QStringLiteral(" [%1]").arg(code);
    return c;
}

QString FailureMessage(const TFailureCause& cause, QStringView context) {
    // An empty context must return here: arg on a text without a place marker would lose the
    // cause.
    if (context.isEmpty()) return cause.text();
    return context.toString().arg(cause.text());
}

QString FailureMessage(const TFailureCause& cause, QStringView context, const QString& first) {
    return context.toString().arg(first, cause.text());
}
