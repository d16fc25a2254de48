/*
 * Reads fetch the current record's value and turn it into the text, number or date form the caller
 * asks for; text writes run through Convert first and then reach the record by SetValue. Nothing
 * is cached here, so two reads in a row ask the record twice. A null value reads as empty text,
 * zero, false or an invalid date-time instead of raising, while a value that cannot be converted
 * raises EDatabaseError with the field's display name.
 */
#include "platform/data/TField.h"

#include "platform/data/DataMessages.h"
#include "platform/data/EDatabaseError.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// These layouts are used for output and are also the first ones the parsers try, so text written
// by TextOf reads back; milliseconds are not written.
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kDateTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// The whole text must match a layout, and the first valid result wins: "2024-03-05" fails the
// slash layout and is taken by the second, "20240305" by the third. No match gives an invalid
// date, which callers must test.
QDate parseDate(const QString& text) {
    for (const QString& f :
         {kDateFormat, QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyyMMdd")}) {
        const QDate d = QDate::fromString(text, f);
        if (d.isValid()) return d;
    }
    return {};
}

QTime parseTime(const QString& text) {
    for (const QString& f :
         {kTimeFormat, QStringLiteral("HH:mm:ss.zzz"), QStringLiteral("HH:mm")}) {
        const QTime t = QTime::fromString(text, f);
        if (t.isValid()) return t;
    }
    return {};
}

QDateTime parseDateTime(const QString& text) {
    for (const QString& f :
         {kDateTimeFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"),
          QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"),
          QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")}) {
        const QDateTime d = QDateTime::fromString(text, f);
        if (d.isValid()) return d;
    }
    // Text without a time part matches none of the layouts above, so it is tried as a bare date:
    // "2024/03/05" becomes the start of that day.
    const QDate d = parseDate(text);
    return d.isValid() ? d.startOfDay() : QDateTime();
}

}  // namespace

// With a null record the data set is null too, reads give null and SetValue does nothing.
TField::TField(IFieldRecord* record, const QString& fieldName, TFieldType dataType, int size,
               TFieldKind kind)
    : record_(record),
      dataSet_(record ? record->recordDataSet() : nullptr),
      fieldName_(fieldName), dataType_(dataType), size_(size), kind_(kind) {}

QVariant TField::Value() const {
    return record_ ? record_->fieldValue(this) : QVariant();
}

QVariant TField::OldValue() const {
    return record_ ? record_->fieldOldValue(this) : QVariant();
}

// The value is handed on as given; SetAsString converts beforehand, and Clear passes an invalid
// variant to mean null.
void TField::SetValue(const QVariant& value) {
    if (!record_) return;
    record_->setFieldValue(this, value);
}

QString TField::AsString() const {
    return TextOf(Value());
}

// The type held in the variant picks the format, not the field's data type, which is why no field
// is needed.
QString TField::TextOf(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(kDateFormat);
        case QMetaType::QTime:
            return v.toTime().toString(kTimeFormat);
        case QMetaType::QDateTime:
            return v.toDateTime().toString(kDateTimeFormat);
        case QMetaType::Double:
        case QMetaType::Float:
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
            // 0.30000000000000004.
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::QByteArray:
            return QString::fromLatin1(v.toByteArray());
        default:
            return v.toString();
    }
}

void TField::SetAsString(const QString& text) {
    SetValue(Convert(text));
}

void TField::SetText(const QString& text) {
    // Empty text must not reach Convert, which would raise for a number or date field and keep an
    // empty string, not null, for a text field.
    if (text.isEmpty())
        Clear();
    else
        SetAsString(text);
}

qint64 TField::AsLargeInt() const {
    const QVariant v = Value();
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    // Text with a fraction fails the integer parse and is read as a double, the cast then dropping
    // the fraction: "12.7" gives 12. The finite test refuses "inf" and "nan", which parse as
    // doubles.
    const double d = v.toDouble(&ok);
    if (ok && std::isfinite(d)) return static_cast<qint64>(d);
    throw EDatabaseError(datamsg::invalidValue(v.toString(), DisplayName()));
}

double TField::AsFloat() const {
    const QVariant v = Value();
    if (v.isNull()) return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) throw EDatabaseError(datamsg::invalidValue(v.toString(), DisplayName()));
    return d;
}

bool TField::AsBoolean() const {
    const QVariant v = Value();
    if (v.isNull()) return false;
    // Convert applies the field's own type first, so on a ftBoolean field the text "Y" reads as
    // true and an unknown word raises.
    return Convert(v).toBool();
}

