// Field types in the three groups that query conditions use (quoted, numeric, others), and the
// field definitions of a data set: the columns its records hold, as the engine described them.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftLargeint,
    ftWideString,
    ftFixedChar
};

enum class TFieldTypeGroup {
    Quoted,   // text, date, time, date and time: compared with a quoted value
    Numeric,  // integers of any width, word, float: compared unquoted
    Other  // Boolean, currency, BCD, memo, bytes, …: no condition
};

TFieldTypeGroup fieldTypeGroup(TFieldType type);
// The field type for a column of a QtSql record (its value type).
TFieldType fieldTypeForMetaType(QMetaType type);
// The value type a field of the type holds.
QMetaType metaTypeForFieldType(TFieldType type);

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;  // characters of a text column, 0 when the engine sets no limit
    int Precision = 0;
    bool Required = false;
};

class TFieldDefs {
public:
    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& operator[](int i) const { return defs_[i]; }
    void Add(const TFieldDef& def) { defs_.append(def); }
    void Clear() { defs_.clear(); }
    // Position of the definition of that name (case-insensitive), or -1.
    int IndexOf(const QString& name) const;
    const TFieldDef* Find(const QString& name) const;
    const QList<TFieldDef>& items() const { return defs_; }

private:
    QList<TFieldDef> defs_;
};
