// The data core: the non-visual centre of the framework's database work. It ties one data set
// (through its current data source), the SQL that selects its records, an optional master core,
// the data-aware controls that show its fields (through core data links) and the user whose
// role limits them, and offers save, delete and cancel with events before and after, the
// transaction forms of them, the query-entry mode and the building of query conditions.
// THCustomCore holds the logic; THrCore (QelHRCore) is the core over a client query.
//
// Query conditions travel in the bound form (TSQLConditions): the SQL gets placeholders and the
// values are bound when the data set opens, so that no typed value becomes SQL text; the text
// form with the values in place is kept beside it for display (DisplaySQL).
#pragma once

#include "framework/data/QelUSER.h"
#include "framework/data/SQLConditions.h"
#include "framework/data/TSQLScript.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class THCustomCore;
class TCoreDataLink;
class TParams;

// 0 closed, 1 inserting, 2 editing, 3 browsing, 4 query entry.
enum TCoreMode : quint8 {
    cmClosed = 0,
    cmInserting = 1,
    cmEditing = 2,
    cmBrowsing = 3,
    cmQuery = 4
};

using THCoreEvent = std::function<void(THCustomCore* sender)>;
using TSQLScriptEvent = std::function<void(QObject* sender, QString& sql)>;

// The design-time companion of a core; tells OnDesignerDestroy when it goes.
class TCoreDesigner {
public:
    explicit TCoreDesigner(THCustomCore* core) : m_core(core) {}
    ~TCoreDesigner() {
        if (OnDesignerDestroy) OnDesignerDestroy(m_core);
    }
    TCoreDesigner(const TCoreDesigner&) = delete;
    TCoreDesigner& operator=(const TCoreDesigner&) = delete;
    THCustomCore* Core() const { return m_core; }
    std::function<void(THCustomCore* core)> OnDesignerDestroy;

private:
    THCustomCore* m_core;
};

// Joins a data-aware control to a core. Owned by the control; destroying it detaches it.
class TCoreDataLink {
public:
    explicit TCoreDataLink(QObject* control = nullptr) : m_control(control) {}
    ~TCoreDataLink();
    TCoreDataLink(const TCoreDataLink&) = delete;
    TCoreDataLink& operator=(const TCoreDataLink&) = delete;

    THCustomCore* Core() const { return m_core; }
    // Leaves the old core and joins the new one.
    void SetCore(THCustomCore* core);
    QObject* Control() const { return m_control; }

    std::function<void(TDataSource* dataSource)> OnDataSourceChange;
    std::function<void(TCustomUSER* user)> OnUserChange;
    std::function<void(TCoreDataLink* link)> OnRestyle;
    std::function<void(TCoreDataLink* link)> OnQueryStyle;
    // The control adds its condition (TSQLScript::AddCondition) or nothing.
    std::function<void(TCoreDataLink* link, TSQLConditions& into)> OnGetCondition;
    // Before the record is posted; raising stops the post.
    std::function<void(TCoreDataLink* link)> OnValidate;
    // Kind 1 after a save, kind 2 after a new record was started.
    std::function<void(TCoreDataLink* link, int kind)> OnRemain;

private:
    friend class THCustomCore;
    THCustomCore* m_core = nullptr;
    QObject* m_control;
};

#define QEL_CORE_DATASET_EVENT(Type, Name)                               \
    Type Name() const {                                                  \
        TDataSet* d = DataSetObject();                                   \
        return d ? d->Name : Type();                                     \
    }                                                                    \
    void set##Name(Type handler) {                                       \
        if (TDataSet* d = DataSetObject()) d->Name = std::move(handler); \
    }

class THCustomCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* USERMan READ USERManObject WRITE setUSERManObject)

