// A data core over one table of a QtSql connection, the test fixture of a framework window bound
// to data without the application server's cores behind it: the records fetched in packets, the current
// record edited in a buffer, posted changes kept until a save applies them in one transaction
// (a detail core's with its master's), the query record of the two-step query, the linked
// controls' checks and carried values, and the user's rights. TSqlCoreTarget is the
// navigator's view of it.
//
// Every value reaches the database bound. An update or delete names the record by its key and
// by every original value, so a record another user changed first is not overwritten: the save
// fails with the reconcile message, the typed values stay, the original values are read again,
// and a second save applies the typed values knowingly. A statement that fails because the
// connection went away closes it; the next action opens a new one.
#pragma once

#include "framework/NavDataTarget.h"
#include "framework/data/controls/DBBinding.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;
class IDBCoreLink;
class TSqlCoreField;

struct TSqlColumn {
    QString name;   // the column, as the program names it
    QString label;  // the display name used in messages
    bool key = false;
    bool numeric = false;
    bool readOnly = false;
};

class TSqlTableCore : public IDBSource {
    Q_OBJECT
public:
    TSqlTableCore(const QString& connectionName, const QString& table,
                  const QList<TSqlColumn>& columns, QObject* parent = nullptr);
    ~TSqlTableCore() override;

    // The reconcile message of an update or delete that found the record changed.
    static QString ReconcileMessage();
    // The message when the database cannot be reached.
    static QString ConnectionLostMessage();

    QString Name() const { return objectName(); }
    // Records fetched at a time; 0 fetches all.
    void setPacketRecords(int n) { m_packet = n; }
    int PacketRecords() const { return m_packet; }
    // The order of the records (column names of the program's, comma separated).
    void setOrderBy(const QString& columns) { m_orderBy = columns; }
    // Makes this a detail of master: its records are those whose link columns equal the
    // master's current record, and its changes are saved with the master's.
    void setMaster(TSqlTableCore* master, const QList<QPair<QString, QString>>& detailToMaster);
    TSqlTableCore* Master() const { return m_master; }
    // The controls whose checks, query conditions, styles and carried values the core runs
    // (objects that are IDBCoreLink; others are passed over).
    void addControl(QObject* control);
    // The signed-on user's rights; setting them tells the navigator.
    void setUser(const TNavRights& rights);
    bool HasUser() const { return m_hasUser; }
    TNavRights Rights() const { return m_rights; }

    // --- IDBSource ---
    IDBField* FieldByName(const QString& name) override;
    TNavDataState State() const override;
    bool Edit() override;
    int RecordCount() const override { return int(m_rows.size()); }
    int CurrentRecord() const override { return m_cur; }
    void MoveBy(int distance) override;
    QString TextAt(int record, const QString& field) const override;

    bool Active() const { return m_active; }
    bool IsBOF() const { return m_bof; }
    bool IsEOF() const { return m_eof; }
    bool AllFetched() const { return m_allFetched; }
    int RecNo() const { return m_cur + 1; }

    // Opens (or reopens) with the current conditions: the first packet.
    void Open();
    void Close();
    void FetchNextPacket();
    void First();
    void Prior();
    void Next();
    void Last();
    void Insert();
    // The linked controls' checks, then the record goes into the posted changes.
    void Post();
    // Drops the edit of the current record (an inserted record goes).
    void Cancel();
    // Posts an edit, then marks the current record deleted.
    void Delete();
    // Applies every posted change of this core and its details in one transaction; on failure
    // nothing is applied and the changes stay posted.
    void ApplyUpdates();
    // Drops every posted change of this core and its details; the records show the database's
    // values again.
    void CancelUpdates();
    bool HasPendingChanges() const;
    QVariantList ReadRecord() const;
    void WriteRecord(const QVariantList& values);

    // The query record: started for query entry (the fields show and take query values) and
    // cancelled when it ends.
    void StartQueryRecord();
    void CancelQueryRecord();
    bool InQueryRecord() const { return m_queryRecord; }
    void BeginQuery();
    void EndQuery();
    // The conditions of the linked controls (from the query record) and the extra lines.
    void ApplyQueryConditions(const QStringList& extraLines);
    QStringList SQLLines() const;
    QVariantList SQLValues() const { return m_whereValues; }
    void SendRemain(int kind);

