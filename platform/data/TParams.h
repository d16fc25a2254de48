// Parameters of a data set's SQL: found by scanning the text (a colon followed by a name; "::"
// stands for one literal colon and marks nothing; quoted text is skipped; a quote right after the
// colon starts a quoted name), one per name in the order names first occur, each with a value
// that travels with the open and reaches the engine only as a bound value.
#pragma once

#include "platform/data/TFieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
public:
    TParam() = default;
    explicit TParam(const QString& name) : Name(name) {}

    QString Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptUnknown;
    QVariant Value;

    bool IsNull() const { return Value.isNull(); }
    void Clear() { Value = QVariant(); }
    QString AsString() const { return Value.toString(); }
    void SetAsString(const QString& text) { Value = text; }
};

// The SQL as the engine gets it: every parameter replaced by a positional placeholder "?", and
// the parameter name bound at each placeholder, in order (a name used twice appears twice).
struct TParsedSql {
    QString sql;
    QStringList placeholderNames;
    QStringList names;  // each name once, in the order of first occurrence
};

class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& operator[](int i) { return items_[i]; }
    const TParam& operator[](int i) const { return items_[i]; }
    TParam* FindParam(const QString& name);
    const TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError when there is no parameter of that name.
    TParam& ParamByName(const QString& name);
    TParam& CreateParam(const QString& name);
    void Clear() { items_.clear(); }
    // Takes the values of the other list's parameters of the same names (case-insensitive).
    void AssignValues(const TParams& other);
    // Clears the list and adds a parameter for every name the SQL holds.
    void ParseSQL(const QString& sql);
    // The value bound for each placeholder of the parsed SQL; a name without a parameter binds
    // null.
    QVariantList BindValues(const TParsedSql& parsed) const;

    static TParsedSql Parse(const QString& sql);

private:
    QList<TParam> items_;
};