QDateTime TField::AsDateTime() const {
    const QVariant v = Value();
    if (v.isNull()) return {};
    // A bare time needs some day to become a date-time, so 08:30 reads as 1899-12-30 08:30:00.
    const QVariant c = v.typeId() == QMetaType::QDate ? QVariant(v.toDate().startOfDay())
                       : v.typeId() == QMetaType::QTime
                           ? QVariant(QDateTime(QDate(1899, 12, 30), v.toTime()))
                           : v;
    if (c.typeId() == QMetaType::QDateTime) return c.toDateTime();
    const QDateTime d = parseDateTime(v.toString());
    if (!d.isValid()) throw EDatabaseError(datamsg::invalidValue(v.toString(), DisplayName()));
    return d;
}

bool TField::CanModify() const {
    if (readOnly_ || !record_ || !record_->recordActive()) return false;
    // Calculated and lookup fields are refused here whatever their read-only flag says.
    return kind_ == fkData && record_->recordCanModify();
}

void TField::FocusControl() {
    if (record_) record_->focusField(this);
}

// The target is the field's data type: each case passes on or converts what it can and ends in
// bad() otherwise. A data type without a case returns the value unchanged.
QVariant TField::Convert(const QVariant& value) const {
    if (value.isNull() || !value.isValid()) return {};
    const bool fromText = value.typeId() == QMetaType::QString;
    // The text itself, shared (a text field takes it as it is).
    const QString text = fromText ? *static_cast<const QString*>(value.constData()) : QString();
    // It always throws; the declared QVariant result lets each case write "return bad()".
    const auto bad = [&]() -> QVariant {
        throw EDatabaseError(datamsg::invalidValue(value.toString(), DisplayName()));
    };
    bool ok = true;
    switch (dataType_) {
        case ftString:
        case ftWideString:
        case ftFixedChar:
        case ftMemo:
            // Text is kept untrimmed, so its leading and trailing blanks survive, unlike in the
            // number and date cases.
            if (value.typeId() == QMetaType::QString) return value;
            if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime ||
                value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::Double) {
                // The same text AsString would show for a value of that type.
                switch (value.typeId()) {
                    case QMetaType::QDate:
                        return value.toDate().toString(kDateFormat);
                    case QMetaType::QTime:
                        return value.toTime().toString(kTimeFormat);
                    case QMetaType::QDateTime:
                        return value.toDateTime().toString(kDateTimeFormat);
                    default:
                        return QString::number(value.toDouble(), 'g', 15);
                }
            }
            return value.toString();
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint: {
            const qint64 n = fromText ? text.trimmed().toLongLong(&ok) : value.toLongLong(&ok);
            if (!ok) return bad();
            if (dataType_ == ftLargeint) return n;
            // The range is tested in 64 bits before the narrowing cast: 3000000000 exceeds
            // 2147483647 and raises instead of wrapping.
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                return bad();
            return static_cast<int>(n);
        }
        case ftFloat:
        case ftCurrency:
        case ftBCD: {
            const double d = fromText ? text.trimmed().toDouble(&ok) : value.toDouble(&ok);
            // The parse accepts "nan" and "inf" as doubles, so the finite test is what refuses
            // them.
            if (!ok || !std::isfinite(d)) return bad();
            return d;
        }
        case ftBoolean: {
            if (!fromText) {
                if (value.typeId() == QMetaType::Bool) return value;
                const qint64 n = value.toLongLong(&ok);
                if (!ok) return bad();
                return n != 0;
            }
            // Blanks and case are ignored, so " Yes " is true. The text "2" raises, although the
            // number 2 counts as true above.
            const QString t = text.trimmed().toLower();
            if (t == u"true" || t == u"t" || t == u"1" || t == u"yes" || t == u"y") return true;
            if (t == u"false" || t == u"f" || t == u"0" || t == u"no" || t == u"n") return false;
            return bad();
        }
        case ftDate: {
            if (value.typeId() == QMetaType::QDate) return value;
            // The time part is dropped: 2024/03/05 14:30:00 becomes 2024/03/05.
            if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
            const QDate d = parseDate(value.toString().trimmed());
            if (!d.isValid()) return bad();
            return d;
        }
        case ftTime: {
            if (value.typeId() == QMetaType::QTime) return value;
            if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().time();
            const QTime t = parseTime(value.toString().trimmed());
            if (!t.isValid()) return bad();
            return t;
        }
        case ftDateTime: {
            if (value.typeId() == QMetaType::QDateTime) return value;
            if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
            const QDateTime d = parseDateTime(value.toString().trimmed());
            if (!d.isValid()) return bad();
            return d;
        }
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            if (value.typeId() == QMetaType::QByteArray) return value;
            // Text is stored as UTF-8, so a character outside ASCII takes more than one byte.
            return value.toString().toUtf8();
        default:
            return value;
    }
}