    // The values of a column in the current record.
    QVariant value(const QString& column) const;
    void setValue(const QString& column, const QVariant& value);
    const QList<TSqlColumn>& Columns() const { return m_columns; }

signals:
    void navChange(TNavChange change);

private:
    friend class TSqlCoreField;
    enum RowStatus { Unchanged, Modified, Inserted };
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
        RowStatus status = Unchanged;
    };

    QSqlDatabase database();
    void exec(QSqlQuery& query, const QString& sql, const QVariantList& values);
    static void throwIfLost(QSqlDatabase& db);
    void fetch(int limit);
    QString selectSql() const;
    QVector<QVariant> readRow(const QSqlQuery& query) const;
    int column(const QString& name) const;
    QVariant& cell(int column);
    const QVector<QVariant>& currentValues() const;
    void postIfEditing();
    void setCurrent(int row);
    void masterMoved();
    // A record the database refused because another user changed or deleted it first.
    struct TReconcile {
        TSqlTableCore* core;
        Row* row;
    };
    void sendDeletes(QSqlDatabase& db);
    void sendChanges(QSqlDatabase& db);
    void markApplied();
    void refreshOriginal(Row& row);
    QString keyWhere(const Row& row, QVariantList& values, bool allColumns) const;
    void forEachLink(const std::function<void(IDBCoreLink*)>& f);
    void changed(TNavChange change);

    QString m_connection;
    QString m_table;
    QList<TSqlColumn> m_columns;
    std::vector<std::unique_ptr<TSqlCoreField>> m_fields;
    QList<Row> m_rows;
    QList<Row> m_deleted;
    QVector<QVariant> m_buffer;
    QVector<QVariant> m_query;
    TNavDataState m_state = TNavDataState::Inactive;
    bool m_insertedByEdit = false;
    int m_cur = -1;
    int m_packet = 0;
    bool m_active = false;
    bool m_allFetched = true;
    bool m_bof = true;
    bool m_eof = true;
    bool m_queryRecord = false;
    QString m_orderBy;
    QStringList m_whereLines;
    QVariantList m_whereValues;
    QPointer<TSqlTableCore> m_master;
    QList<QPair<QString, QString>> m_masterLinks;
    QVariantList m_masterKey;
    QList<QPointer<TSqlTableCore>> m_details;
    QList<QPointer<QObject>> m_controls;
    bool m_hasUser = false;
    TNavRights m_rights;
};

// The navigator's target over a table core (the navigator owns it; the core outlives it).
class TSqlCoreTarget : public INavDataTarget {
public:
    explicit TSqlCoreTarget(TSqlTableCore* core);
    ~TSqlCoreTarget() override;
    TSqlTableCore* TableCore() const { return m_core; }

    bool Active() const override { return m_core && m_core->Active(); }
    TNavDataState State() const override {
        return m_core ? m_core->State() : TNavDataState::Inactive;
    }
    bool IsBOF() const override { return !m_core || m_core->IsBOF(); }
    bool IsEOF() const override { return !m_core || m_core->IsEOF(); }
    bool CanModify() const override { return m_core != nullptr; }
    int RecNo() const override { return m_core ? m_core->RecNo() : 0; }
    int RecordCount() const override { return m_core ? m_core->RecordCount() : 0; }
    void FetchNextPacket() override { m_core->FetchNextPacket(); }
    QVariantList ReadRecord() const override { return m_core->ReadRecord(); }
    void WriteRecord(const QVariantList& values) override { m_core->WriteRecord(values); }
    void DataSetFirst() override { m_core->First(); }
    void DataSetPrior() override { m_core->Prior(); }
    void DataSetNext() override { m_core->Next(); }
    void DataSetLast() override { m_core->Last(); }
    void DataSetInsert() override { m_core->StartQueryRecord(); }
    void DataSetCancel() override { m_core->CancelQueryRecord(); }

    bool HasCore() const override { return m_core != nullptr; }
    QString CoreName() const override { return m_core ? m_core->Name() : QString(); }
    bool HasMaster() const override { return m_core && m_core->Master(); }
    void First() override { m_core->First(); }
    void Prior() override { m_core->Prior(); }
    void Next() override { m_core->Next(); }
    void Last() override { m_core->Last(); }
    void Insert() override { m_core->Insert(); }
    void Edit() override { m_core->Edit(); }
    void Post() override { m_core->Post(); }
    void Save() override { m_core->Post(); }
    void TransactSave() override;
    void Delete() override { m_core->Delete(); }
    void TransactDelete() override;
    void Cancel() override { m_core->Cancel(); }
    void TransactCancel() override;
    void Open() override { m_core->Open(); }
    bool HasPendingChanges() const override { return m_core && m_core->HasPendingChanges(); }
    void BeginQuery() override { m_core->BeginQuery(); }
    void EndQuery() override { m_core->EndQuery(); }
    void ApplyQueryConditions(const QStringList& extraLines) override {
        m_core->ApplyQueryConditions(extraLines);
    }
    QStringList SQLLines() const override { return m_core->SQLLines(); }
    void SendRemain(int kind) override { m_core->SendRemain(kind); }
    bool HasUser() const override { return m_core && m_core->HasUser(); }
    TNavRights Rights() const override { return m_core ? m_core->Rights() : TNavRights{}; }

private:
    QPointer<TSqlTableCore> m_core;
    QMetaObject::Connection m_connection;
};
