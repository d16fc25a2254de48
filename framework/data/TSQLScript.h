// The query-condition builder: turns one field's value into one condition to append after
// "WHERE 1=1": the joiner (Operation), the column, the comparison (Command) and the value.
// Text, date and time fields compare with a quoted value (LIKE as a prefix match), numeric fields
// unquoted (LIKE becomes "="); every other type gives no condition, nor does soIgnore.
// GetCondition / GetLinkCondition give the framework's texts with the value in place; the
// Add…Condition forms give the same shape with a bound placeholder (for LIKE the value's
// '\', '%' and '_' escaped and an ESCAPE clause, so a typed "a_" is no wildcard).
#pragma once

#include "framework/data/SQLConditions.h"

#include <QObject>
#include <QString>

class TField;

enum TSQLOperation { soAND, soOR, soIgnore };
enum TSQLComm { scLIKE, scEqual, scBig, scBigEqual, scSmall, scSmallEqual };

class TSQLScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Operation READ OperationValue WRITE setOperationValue)
    Q_PROPERTY(int Command READ CommandValue WRITE setCommandValue)
    Q_PROPERTY(bool PrefixAsRange READ PrefixAsRange WRITE setPrefixAsRange)

public:
    explicit TSQLScript(QObject* parent = nullptr) : QObject(parent) {}

    TSQLOperation Operation() const { return m_operation; }
    void setOperation(TSQLOperation op) { m_operation = op; }
    TSQLComm Command() const { return m_command; }
    void setCommand(TSQLComm c) { m_command = c; }
    void Assign(const TSQLScript* other);

    // A LIKE on a text field bound as a range instead: column >= the prefix AND column < the
    // prefix's successor (its last character the next code point). The same rows where text
    // compares by code point and LIKE is case-sensitive (SQLite's BINARY columns with
    // case_sensitive_like), and the index serves it without a new plan per prefix (SQLite plans
    // a bound LIKE again for each new value). Off by default: under other collations (and on
    // PostgreSQL) the range is not the same set. The text form stays the LIKE.
    bool PrefixAsRange() const { return m_prefixAsRange; }
    void setPrefixAsRange(bool on) { m_prefixAsRange = on; }
    // The least text above every text that begins with the prefix, in code-point order; empty
    // when there is none (the prefix only of U+10FFFF).
    static QString PrefixSuccessor(const QString& prefix);

    // The condition for the field's current value, or empty text (no field, not a data field,
    // empty text, soIgnore, a type that gives none). The column is FieldColumnName(field).
    QString GetCondition(const TField* field) const;
    // The condition that the named column compares with the field's value, or empty text (no
    // field, no column, soIgnore, a type that gives none); an empty value is not skipped.
    QString GetLinkCondition(const QString& columnName, const TField* field) const;

    // The same conditions in both forms, appended to the collection; false (nothing appended)
    // where the text form is empty.
    bool AddCondition(const TField* field, TSQLConditions& into) const;
    bool AddLinkCondition(const QString& columnName, const TField* field,
                          TSQLConditions& into) const;

    static QString OperationText(TSQLOperation op);
    static QString CommandText(TSQLComm c);
    // The value with '\', '%' and '_' escaped by '\' for a LIKE … ESCAPE '\'.
    static QString EscapeLike(const QString& value);

private:
    int OperationValue() const { return m_operation; }
    void setOperationValue(int v) { m_operation = static_cast<TSQLOperation>(v); }
    int CommandValue() const { return m_command; }
    void setCommandValue(int v) { m_command = static_cast<TSQLComm>(v); }

    QString text(const QString& column, const TField* field) const;
    bool bound(const QString& column, const TField* field, TSQLConditions& into) const;

    TSQLOperation m_operation = soAND;
    TSQLComm m_command = scLIKE;
    bool m_prefixAsRange = false;
};

// The column a field comes from: its Origin when set, else its FieldName.
QString FieldColumnName(const TField* field);
