/*
 * Relays a data set's events to the attached links and keeps a cached copy of its state. State
 * changes go through updateState, which stays silent when the cached value already matches. Other
 * events reach the links first, then the handlers, and are dropped while the cached state is
 * inactive. Loops over links use a copy of the list, since a callback may change it.
 */
#include "platform/data/TDataSource.h"

#include "platform/data/TDataSet.h"

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource() {
    if (dataSet_) dataSet_->removeDataSource(this);
    dataSet_ = nullptr;
    const QList<IDataSourceFollower*> links = links_;
    for (IDataSourceFollower* l : links) l->sourceGone();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->removeDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->addDataSource(this);
    updateState();
    // Links of a source that stays active still show other rows now.
    if (state_ != dsInactive) notifyLinks(deDataSetChange, nullptr, 0);
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    updateState();
}

void TDataSource::Edit() {
    // A disabled source has state_ dsInactive, so it never starts an edit.
    if (autoEdit_ && state_ == dsBrowse && dataSet_) dataSet_->Edit();
}

void TDataSource::updateState() {
    const TDataSetState now = enabled_ && dataSet_ ? dataSet_->State() : dsInactive;
    if (now == state_) return;
    // Stored before the callbacks, so they read the new state and a nested call returns early.
    state_ = now;
    const QList<IDataSourceFollower*> links = links_;
    for (IDataSourceFollower* l : links)
        if (links_.contains(l)) l->updateState();
    if (OnStateChange) OnStateChange(this);
}

void TDataSource::dataEvent(TDataEvent event, TField* field, int distance) {
    // Comes before the inactive test, because this event is what can bring an inactive source
    // back.
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (state_ == dsInactive) return;
    notifyLinks(event, field, distance);
    switch (event) {
        case deFieldChange:
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            if (OnDataChange) OnDataChange(this, event == deFieldChange ? field : nullptr);
            break;
        case deUpdateRecord:
            if (OnUpdateData) OnUpdateData(this);
            break;
        default:
            break;
    }
}

void TDataSource::notifyLinks(TDataEvent event, TField* field, int distance) {
    bool focusDone = false;
    const QList<IDataSourceFollower*> links = links_;
    for (IDataSourceFollower* l : links) {
        // An earlier callback may have removed this link, and its pointer may no longer be valid.
        if (!links_.contains(l)) continue;
        l->dataEvent(event, field, distance, focusDone);
        if (event == deFocusControl && focusDone) break;
    }
}

void TDataSource::addLink(IDataSourceFollower* link) {
    if (!links_.contains(link)) links_.append(link);
}

void TDataSource::removeLink(IDataSourceFollower* link) {
    links_.removeAll(link);
}

void TDataSource::dataSetGone() {
    // Cleared first, so updateState goes inactive without calling State() on the departing data
    // set.
    dataSet_ = nullptr;
    updateState();
}
