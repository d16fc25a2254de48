// The data link of a control that shows one field: it finds the field by name when the data set
// opens or its fields change, and tells the control through its events when to show the value
// again (OnDataChange), when the editing state changed (OnEditingChange), when the data set
// opened or closed (OnActiveChange) and when to write its text into the field (OnUpdateData).
#pragma once

#include "platform/data/TDataLink.h"

#include <QString>

#include <functional>

class TFieldDataLink : public TDataLink {
public:
    using TNotifyEvent = std::function<void()>;

    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The field of that name in the data set, or nullptr.
    TField* Field() const { return field_; }
    // The control's text differs from the field's value (set by the control while typing).
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    void Reset();
    // Whether the control may edit now: an editing data set (started through AutoEdit when it
    // was browsing) and a field that can take values.
    bool CanModify() const;

    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnActiveChange;
    TNotifyEvent OnUpdateData;
    std::function<void(bool& done)> OnFocusControl;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField* field) override;
    void LayoutChanged() override;
    void UpdateData() override;
    void FocusControl(TField* field, bool& done) override;

private:
    void updateField();
    QString fieldName_;
    TField* field_ = nullptr;
    bool modified_ = false;
};
