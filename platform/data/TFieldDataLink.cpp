/*
 * Keeps a control tied to one field, looked up by name. updateField repeats the lookup when the
 * name, the active state or the layout changes, and calls handlers only if the field object
 * differs.
 */
#include "platform/data/TFieldDataLink.h"

#include "platform/data/TDataSet.h"

void TFieldDataLink::SetFieldName(const QString& name) {
    if (fieldName_ == name) return;
    fieldName_ = name;
    updateField();
}

void TFieldDataLink::updateField() {
    TDataSet* ds = DataSet();
    TField* f = Active() && ds && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
    if (f == field_) return;
    field_ = f;
    if (OnEditingChange) OnEditingChange();
    RecordChanged(nullptr);
}

void TFieldDataLink::Reset() {
    RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const {
    return !ReadOnly() && field_ && field_->CanModify();
}

void TFieldDataLink::ActiveChanged() {
    updateField();
    if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField* field) {
    // Null stands for the whole record. A change of another field is ignored, so it does not
    // discard text being typed here.
    if (field && field != field_) return;
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::LayoutChanged() {
    updateField();
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateData() {
    if (!modified_) return;
    if (field_ && OnUpdateData) OnUpdateData();
    // An exception from the handler skips this line, so the input stays marked as pending.
    modified_ = false;
}

void TFieldDataLink::FocusControl(TField* field, bool& done) {
    if (field && field == field_ && OnFocusControl) OnFocusControl(done);
}
