// A data set: rows with fields, a current record, a state (inactive, browse, edit, insert),
// moves (First, Prior, Next, Last with BOF and EOF, record number and count), editing (Edit,
// Insert, Append, Post, Cancel, Delete) with the Before/After events and OnNewRecord, and the
// data sources that show it. Concrete data sets hold the rows (the Internal* steps); this class
// keeps the current record's buffer and the order of steps and events.
//
// Failures raise EDatabaseError; a Before event that raises stops the operation before the
// state changes. Moving off an edited record posts it first.
#pragma once

#include "platform/data/DataFollowers.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/TDataEvents.h"
#include "platform/data/TField.h"
#include "platform/data/TFieldDef.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TDataSet : public QObject, public IFieldRecord {
    Q_OBJECT
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
    using TDataSetErrorEvent =
        std::function<void(TDataSet* dataSet, const EDatabaseError& error, TDataAction& action)>;
    using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // Opening and closing.
    void Open();
    void Close();
    // Reads the rows anew (the same SQL with other parameter values, say), keeping the fields
    // when the columns come back the same: the controls then see one change of the data, not a
    // close and an open. Not browsing (or inactive): a close and an open.
    void Reopen();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return state_; }

    // Stand-in for reading the data set from a form description: between BeginLoad and EndLoad
    // SetActive(true) only remembers the wish; EndLoad runs Loaded(), which opens then.
    void BeginLoad() { loading_ = true; }
    void EndLoad();
    bool IsLoading() const { return loading_; }

    // Fields. Persistent fields (added before opening) stay across Close; without them the data
    // set makes one data field per field definition when it opens and drops them when it closes.
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    // Changes whenever a field object is made or let go: a field found by name stays the one
    // to use while the stamp is the same.
    quint64 FieldsStamp() const { return fieldsStamp_; }
    TField* Fields(int index) const { return fields_[index].get(); }
    TField* FindField(const QString& fieldName) const;
    TField* FieldByName(const QString& fieldName) const;  // raises when there is none
    TField* AddField(const QString& fieldName, TFieldType type, int size = 0,
                     TFieldKind kind = fkData);
    void RemoveField(TField* field);
    bool DefaultFields() const { return defaultFields_; }
    QVariant FieldValue(const QString& fieldName) const { return FieldByName(fieldName)->Value(); }
    void SetFieldValue(const QString& fieldName, const QVariant& v) {
        FieldByName(fieldName)->SetValue(v);
    }

    // Moves.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    // 1-based number of the current record, 0 without one.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Records known to the data set (for the client data set: those fetched so far).
    int RecordCount() const;
    // Moves to the first record whose fields (names separated by ";") equal the values.
    bool Locate(const QString& keyFields, const QVariantList& keyValues);
    // The result field's value in the first record whose key fields equal the values; the
    // current record does not move. Null when there is none.
    virtual QVariant Lookup(const QString& keyFields, const QVariantList& keyValues,
                            const QString& resultField);

    // Editing.
    void Edit();
    void Insert();
    void Append();
    // Appends a record of those values (by the fields' positions; an invalid value, or none,
    // leaves the field as the new record has it) and posts it: as Append, setting each field and Post, with one change heard by the
    // data sources for the values instead of one per field. Values go through the fields'
    // checks and events as set one by one; on a failure nothing is appended and the data set
    // stays inserting, as after a failed Post.
    void AppendRecord(const QVector<QVariant>& values);
    void Post();
    void Cancel();
    void Delete();
    bool CanModify() const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Whether a field of the record being edited or inserted was set.
    bool Modified() const { return modified_; }
    // Posts a pending edit (or cancels an insert nobody typed into).
    void CheckBrowseMode();
    // Asks the linked controls to write their pending input into the fields.
    void UpdateRecord();

    // While disabled, the data sources hear nothing; enabling tells them the data set changed.
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    // Those that follow the data set: its data sources.
    const QList<IDataSetFollower*>& DataSources() const { return dataSources_; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;
    TFilterRecordEvent OnFilterRecord;

protected:
    // The rows of a concrete data set. InternalOpen fills the field definitions.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int InternalRecordCount() const = 0;
    // Makes more rows known (the next packet); false when there are no more.
    virtual bool InternalFetchMore() { return false; }
    // Makes every row known.
    virtual void InternalFetchAll() {}
    // The data-field values of a row, in field-definition order.
    virtual void InternalLoadRow(int row, QVector<QVariant>& values) const = 0;
    // Stores the buffer: a new row at `row` (0 … count) or the values of an existing one.
    virtual void InternalPost(int row, bool inserting, const QVector<QVariant>& values) = 0;
    virtual void InternalDelete(int row) = 0;
    virtual bool InternalCanModify() const { return true; }
    // The value a data field had when the row was read (the client data set keeps it).
    virtual QVariant InternalOldValue(int row, int fieldNo) const;

    // Steps with events, replaceable by data sets that check before them; each raises to stop.
    virtual void DoBeforeOpen() { call(BeforeOpen); }
    virtual void DoBeforeInsert() { call(BeforeInsert); }
    virtual void DoBeforeEdit() { call(BeforeEdit); }
    virtual void DoBeforePost() { call(BeforePost); }
    virtual void DoBeforeDelete() { call(BeforeDelete); }
    // A new record's first values: OnNewRecord.
    virtual void DoOnNewRecord() { call(OnNewRecord); }
    // Opening the cursor: InternalOpen.
    virtual void OpenCursor() { InternalOpen(); }
    virtual void Loaded();

    // Sends an event to every data source (not while controls are disabled).
    // For deDataSetScroll, `distance` is how many rows the cursor moved.
    void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);
    // After the rows changed beneath the cursor (an undo of changes): reload the current record.
    void Resync();
    void call(const TDataSetNotifyEvent& event) {
        if (event) event(this);
    }
    int currentRow() const { return row_; }

