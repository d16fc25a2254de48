// The client data set: rows held in memory with a change log. Each row keeps its current values,
// its original values (shared with the current ones until the row is edited) and its status;
// deleted rows stay in the log until applied. Rows come from a provider of an application
// server in packets of PacketRecords rows (−1: all at once), the next packet fetched when the
// cursor moves past the last row read, or on request (GetNextPacket). ApplyUpdates sends the log
// and returns the number of refused rows, raising OnReconcileError once per refused row;
// CancelUpdates restores the fetched values. Without a provider, CreateDataSet makes an empty
// in-memory data set from the field definitions.
#pragma once

#include "platform/data/ProviderTypes.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TParams.h"

#include <QString>

#include <memory>

class IAppServer;
class TProviderCursor;
class TProvider;
class TRowStore;

// The error of one refused row: the provider's code (1, 9729, 9996 or a code of its own), its
// message, and the engine's own code and text.
// A field that this user and another user both changed, each to another value: the row another
// user changed first (code 1) as it is stored now against this user's change.
struct TFieldConflict {
    QString fieldName;
    QString displayName;  // the field's display name
    QVariant theirs;      // as the other user stored it
    QVariant mine;        // this user's value
    QString theirsText;   // both as the field shows them
    QString mineText;
};

class EReconcileError : public EDatabaseError {
public:
    EReconcileError(int errorCode, QString message, QString nativeCode, QString nativeText)
        : EDatabaseError(std::move(message), std::move(nativeCode), std::move(nativeText)),
          errorCode_(errorCode) {}
    int ErrorCode() const { return errorCode_; }
    // For code 1 on a changed or deleted row, read again before the handler runs: the fields
    // both users changed, and whether the row is no longer stored at all.
    const QList<TFieldConflict>& Conflicts() const { return conflicts_; }
    bool RowGone() const { return rowGone_; }
    void SetConflicts(QList<TFieldConflict> conflicts, bool rowGone) {
        conflicts_ = std::move(conflicts);
        rowGone_ = rowGone;
    }

private:
    int errorCode_;
    QList<TFieldConflict> conflicts_;
    bool rowGone_ = false;
};

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    // The data set is positioned on the refused row while the handler runs (it stays where it
    // is for a deleted row, which is no longer among the visible ones). The action the handler
    // gets: raMerge for a row another user changed or deleted first (code 1), else raSkip.
    // raSkip keeps the change in the log; raCancel drops it and restores the row; raAbort stops
    // the reconciling (the remaining changes stay in the log); raMerge reads the row again: its
    // stored values become the originals, the fields this user changed keep their new values and
    // the others take the stored ones (a row no longer there stays as it was); raRefresh reads
    // it again and drops the change (a row no longer there leaves the data set).
    using TReconcileErrorEvent =
        std::function<void(TClientDataSet* dataSet, const EReconcileError& error, TUpdateKind kind,
                           TReconcileAction& action)>;

    explicit TClientDataSet(QObject* owner = nullptr);
    ~TClientDataSet() override;

    IAppServer* AppServer() const { return appServer_; }
    // The server object is not owned. Its owner is whoever made it: the connection a query
    // takes it from (TDispatchConnection owns its server object and hands out the current one
    // through ResolveAppServer), or the program or test that set it here, which sets another (or
    // none) before it deletes it.
    void SetAppServer(IAppServer* server) {
        appServer_ = server;
        createdInMemory_ = false;
    }
    QString ProviderName() const { return providerName_; }
    void SetProviderName(const QString& name) {
        providerName_ = name;
        createdInMemory_ = false;
    }
    int PacketRecords() const { return packetRecords_; }
    void SetPacketRecords(int count) { packetRecords_ = count; }
    bool FetchOnDemand() const { return fetchOnDemand_; }
    void SetFetchOnDemand(bool onDemand) { fetchOnDemand_ = onDemand; }
    // The parameters whose values are bound when the data set opens.
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }

    // Reads the next packet; the number of rows it brought.
    int GetNextPacket();
    bool AllFetched() const;

    // Rows inserted, modified or deleted and not yet applied.
    int ChangeCount() const;
    // Sends the change log to the provider; maxErrors as TProvider::ApplyUpdates. Applied rows
    // leave the log; refused ones stay (unless a reconcile handler cancels them).
    int ApplyUpdates(int maxErrors);
    // The same for the new rows only; the other changes stay in the log. A master sends its new
    // rows first, so that its details' new rows find them (a foreign key), and the rest after
    // its details' changes (a deleted master after its details).
    int ApplyInserts(int maxErrors);
    // Whether the log holds a new row not yet applied.
    bool HasInserts() const;
    // The fields both users changed in the rows the last apply found changed by another user
    // (code 1), in the order of the refusals; empty when there were none (and after a cancel or
    // a close). After a merge the fields hold this user's values again, so the next apply
    // overwrites knowingly.
    const QList<TFieldConflict>& LastConflicts() const { return lastConflicts_; }
    // Puts the changes the last apply sent and the server kept back into the log, as they were
    // before it: for a transaction around the apply that did not commit, so that nothing of it
    // looks saved. Applies made while the server's transaction is open add up (every one of them
    // goes back). The next apply outside a transaction, CancelUpdates, MergeChangeLog or
    // ForgetLastApply ends that.
    void UndoLastApply();
    void ForgetLastApply();
    // Drops every change: the rows are as fetched.
    void CancelUpdates();
    // Takes every change as the fetched state: the log is emptied, nothing is sent.
    void MergeChangeLog();
    // Drops every row held and the change log at once, nothing sent: the data set stays open
    // and empty (rows not yet fetched still come with the next packet). For a writer that sends
    // rows in batches and keeps none.
    void DiscardRows();
    // Drops the current row's change.
    void RevertRecord();
    TUpdateStatus UpdateStatus() const;

    // An empty in-memory data set with the field definitions set beforehand; opening it again
    // (until a server or provider is set) gives an empty one again.
    void CreateDataSet();

    TReconcileErrorEvent OnReconcileError;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    bool InternalFetchMore() override;
    void InternalFetchAll() override;
    void InternalLoadRow(int row, QVector<QVariant>& values) const override;
    void InternalPost(int row, bool inserting, const QVector<QVariant>& values) override;
    void InternalDelete(int row) override;
    bool InternalCanModify() const override;
    QVariant InternalOldValue(int row, int fieldNo) const override;
    // The application server to use now, asked before every open and apply; by default the one
    // set. A descendant that takes it from a connection gives the connection's current one.
    virtual IAppServer* ResolveAppServer();

private:
    friend class TRowSink;
    TProvider* findProvider();
    int applyChanges(int maxErrors, bool insertsOnly);
    class Apply;  // the steps of one apply of the change log
    void followServer();

    IAppServer* appServer_ = nullptr;  // not owned: see SetAppServer
    QString providerName_;
    int packetRecords_ = -1;
    bool fetchOnDemand_ = true;
    bool createdInMemory_ = false;
    TParams params_;
    std::unique_ptr<TRowStore> rows_;
    std::unique_ptr<TProviderCursor> cursor_;
    QList<TFieldConflict> lastConflicts_;
};
