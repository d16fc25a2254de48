// A data link: the tie of one control (or navigator) to a data source. Subclasses hear, through
// the virtual steps, when the data set opens or closes (ActiveChanged), starts or ends editing
// (EditingChanged), when the current record or one of its fields changes (RecordChanged), when
// the rows change or the cursor moves (DataSetChanged, DataSetScrolled), and when they should
// write pending input (UpdateData). Destroying a link detaches it.
#pragma once

#include "platform/data/DataFollowers.h"

class TDataSet;
class TDataSource;
class TField;

class TDataLink : public IDataSourceFollower {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The data source has an open data set (and is enabled).
    bool Active() const { return active_; }
    // The data set is in edit or insert state.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Puts the data set into edit state through the data source's AutoEdit; whether it edits.
    bool Edit();
    // Writes pending input of the control (UpdateData), unless already doing so.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void FocusControl(TField* /*field*/, bool& /*done*/) {}

private:
    // What the data source tells its links.
    void dataEvent(TDataEvent event, TField* field, int distance, bool& focusDone) override;
    void updateState() override;
    void sourceGone() override;

    TDataSource* dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
};