private:
    friend class TDataSource;

    // The current record as its fields see it.
    TDataSet* recordDataSet() override { return this; }
    QVariant fieldValue(const TField* field) const override;
    QVariant fieldOldValue(const TField* field) const override;
    void setFieldValue(TField* field, const QVariant& value) override;
    bool recordActive() const override { return Active(); }
    bool recordCanModify() const override { return CanModify(); }
    void focusField(TField* field) override { DataEvent(deFocusControl, field); }
    void setState(TDataSetState state);
    void checkActive() const;
    void checkCanModify() const;
    void bindFields();
    void loadCurrent();
    void calculate();
    void startInsert(bool append);
    void closeRows();
    // Made-up fields go with the rows they were made for (persistent fields stay).
    void dropDefaultFields();
    // After a failed open: the cursor let go (a failure of that is not the one to report) and
    // made-up fields dropped.
    void closeAfterFailure();
    void scrollTo(int row, bool bof, bool eof);
    void resetCursor();
    bool ensureRow(int row);
    // The first row whose key fields hold the values, its values in `values`; -1 when none.
    int findRow(const QList<const TField*>& keys, const QVariantList& keyValues,
                QVector<QVariant>& values);
    void doPost();
    // Runs the step, offering a failure to the handler (retry, fail or abort); false: aborted.
    bool runWithErrorEvent(const TDataSetErrorEvent& handler, const std::function<void()>& step);
    void addDataSource(IDataSetFollower* source);
    void removeDataSource(IDataSetFollower* source);

    TDataSetState state_ = dsInactive;
    bool loading_ = false;
    bool openWhenLoaded_ = false;
    bool readOnly_ = false;
    bool modified_ = false;
    bool defaultFields_ = false;
    bool bof_ = true;
    bool eof_ = true;
    int row_ = -1;        // the current row, -1 when there is none
    int insertRow_ = -1;  // where the record being inserted goes
    int disableCount_ = 0;
    bool changedWhileDisabled_ = false;
    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    quint64 fieldsStamp_ = 0;
    void fieldsChanged();
    QVector<QVariant> buffer_;      // data fields of the current record, by field definition
    QVector<QVariant> calcBuffer_;  // calculated and lookup fields, by field index
    QList<IDataSetFollower*> dataSources_;
};
