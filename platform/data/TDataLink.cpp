/*
 * Ties one control to a data source and tells it what matters to it. Attaching, detaching, losing
 * the source and switching read-only end in updateState, which works out the active and editing
 * flags afresh and calls a virtual step just for a flag that flipped. Events from the source enter
 * through dataEvent, which drops them while the link is inactive and otherwise passes them to the
 * matching virtual step.
 */
#include "platform/data/TDataLink.h"

#include "platform/data/TDataSource.h"

TDataLink::~TDataLink() {
    // No virtual steps here: the control that owns the link is going away.
    if (dataSource_) dataSource_->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (dataSource_ == source) return;
    if (dataSource_) dataSource_->removeLink(this);
    dataSource_ = source;
    if (dataSource_) dataSource_->addLink(this);
    updateState();
}

TDataSet* TDataLink::DataSet() const {
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    updateState();
}

bool TDataLink::Edit() {
    if (!readOnly_ && dataSource_) dataSource_->Edit();
    // editing_ changes only in updateState, so a newly started edit shows here only if the source
    // called that before its Edit returned.
    return editing_;
}

void TDataLink::UpdateRecord() {
    if (updating_) return;
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::updateState() {
    const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
    const bool active = state != dsInactive;
    const bool editing = active && !readOnly_ && (state == dsEdit || state == dsInsert);
    // ActiveChanged runs before editing_ is brought up to date, so during that step Editing()
    // still gives the old answer.
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::dataEvent(TDataEvent event, TField* field, int distance, bool& focusDone) {
    if (!active_) return;
    switch (event) {
        case deFieldChange:
        case deRecordChange:
            // A change this link is writing itself is not shown back to it.
            if (!updating_) RecordChanged(event == deFieldChange ? field : nullptr);
            break;
        case deDataSetChange:
            DataSetChanged();
            break;
        case deDataSetScroll:
            DataSetScrolled(distance);
            break;
        case deLayoutChange:
            LayoutChanged();
            break;
        case deUpdateRecord:
            UpdateRecord();
            break;
        case deCheckBrowseMode:
            CheckBrowseMode();
            break;
        case deFocusControl:
            FocusControl(field, focusDone);
            break;
        default:
            break;
    }
}

void TDataLink::sourceGone() {
    // No removeLink here: the source is letting go itself, and updateState then takes the link as
    // inactive.
    dataSource_ = nullptr;
    updateState();
}
