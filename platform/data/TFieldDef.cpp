/*
 * Plain switches sort field types into condition groups and map them to and from the value types
 * of columns, and a linear search finds definitions by name. The two mappings are not inverses,
 * because several field types share one value type: ftMemo gives QString, which gives back
 * ftString.
 */
#include "platform/data/TFieldDef.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

TFieldTypeGroup fieldTypeGroup(TFieldType type) {
    switch (type) {
        case ftString:
        case ftWideString:
        case ftFixedChar:
        case ftDate:
        case ftTime:
        case ftDateTime:
            return TFieldTypeGroup::Quoted;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
        case ftFloat:
            return TFieldTypeGroup::Numeric;
        // Currency and BCD land here even though their values are held as doubles, and so does a
        // newly added type until it is listed above.
        default:
            return TFieldTypeGroup::Other;
    }
}

TFieldType fieldTypeForMetaType(QMetaType type) {
    switch (type.id()) {
        case QMetaType::QString:
        case QMetaType::QChar:
            return ftString;
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
            return ftSmallint;
        case QMetaType::UShort:
        case QMetaType::UChar:
            return ftWord;
        case QMetaType::Int:
        case QMetaType::UInt:
            return ftInteger;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        // The width of long depends on the platform, so it takes the 64-bit type.
        case QMetaType::Long:
        case QMetaType::ULong:
            return ftLargeint;
        case QMetaType::Double:
        case QMetaType::Float:
            return ftFloat;
        case QMetaType::Bool:
            return ftBoolean;
        case QMetaType::QDate:
            return ftDate;
        case QMetaType::QTime:
            return ftTime;
        case QMetaType::QDateTime:
            return ftDateTime;
        case QMetaType::QByteArray:
            return ftBlob;
        default:
            // TField::Convert leaves values of an ftUnknown field unconverted.
            return ftUnknown;
    }
}

// These types match what TField::Convert returns for each field type, such as int for ftWord and a
// 64-bit integer for ftLargeint, so the two switches must change together.
QMetaType metaTypeForFieldType(TFieldType type) {
    switch (type) {
        case ftString:
        case ftWideString:
        case ftFixedChar:
        case ftMemo:
            return QMetaType(QMetaType::QString);
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return QMetaType(QMetaType::Int);
        case ftLargeint:
            return QMetaType(QMetaType::LongLong);
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return QMetaType(QMetaType::Double);
        case ftBoolean:
            return QMetaType(QMetaType::Bool);
        case ftDate:
            return QMetaType(QMetaType::QDate);
        case ftTime:
            return QMetaType(QMetaType::QTime);
        case ftDateTime:
            return QMetaType(QMetaType::QDateTime);
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return QMetaType(QMetaType::QByteArray);
        default:
            return QMetaType();
    }
}

// When names differ only in case, the first definition added wins.
int TFieldDefs::IndexOf(const QString& name) const {
    for (int i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const {
    const int i = IndexOf(name);
    // The pointer leads into the list's own storage, so it must not be kept across Add or Clear.
    return i < 0 ? nullptr : &defs_[i];
}
