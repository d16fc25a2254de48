/*
 * Turns a field's value into one SQL condition, using the joiner, the comparison and the prefix
 * mode held by the script. GetCondition and GetLinkCondition build the text form; AddCondition and
 * AddLinkCondition use that text as the test of whether a condition exists, then let bound add the
 * placeholder form. Both forms go into the same TSQLConditions, whose lines and textLines must
 * stay in step.
 */
#include "framework/data/TSQLScript.h"

#include "platform/data/TField.h"

namespace {

// Doubles single quotes for a literal: O'Brien becomes O''Brien.
QString quoted(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return v;
}

// 'd' a date, 't' a time, 's' a date and time; 0 for the other types.
char temporalKind(TFieldType type) {
    switch (type) {
        case ftDate:
            return 'd';
        case ftTime:
            return 't';
        case ftDateTime:
            return 's';
        default:
            return 0;
    }
}

}  // namespace

// The origin wins over the field name; a null field gives an empty name.
QString FieldColumnName(const TField* field) {
    if (!field) return {};
    return field->Origin().isEmpty() ? field->FieldName() : field->Origin();
}

void TSQLScript::Assign(const TSQLScript* other) {
    if (!other) return;
    m_operation = other->m_operation;
    m_command = other->m_command;
    m_prefixAsRange = other->m_prefixAsRange;
}

