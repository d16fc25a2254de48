// THrCore: the data core over a client query (THrQuery) whose records come from a provider of
// an application server, reached through a remote connection. It keeps its data set in step
// with its SQL, server, provider and packet size; sends the changes on save and delete
// (ApplyChanges), shows one error box per record the server refused, and wraps the transaction
// forms in the server's IDataBase when the connection has one (else they run without one).
// A master's transaction covers its details' changes when they use the same connection.
// A connection the engine ended is told once ("與資料庫的連線已中斷" with the engine's text),
// the changes stay pending, and the next transaction start or data-set step connects again.
// It is noticed only by a failing step, so a transaction never goes on over a new connection.
// Rows another connection holds end the save at once with one message; the changes stay pending.
// Starting a transaction while one is open on the connection is an error, never a silent join.
// A transaction that does not commit puts what its applies sent back into the logs.
#pragma once

#include "framework/data/HrQueryCore.h"
#include "framework/data/QelCore.h"
#include "framework/data/QelHrQuery.h"
#include "platform/data/EDatabaseError.h"

#include <memory>

class TDispatchConnection;
class IDataBase;
struct TServerStatus;

class THrCore : public THCustomCore, public IHrQueryCore {
    Q_OBJECT

public:
    explicit THrCore(QObject* owner = nullptr);
    ~THrCore() override;

    THrQuery* DataSet() const override;
    // None: the own data set "DataSet".
    void setDataSet(THrQuery* query);
    THrQuery* OwnDataSet() const { return m_ownDataSet; }

    TDispatchConnection* RemoteServer() const override { return m_remoteServer; }
    void setRemoteServer(TDispatchConnection* server);
    QString ProviderName() const override { return m_providerName; }
    void setProviderName(const QString& name);
    int PacketRecords() const override { return m_packetRecords; }
    void setPacketRecords(int count);
    bool Applied() const { return m_applied; }

    // Reading gives the data set's handler (the core's own); writing leaves the core's own in
    // place.
    TClientDataSet::TReconcileErrorEvent OnReconcileError() const;
    void setOnReconcileError(TClientDataSet::TReconcileErrorEvent) {}

    void SQLChanged() override;
    bool HasPendingChanges() const override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void ApplyChanges() override;
    TEngineKind ConditionEngine() const override;
    bool HasNewRecords() const override;
    void ApplyNewRecords() override;
    void CancelChanges() override;
    void ClearApplied() override { m_applied = false; }
    void TransactSave() override;

    // The server's transaction interface, or nullptr (no connection, another kind, or none
    // offered). Never raises.
    IDataBase* dataBase() const;

    // The error of a refused apply, and the box text for one refused record.
    static QString ApplyFailedText(const QString& coreName);
    static QString ReconcileText(int errorCode, const QString& message);
    // What follows the box text of code 1: each field both users changed, the other user's
    // value beside this user's, and that a second save writes this user's values; or that the
    // record is gone. Empty when the record could not be read again.
    static QString ConflictText(const EReconcileError& error);
    // The fields both users changed in the records the last save found changed by another user
    // (the data set's LastConflicts): after the box the fields hold this user's values again,
    // the other user's beside them here, until the next save.
    const QList<TFieldConflict>& LastConflicts() const;

protected:
    void renameFields(const QString& oldName, const QString& newName) override;

private:
    void takeDataSet(THrQuery* query);
    // Sends the data set's changes (or its new records only) and raises when any is refused.
    void apply(bool newRecordsOnly);
    // Raises the failure of a transaction step.
    void check(const TServerStatus& status) const;
    // The step on this core's query and on those of its details, theirs, and so on.
    void forEachInTree(const std::function<void(THrQuery*)>& step);
    void reconcileError(TClientDataSet* dataSet, const EReconcileError& error, TUpdateKind kind,
                        TReconcileAction& action);

    THrQuery* m_ownDataSet;
    QPointer<THrQuery> m_dataSet;
    QPointer<TDispatchConnection> m_remoteServer;
    QString m_providerName;
    int m_packetRecords = 5;
    bool m_applied = false;
    bool m_ownTransaction = false;  // started by StartTransaction, not yet committed
    // The last apply met a lost connection, and what the engine said of it.
    bool m_lost = false;
    QString m_lostText;
    // The last apply met rows another connection holds: the engine's refusal, told once.
    std::unique_ptr<EDatabaseError> m_busy;
};
