// THrCore: the data core over a client query (THrQuery) whose records come from a provider of
// an application server, reached through a remote connection. It keeps its data set in step
// with its SQL, server, provider and packet size; sends the changes on save and delete
// (ApplyChanges), shows one error box per record the server refused, and wraps the transaction
// forms in the server's IDataBase when the connection has one (else they run without one).
// A master's transaction covers its details' changes when they use the same connection.
#pragma once

#include "framework/data/QelCore.h"
#include "framework/data/QelHrQuery.h"

class TDispatchConnection;
class IDataBase;

class THrCore : public THCustomCore {
    Q_OBJECT

public:
    explicit THrCore(QObject* owner = nullptr);
    ~THrCore() override;

    THrQuery* DataSet() const;
    // None: the own data set "DataSet".
    void setDataSet(THrQuery* query);
    THrQuery* OwnDataSet() const { return m_ownDataSet; }

    TDispatchConnection* RemoteServer() const { return m_remoteServer; }
    void setRemoteServer(TDispatchConnection* server);
    QString ProviderName() const { return m_providerName; }
    void setProviderName(const QString& name);
    int PacketRecords() const { return m_packetRecords; }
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
    void CancelChanges() override;
    void ClearApplied() override { m_applied = false; }
    void TransactSave() override;

    // The server's transaction interface, or nullptr (no connection, another kind, or none
    // offered). Never raises.
    IDataBase* dataBase() const;

    // The error of a refused apply, and the box text for one refused record.
    static QString ApplyFailedText(const QString& coreName);
    static QString ReconcileText(int errorCode, const QString& message);

protected:
    void renameFields(const QString& oldName, const QString& newName) override;

private:
    void takeDataSet(THrQuery* query);
    void reconcileError(TClientDataSet* dataSet, const EReconcileError& error, TUpdateKind kind,
                        TReconcileAction& action);

    THrQuery* m_ownDataSet;
    QPointer<THrQuery> m_dataSet;
    QPointer<TDispatchConnection> m_remoteServer;
    QString m_providerName;
    int m_packetRecords = 5;
    bool m_applied = false;
};
