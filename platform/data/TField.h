// Fields of a data set: the column behind a value (name, Origin, display name, data type, size),
// its kind (data, calculated, lookup), read-only and required flags and the edit mask that entry
// controls use. A field holds no value itself: it reads and writes the current record of its
// data set, which raises EDatabaseError for a value set outside edit or insert, on a read-only
// field, or for text that is no value of the field's type.
#pragma once

#include "platform/data/FieldRecord.h"
#include "platform/data/TFieldDef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

class TDataSet;

enum TFieldKind { fkData, fkCalculated, fkLookup };

class TField {
public:
    using TFieldNotifyEvent = std::function<void(TField* sender)>;

    // record: the current record of the data set the field belongs to.
    TField(IFieldRecord* record, const QString& fieldName, TFieldType dataType, int size = 0,
           TFieldKind kind = fkData);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return dataSet_; }

    // The component name (a persistent field: the data set's name followed by the field name).
    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    QString FieldName() const { return fieldName_; }
    // The column the field comes from, when it differs from FieldName (query conditions use it).
    QString Origin() const { return origin_; }
    void SetOrigin(const QString& origin) { origin_ = origin; }
    QString DisplayLabel() const { return displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    // The display label, or the field name when no label is set.
    QString DisplayName() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }

    TFieldType DataType() const { return dataType_; }
    TFieldTypeGroup TypeGroup() const { return fieldTypeGroup(dataType_); }
    int Size() const { return size_; }
    TFieldKind FieldKind() const { return kind_; }
    bool IsDataField() const { return kind_ == fkData; }

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    QString EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask) { editMask_ = mask; }

    // Lookup fields: the value of LookupResultField in the row of LookupDataSet whose
    // LookupKeyFields equal this data set's KeyFields (names separated by ";").
    TDataSet* LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TDataSet* dataSet) { lookupDataSet_ = dataSet; }
    QString KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString& names) { keyFields_ = names; }
    QString LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const QString& names) { lookupKeyFields_ = names; }
    QString LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const QString& name) { lookupResultField_ = name; }

    // The position among the data set's fields (0-based), and for data fields the position of
    // the column in the data set's records.
    int Index() const { return index_; }
    int FieldNo() const { return fieldNo_; }

    // The current record's value; null when the data set is closed or empty.
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const { return Value().isNull(); }
    // The value the record had when it was read from the server (the value itself for data
    // sets that keep no originals, and for calculated and lookup fields).
    QVariant OldValue() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    // A value of a field's type as AsString gives it.
    static QString TextOf(const QVariant& value);
    void SetAsString(const QString& text);
    qint64 AsLargeInt() const;
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    // The text an entry control edits; setting an empty text clears the field to null.
    QString Text() const { return AsString(); }
    void SetText(const QString& text);
    QString DisplayText() const { return AsString(); }

    // Whether the field can take values: an open data set that can be modified, and a field that
    // is not read-only (the data set must still be put into edit or insert state).
    bool CanModify() const;
    // Asks the controls linked to the data set to put the focus on this field's control.
    void FocusControl();

    // The value converted to the field's type; raises EDatabaseError when it cannot be.
    QVariant Convert(const QVariant& value) const;

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;

private:
    friend class TDataSet;
    IFieldRecord* record_;
    TDataSet* dataSet_;
    QString name_;
    QString fieldName_;
    QString origin_;
    QString displayLabel_;
    TFieldType dataType_;
    int size_;
    TFieldKind kind_;
    bool readOnly_ = false;
    bool required_ = false;
    bool visible_ = true;
    QString editMask_;
    TDataSet* lookupDataSet_ = nullptr;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
    int index_ = -1;
    int fieldNo_ = -1;
};
