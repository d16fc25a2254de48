/*
 * Turns SQL with named parameters into SQL with positional placeholders, and supplies the values
 * to bind in matching order. Parse scans the text once, left to right, without touching any list.
 * ParseSQL rebuilds the parameter list from its result, while BindValues looks up a value for each
 * placeholder. Names are matched without regard to case throughout.
 */
#include "platform/data/TParams.h"

#include "platform/data/DataMessages.h"
#include "platform/data/EDatabaseError.h"

namespace {

bool endsName(QChar c) {
    return c == u' ' || c == u'\t' || c == u',' || c == u';' || c == u')' || c == u'\r' ||
           c == u'\n';
}

}  // namespace

TParsedSql TParams::Parse(const QString& sql) {
    TParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Quoted text is copied as it is; a doubled quote inside stays part of it.
            const qsizetype end = sql.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the text. A doubled quote needs no special case:
            // 'it''s' is copied as two adjacent quoted pieces, 'it' and 's'.
            const qsizetype stop = end < 0 ? n : end + 1;
            out.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c != u':') {
            out.sql += c;
            ++i;
            continue;
        }
        if (i + 1 < n && sql[i + 1] == u':') {
            // Two colons stand for one literal colon (so a PostgreSQL cast is written "::::").
            out.sql += u':';
            i += 2;
            continue;
        }
        QString name;
        qsizetype j = i + 1;
        if (j < n && (sql[j] == u'\'' || sql[j] == u'"')) {
            const QChar quote = sql[j];
            const qsizetype end = sql.indexOf(quote, j + 1);
            const qsizetype stop = end < 0 ? n : end;
            name = sql.mid(j + 1, stop - j - 1);
            j = end < 0 ? n : end + 1;
        } else {
            while (j < n && !endsName(sql[j])) ++j;
            name = sql.mid(i + 1, j - i - 1);
        }
        // A colon without a name stays in the SQL, and the scan resumes right after it.
        if (name.isEmpty()) {
            out.sql += c;
            ++i;
            continue;
        }
        out.sql += u'?';
        out.placeholderNames << name;
        bool known = false;
        for (const QString& k : std::as_const(out.names))
            if (k.compare(name, Qt::CaseInsensitive) == 0) known = true;
        // The first spelling wins: "a = :Id OR b = :id" gives "a = ? OR b = ?", placeholderNames
        // Id and id, but names only Id.
        if (!known) out.names << name;
        i = j;
    }
    return out;
}

TParam* TParams::FindParam(const QString& name) {
    for (TParam& p : items_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const TParam* TParams::FindParam(const QString& name) const {
    return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(const QString& name) {
    if (TParam* p = FindParam(name)) return *p;
    throw EDatabaseError(datamsg::parameterNotFound(name));
}

// The reference points into the list, so adding another parameter can invalidate it. Duplicate
// names are not checked, and FindParam returns the first match.
TParam& TParams::CreateParam(const QString& name) {
    items_.append(TParam(name));
    return items_.last();
}

void TParams::AssignValues(const TParams& other) {
    // Parameters without a counterpart keep their value and type; ParamType is never copied.
    for (TParam& p : items_)
        if (const TParam* o = other.FindParam(p.Name)) {
            p.Value = o->Value;
            p.DataType = o->DataType;
        }
}

void TParams::ParseSQL(const QString& sql) {
    items_.clear();
    for (const QString& name : Parse(sql).names) CreateParam(name);
}

QVariantList TParams::BindValues(const TParsedSql& parsed) const {
    QVariantList values;
    values.reserve(parsed.placeholderNames.size());
    // Walks placeholderNames, not names, so a parameter used twice yields two values.
    for (const QString& name : parsed.placeholderNames) {
        const TParam* p = FindParam(name);
        values << (p ? p->Value : QVariant());
    }
    return values;
}