// Gives the upper bound of a prefix range by raising the last code point: "ab" gives "ac", and "a"
// followed by U+10FFFF gives "b". An empty result means there is no upper bound, as for an empty
// prefix.
QString TSQLScript::PrefixSuccessor(const QString& prefix) {
    QList<uint> points = prefix.toUcs4();
    // A last U+10FFFF has no next point: the successor of the part before it serves.
    while (!points.isEmpty() && points.last() >= 0x10FFFF) points.removeLast();
    if (points.isEmpty()) return {};
    uint& last = points.last();
    ++last;
    // U+D7FF plus one would land on U+D800, so the step goes on to U+E000.
    if (last >= 0xD800 && last <= 0xDFFF) last = 0xE000;  // surrogates are no characters
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

QString TSQLScript::OperationText(TSQLOperation op) {
    switch (op) {
        case soAND:
            return QStringLiteral(" AND ");
        case soOR:
            return QStringLiteral(" OR ");
        case soIgnore:
            break;
    }
    return {};
}

QString TSQLScript::CommandText(TSQLComm c) {
    // Indexed by the enum's value, so the order here must follow that of TSQLComm.
    static const char* const texts[] = {" LIKE ", " = ", " > ", " >= ", " < ", " <= "};
    return QString::fromLatin1(texts[c]);
}

// Makes wildcards literal: 50%_a becomes 50\%\_a. The backslash works through the ESCAPE clause
// that bound adds.
QString TSQLScript::EscapeLike(const QString& value) {
    QString out;
    out.reserve(value.size() + 4);
    for (QChar c : value) {
        if (c == u'\\' || c == u'%' || c == u'_') out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString TSQLScript::text(const QString& column, const TField* field) const {
    const QString joiner = OperationText(m_operation);
    switch (field->TypeGroup()) {
        case TFieldTypeGroup::Quoted:
            return joiner + column + CommandText(m_command) + QLatin1Char('\'') +
                   quoted(field->Text()) +
                   (m_command == scLIKE ? QStringLiteral("%'") : QStringLiteral("'"));
        case TFieldTypeGroup::Numeric: {
            // A number has no prefix match, so LIKE becomes "=" here, and bound does the same.
            const TSQLComm c = m_command == scLIKE ? scEqual : m_command;
            return joiner + column + CommandText(c) + field->Text();
        }
        case TFieldTypeGroup::Other:
            break;
    }
    return {};
}

// Appends to lines and params only; the caller adds the matching text line after a true result.
// The Other group returns false before any parameter is added, so no placeholder is left without a
// condition.
bool TSQLScript::bound(const QString& column, const TField* field, TSQLConditions& into) const {
    const QString joiner = OperationText(m_operation);
    QString sql;
    switch (field->TypeGroup()) {
        case TFieldTypeGroup::Quoted:
            if (m_command == scLIKE && m_prefixAsRange &&
                (field->DataType() == ftString || field->DataType() == ftWideString ||
                 field->DataType() == ftFixedChar)) {
                // With "ab" on column c and no earlier parameters this gives (c >= :qc1 AND c <
                // :qc2), bound to "ab" and "ac". The parentheses keep the pair together next to an
                // OR. Without a successor only the lower bound remains.
                const QString prefix = field->Text();
                const QString next = PrefixSuccessor(prefix);
                sql = joiner + QLatin1Char('(') + column + QStringLiteral(" >= :") +
                      into.addParam(prefix);
                if (!next.isEmpty())
                    sql += QStringLiteral(" AND ") + column + QStringLiteral(" < :") +
                           into.addParam(next);
                sql += QLatin1Char(')');
            } else if (const char kind = temporalKind(field->DataType())) {
                // Dates and times compare by value, as numbers do (LIKE as "="): the value
                // bound, both sides in the engine's form of a date.
                const TSqlEngine engine(into.engine);
                const TSQLComm c = m_command == scLIKE ? scEqual : m_command;
                sql = joiner + engine.temporalValue(column, kind) + CommandText(c) +
                      engine.temporalValue(QLatin1Char(':') + into.addParam(field->Value()), kind);
            } else if (m_command == scLIKE) {
                // The closing % is added after escaping, so it alone acts as a wildcard: 50% is
                // bound as 50\%%.
                const QString name =
                    into.addParam(QString(EscapeLike(field->Text()) + QLatin1Char('%')));
                sql = joiner + column + CommandText(scLIKE) + QLatin1Char(':') + name +
                      QStringLiteral(" ESCAPE '\\'");
            } else {
                // Text compares as the text typed.
                sql = joiner + column + CommandText(m_command) + QLatin1Char(':') +
                      into.addParam(field->Text());
            }
            break;
        case TFieldTypeGroup::Numeric: {
            const TSQLComm c = m_command == scLIKE ? scEqual : m_command;
            // A null value matches no row (the text form's "" would name no column).
            sql =
                joiner + column + CommandText(c) + QLatin1Char(':') + into.addParam(field->Value());
            break;
        }
        case TFieldTypeGroup::Other:
            return false;
    }
    // The comma operator appends the line and then yields true.
    return !sql.isEmpty() && (into.lines.append(sql), true);
}

// An empty text means no condition here, unlike in GetLinkCondition, where an empty quoted value
// still gives a comparison with ''.
QString TSQLScript::GetCondition(const TField* field) const {
    if (!field || !field->IsDataField() || field->Text().isEmpty()) return {};
    if (m_operation == soIgnore) return {};
    return text(FieldColumnName(field), field);
}

QString TSQLScript::GetLinkCondition(const QString& columnName, const TField* field) const {
    if (!field || columnName.isEmpty() || m_operation == soIgnore) return {};
    // A null number has no text to print, so "" stands in its place and the condition is kept;
    // bound binds the null itself.
    if (field->TypeGroup() == TFieldTypeGroup::Numeric && field->IsNull()) {
        const TSQLComm c = m_command == scLIKE ? scEqual : m_command;
        return OperationText(m_operation) + columnName + CommandText(c) + QStringLiteral("\"\"");
    }
    return text(columnName, field);
}

// The text is built first because an empty one rejects null, empty and ignored cases before bound
// dereferences the field. The text line is appended last, only once the bound line is in.
bool TSQLScript::AddCondition(const TField* field, TSQLConditions& into) const {
    const QString t = GetCondition(field);
    if (t.isEmpty()) return false;
    if (!bound(FieldColumnName(field), field, into)) return false;
    into.textLines.append(t);
    return true;
}

bool TSQLScript::AddLinkCondition(const QString& columnName, const TField* field,
                                  TSQLConditions& into) const {
    // Goes through the link rules, so a null number still adds a line to both forms.
    const QString t = GetLinkCondition(columnName, field);
    if (t.isEmpty()) return false;
    if (!bound(columnName, field, into)) return false;
    into.textLines.append(t);
    return true;
}
