// A data source: what data-aware controls and navigators attach to. It follows one data set,
// reports its state changes (OnStateChange), record and field changes (OnDataChange, with the
// field or none) and the request to write pending input (OnUpdateData), and passes every event
// to its data links. A data set or data source that goes away is dropped by the other side.
#pragma once

#include "platform/data/DataFollowers.h"

#include <QList>
#include <QObject>

#include <functional>

class TDataSet;
class TDataLink;
class TField;

class TDataSource : public QObject, public IDataSetFollower {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TDataChangeEvent = std::function<void(QObject* sender, TField* field)>;

    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // The data set's state; inactive without a data set, or when disabled.
    TDataSetState State() const { return state_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Whether a control's typing may put the data set into edit state (Edit below).
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    // With AutoEdit, a browsing data set starts editing.
    void Edit();
    const QList<IDataSourceFollower*>& DataLinks() const { return links_; }

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;

private:
    friend class TDataLink;
    // What the data set tells its sources.
    void dataEvent(TDataEvent event, TField* field, int distance) override;
    void dataSetGone() override;
    void notifyLinks(TDataEvent event, TField* field, int distance);
    void updateState();
    void addLink(IDataSourceFollower* link);
    void removeLink(IDataSourceFollower* link);

    TDataSet* dataSet_ = nullptr;
    TDataSetState state_ = dsInactive;
    bool enabled_ = true;
    bool autoEdit_ = true;
    QList<IDataSourceFollower*> links_;
};