public:
    explicit THCustomCore(QObject* owner = nullptr);
    ~THCustomCore() override;

    TCoreDesigner* Designer() const { return m_designer.get(); }
    TCoreMode CoreMode() const { return m_mode; }

    // The SQL lines; writing a different text closes the data set and runs SQLChanged once.
    const QStringList& SQL() const { return m_sql; }
    void setSQL(const QStringList& lines);
    void setSQL(const QString& text) { setSQL(QStringList{text}); }
    // The SQL in the bound form, with the placeholders' values bound when the data set opens.
    // The same text with other values keeps the data set open, as any same text does: Close
    // and Open to select by the new values.
    void setSQL(const TSQLConditions& conditions);
    // The lines, each ended by CR LF.
    QString SQLText() const;
    // The SQL as shown to a person: for SQL set from conditions their text form with the values
    // in place (one line per condition, as BuildConditions gives them), else the SQL itself.
    QString DisplaySQL() const;
    // Binds the values of the conditions the SQL was set from into the data set's parameters.
    void BindConditionValues(TParams& params) const;

    bool Active() const;
    void setActive(bool active);
    // Stand-in for reading from a form description: Active := true only remembers the wish;
    // EndLoad opens then (errors reach the caller).
    void BeginLoad() { m_loading = true; }
    void EndLoad();
    bool IsLoading() const { return m_loading; }
    // While designing, a new name also renames the owned data set's persistent fields.
    void setDesigning(bool on) { m_designing = on; }
    bool IsDesigning() const { return m_designing; }
    void SetName(const QString& name);

    THCustomCore* Master() const { return m_master; }
    void setMaster(THCustomCore* master);
    const QList<THCustomCore*>& Details() const { return m_details; }
    QString MasterFields() const { return m_masterFields; }
    void setMasterFields(const QString& names);
    QString LinkFields() const { return m_linkFields; }
    void setLinkFields(const QString& names);

    TDataSource* DataSource() const;
    // None: the own data source "DataSource".
    void setDataSource(TDataSource* source);
    TDataSource* OwnDataSource() const { return m_ownDataSource; }
    // The data set of the current data source.
    TDataSet* DataSetObject() const;

    TCustomUSER* USERMan() const { return m_user; }
    void setUSERMan(TCustomUSER* user);

    const QList<TCoreDataLink*>& Links() const { return m_links; }
    void AttachLink(TCoreDataLink* link);
    void DetachLink(TCoreDataLink* link);
    void AddDetail(THCustomCore* core);
    void RemoveDetail(THCustomCore* core);

    // Moves and record steps on the current data source's data set.
    void First();
    void Prior();
    void Next();
    void Last();
    void Edit();
    void Insert();
    // Every link's OnValidate in link order, then the data set posts.
    void Post();
    void CancelRecord();
    void DeleteRecord();
    void DeleteAllRecords();
    void BeginQuery();
    void EndQuery();
    // Each EndQuery is a restyle pass with a number of its own, so that a style set shared by
    // many controls restores them all once per pass, not once for each control that asks.
    static quint64 RestylePass();
    // The first line is the SQL cut at its first WHERE (any case) followed by " WHERE 1=1";
    // every link's condition follows, one line each. SQL without a WHERE is cut before its
    // closing clauses (GROUP BY, HAVING, ORDER BY, LIMIT, OFFSET, FETCH, FOR UPDATE), which go
    // after every condition (into.tail) and are kept when a query of that kind is built again.
    void BuildConditions(TSQLConditions& into);
    // The same in the text form, lines with the values in place.
    void BuildConditions(QStringList& lines);
    TDataSetState GetDataState() const;
    bool IsBOF() const;
    bool IsEOF() const;
    void SendRemain(int kind);

    virtual void SQLChanged() {}
    // Rebuilds the SQL from the master's current values (the link condition, bound) and
    // reopens. Raises EDatabaseError, with nothing changed, when the field lists cannot be paired.
    virtual void ResyncLink(THCustomCore* master);
    // Gives the new record of a detail the master's values of the link fields (each field of
    // LinkFields the value of the field at its position in MasterFields); fields either data
    // set lacks are left alone.
    void FillLinkFields();
    virtual void Open() { setActive(true); }
    virtual void Close() { setActive(false); }
    virtual void DeleteAll();
    virtual void Save();
    virtual void Delete();
    virtual void Cancel();
    virtual bool HasPendingChanges() const { return false; }
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual void ApplyChanges() {}
    // The engine the core's SQL goes to, for conditions that depend on it (unknown: none).
    virtual TEngineKind ConditionEngine() const { return TEngineKind::Unknown; }
    // The new records alone, sent by a master before its details' changes.
    virtual bool HasNewRecords() const { return false; }
    virtual void ApplyNewRecords() {}
    virtual void CancelChanges() {}
    virtual void ClearApplied() {}
    virtual void TransactSave();
    virtual void TransactDelete();
    virtual void TransactCancel();

    // The text of a field list that cannot be paired with the master's.
    static QString LinkFieldsText(const QString& detail);

    TSQLScriptEvent OnSelectRecord;
    TSQLScriptEvent OnResyncLink;
    THCoreEvent OnBeforeSave, OnAfterSave, OnBeforeDelete, OnAfterDelete, OnBeforeCancel,
        OnAfterCancel;
    THCoreEvent OnBeforeTransactSave, OnAfterTransactSave, OnDoneTransactSave;
    THCoreEvent OnBeforeTransactDelete, OnAfterTransactDelete, OnDoneTransactDelete;
    THCoreEvent OnBeforeTransactCancel, OnAfterTransactCancel, OnDoneTransactCancel;

    // Pass-through events of the current data source and of the data set: they read and write
    // the handlers there and store nothing in the core.
    TDataSource::TNotifyEvent OnStateChange() const;
    void setOnStateChange(TDataSource::TNotifyEvent handler);
    TDataSource::TDataChangeEvent OnDataChange() const;
    void setOnDataChange(TDataSource::TDataChangeEvent handler);
    TDataSource::TNotifyEvent OnUpdateData() const;
    void setOnUpdateData(TDataSource::TNotifyEvent handler);
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforeOpen)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterOpen)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforeClose)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterClose)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforeInsert)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterInsert)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforeEdit)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterEdit)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforePost)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterPost)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforeCancel)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterCancel)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforeDelete)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterDelete)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, BeforeScroll)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, AfterScroll)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, OnCalcFields)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetNotifyEvent, OnNewRecord)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetErrorEvent, OnDeleteError)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetErrorEvent, OnEditError)
    QEL_CORE_DATASET_EVENT(TDataSet::TDataSetErrorEvent, OnPostError)
    QEL_CORE_DATASET_EVENT(TDataSet::TFilterRecordEvent, OnFilterRecord)

