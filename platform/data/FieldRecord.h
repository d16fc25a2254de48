// The record a field reads and writes, as the field sees it: its data set's current record.
// TDataSet answers it; a field knows its data set by this face alone, so that the data set may
// hold its fields while the fields' unit never includes the data set's.
#pragma once

class QVariant;
class TDataSet;
class TField;

class IFieldRecord {
public:
    virtual TDataSet* recordDataSet() = 0;
    virtual QVariant fieldValue(const TField* field) const = 0;
    virtual QVariant fieldOldValue(const TField* field) const = 0;
    // Raises EDatabaseError as the data set decides (not editing, read-only, no such value).
    virtual void setFieldValue(TField* field, const QVariant& value) = 0;
    // Whether the data set is open, and whether it can be modified.
    virtual bool recordActive() const = 0;
    virtual bool recordCanModify() const = 0;
    // Asks the controls linked to the data set to put the focus on the field's control.
    virtual void focusField(TField* field) = 0;

protected:
    ~IFieldRecord() = default;
};