protected:
    // Runs when the core's data set changes, so the current data source shows it.
    void dataSetChanged();
    // The SQL cut at its first WHERE (any case): the text before it. Without a WHERE, cut
    // before its closing clauses, which `tail` gets (else the closing clauses the SQL was built
    // with, or nothing).
    QString sqlBeforeWhere(QString* tail = nullptr) const;
    // Where the closing clauses of SQL begin (outside quotes and brackets), or -1.
    static qsizetype closingClausesAt(const QString& sql);
    virtual void Loaded();
    virtual void renameFields(const QString& oldName, const QString& newName) {
        (void)oldName;
        (void)newName;
    }
    void setMode(TCoreMode mode) { m_mode = mode; }
    // The master's field of that name; a field definition without a field object gets one.
    virtual TField* masterField(TDataSet* masterSet, const QString& name);

private:
    QObject* USERManObject() const { return m_user; }
    void setUSERManObject(QObject* user) { setUSERMan(qobject_cast<TCustomUSER*>(user)); }
    void takeSQL(const QStringList& lines, const QList<QPair<QString, QVariant>>& values,
                 const QStringList& display, const QString& tail = {});
    template <typename Step>
    void transact(const THCoreEvent& before, Step step, const THCoreEvent& after,
                  const THCoreEvent& done);
    void call(const THCoreEvent& event) {
        if (event) event(this);
    }

    std::unique_ptr<TCoreDesigner> m_designer;
    bool m_loading = false;
    bool m_openWhenLoaded = false;
    bool m_designing = false;
    QPointer<TCustomUSER> m_user;
    QPointer<TDataSource> m_dataSource;
    QPointer<TDataSet> m_lastDataSet;  // the core's data set, kept for when its source goes
    TDataSource* m_ownDataSource;
    QStringList m_sql;
    // The text of m_sql before its first WHERE, for the SQL it was cut from.
    mutable QStringList m_cutFrom;
    mutable QString m_beforeWhere;
    mutable QString m_cutTail;
    QString m_builtTail;  // the closing clauses of SQL set from conditions
    QList<QPair<QString, QVariant>> m_conditionValues;
    QStringList m_displaySql;
    std::unique_ptr<TUSERRoleNotify> m_roleNotify;
    TCoreMode m_mode = cmClosed;
    QPointer<THCustomCore> m_master;
    QString m_masterFields, m_linkFields;
    QList<THCustomCore*> m_details;
    QList<TCoreDataLink*> m_links;
};
