/*
 * Runs a core over a client query: its SQL, server, provider name, packet size and user are pushed
 * into the query in use, which is the core's own unless another is set. A save goes through apply,
 * where the query reports refused records to reconcileError while it runs; lost connections and
 * busy rows are only noted there, and apply raises them once the query has returned.
 * StartTransaction must come before the applies and Commit or Rollback after them, because
 * Rollback also puts the changes back into the change logs of this core and its detail cores.
 */
#include "framework/data/QelHRCore.h"

#include "framework/data/DataMessageRoute.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/ServerList.h"
#include "platform/data/AppServer.h"
#include "platform/data/DataMessages.h"
#include "platform/data/SqlEngine.h"

namespace {

// The static initialiser runs on the first call, so the reset is registered once however many
// cores are built. The callback returns true just for a core it really closed; other components
// and closed cores give false.
void registerReset() {
    static const bool once = [] {
        serverlist::registerComponentReset(10, QStringLiteral("THrCore"),
                                           [](QObject* component, TSimpleObjectBroker*) {
                                               auto* core = qobject_cast<THrCore*>(component);
                                               if (!core || !core->Active()) return false;
                                               core->setActive(false);
                                               return true;
                                           });
        return true;
    }();
    (void)once;
}

}  // namespace

THrCore::THrCore(QObject* owner) : THCustomCore(owner), m_ownDataSet(new THrQuery(this)) {
    registerReset();
    m_ownDataSet->setObjectName(QStringLiteral("DataSet"));
    m_ownDataSet->OnReconcileError = [this](TClientDataSet* d, const EReconcileError& e,
                                            TUpdateKind k,
                                            TReconcileAction& a) { reconcileError(d, e, k, a); };
    OwnDataSource()->SetDataSet(m_ownDataSet);
    takeDataSet(m_ownDataSet);
}

THrCore::~THrCore() {
    // A query set from outside outlives the core, so it must drop its pointer to it here.
    if (m_dataSet && m_dataSet != m_ownDataSet) m_dataSet->setCore(nullptr);
    // The own data set goes first, so nothing below it hears of a half-destroyed core.
    OwnDataSource()->SetDataSet(nullptr);
    // Left to the QObject parent, the query would be destroyed only after the members of this
    // class and its base, while its handler still captures this core.
    delete m_ownDataSet;
    m_ownDataSet = nullptr;
}

QString THrCore::ApplyFailedText(const QString& coreName) {
    return QStringLiteral("資料異動失敗!!! (") + coreName + QLatin1Char(')');
}

// Codes outside the three cases show the engine's message and the number: code 42 with message "x"
// gives "錯誤訊息：x", then a new line with "錯誤代號：42". The three named cases ignore the message.
QString THrCore::ReconcileText(int errorCode, const QString& message) {
    switch (errorCode) {
        case 1:
            return QStringLiteral("資料已被其他使用者異動,資料無法更新,");
        case 9729:
            return QStringLiteral("鍵值重覆,資料無法新增！");
        case 9996:
            return QStringLiteral("鍵值重覆,資料無法更新！");
        default:
            return QStringLiteral("錯誤訊息：") + message + QStringLiteral("\r錯誤代號：") +
                   QString::number(errorCode);
    }
}

// The result is appended to ReconcileText, so every part starts with its own line break. A deleted
// row wins over field conflicts, and no conflicts give an empty text. A field Qty stored as 5 by
// the other user and emptied here reads "Qty：其他使用者存為「5」，您改為（空白）".
QString THrCore::ConflictText(const EReconcileError& error) {
    if (error.RowGone()) return QStringLiteral("\r這筆資料已被其他使用者刪除。");
    if (error.Conflicts().isEmpty()) return {};
    const auto shown = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("（空白）") : QStringLiteral("「") + text + u'」';
    };
    QString text;
    for (const TFieldConflict& c : error.Conflicts())
        text += QStringLiteral("\r") + c.displayName + QStringLiteral("：其他使用者存為") +
                shown(c.theirsText) + QStringLiteral("，您改為") + shown(c.mineText);
    return text + QStringLiteral("\r其他使用者異動的其餘欄位已取其資料；再存檔一次，"
                                 "以上欄位將以您的資料寫入。");
}

const QList<TFieldConflict>& THrCore::LastConflicts() const {
    return DataSet()->LastConflicts();
}

void THrCore::reconcileError(TClientDataSet*, const EReconcileError& error, TUpdateKind,
                             TReconcileAction& action) {
    // A lost connection refuses every record alike and keeps nothing: it is told once, by
    // ApplyChanges, not once per record.
    if (error.ErrorCode() == updcode::ConnectionLost) {
        // The first text is kept; later records refused for the same loss do not overwrite it.
        if (!m_lost) m_lostText = error.nativeText();
        m_lost = true;
        action = raAbort;
        return;
    }
    // Rows another connection holds: the apply ended at the first of them, nothing of it kept;
    // told once, by ApplyChanges.
    if (error.ErrorCode() == updcode::Busy) {
        // The error is copied because apply raises it only after the query's own call has
        // returned.
        m_busy = std::make_unique<EDatabaseError>(error.message(), error.nativeCode(),
                                                  error.nativeText());
        action = raAbort;
        return;
    }
    QString text = ReconcileText(error.ErrorCode(), error.message());
    if (error.ErrorCode() == updcode::ChangedByOther) text += ConflictText(error);
    // The action stays as the query passed it in. Each such record gets its own dialog, and apply
    // then raises one error for the whole core.
    DataMessageDlg(mtError, text, mbOKOnly);
}

THrQuery* THrCore::DataSet() const {
    return m_dataSet ? m_dataSet.data() : m_ownDataSet;
}

// Null selects the core's own query; choosing the current one again changes nothing.
void THrCore::setDataSet(THrQuery* query) {
    THrQuery* chosen = query ? query : m_ownDataSet;
    if (chosen == m_dataSet) return;
    if (m_dataSet && m_dataSet != chosen) m_dataSet->setCore(nullptr);
    takeDataSet(chosen);
    // A data set that goes away leaves the core with its own.
    if (chosen != m_ownDataSet)
        connect(chosen, &QObject::destroyed, this, [this, chosen] {
            // QPointer is already null when destroyed is emitted, hence the second test. If the
            // core has moved to another query meanwhile, neither test holds and that query stays.
            if (m_dataSet == chosen || !m_dataSet) takeDataSet(m_ownDataSet);
        });
}

// Overwrites the query's settings with those the core remembers, before the data source shows it,
// so that a swapped query works like the one it replaces.
void THrCore::takeDataSet(THrQuery* query) {
    m_dataSet = query;
    query->setSQL(SQL());
    query->setRemoteServer(m_remoteServer);
    query->SetProviderName(m_providerName);
    query->SetPacketRecords(m_packetRecords);
    query->setUSERMan(USERMan());
    query->setCore(this);
    DataSource()->SetDataSet(query);
    dataSetChanged();
}

void THrCore::setRemoteServer(TDispatchConnection* server) {
    m_remoteServer = server;
    DataSet()->setRemoteServer(server);
}

void THrCore::setProviderName(const QString& name) {
    m_providerName = name;
    DataSet()->SetProviderName(name);
}

void THrCore::setPacketRecords(int count) {
    m_packetRecords = count;
    DataSet()->SetPacketRecords(count);
}

TClientDataSet::TReconcileErrorEvent THrCore::OnReconcileError() const {
    return DataSet()->OnReconcileError;
}

void THrCore::SQLChanged() {
    DataSet()->setSQL(SQL());
}

bool THrCore::HasPendingChanges() const {
    THrQuery* d = DataSet();
    // A record still being edited or inserted counts although it may not be in the change log yet.
    return d->Active() && (d->ChangeCount() > 0 || d->State() == dsEdit || d->State() == dsInsert);
}

// Null for other kinds of connection or none; the transaction methods then start, commit and roll
// back nothing on a database.
IDataBase* THrCore::dataBase() const {
    if (auto* c = qobject_cast<THMIDASConnection*>(m_remoteServer.data())) return c->dataBase();
    if (auto* c = qobject_cast<THRemoteServer*>(m_remoteServer.data())) return c->dataBase();
    return nullptr;
}

void THrCore::check(const TServerStatus& status) const {
    if (status.ok) return;
    // A lost connection says so, with what the engine said, as the apply does.
    const bool lost =
        status.message == datamsg::connectionLost() || (m_remoteServer && m_remoteServer->Lost());
    if (!lost) throw EDatabaseError(status.message, status.nativeCode, status.nativeText);
    QString text = status.nativeText;
    if (text.isEmpty() && m_remoteServer && m_remoteServer->AppServer())
        text = m_remoteServer->AppServer()->ConnectionText();
    throw EDatabaseError(datamsg::connectionLostDetail(text), status.nativeCode, text);
}

// Visits this core before its details, depth first. A detail that is not a THrCore is skipped
// together with its own details.
void THrCore::forEachInTree(const std::function<void(THrQuery*)>& step) {
    step(DataSet());
    for (THCustomCore* detail : Details())
        if (auto* core = qobject_cast<THrCore*>(detail)) core->forEachInTree(step);
}

void THrCore::StartTransaction() {
    // A connection the engine ended is made again here, before anything is sent.
    if (m_remoteServer) m_remoteServer->Reconnect();
    if (IDataBase* db = dataBase()) {
        // A transaction open on the connection is someone else's (or one left open): joining it
        // would let this core's commit carry that work too, a refused store's rows included.
        if (db->InTransaction()) throw EDatabaseError(datamsg::transactionOpen());
        check(db->StartTransaction());
        // Set only after the start succeeded, so a failed start leaves Rollback nothing to undo.
        m_ownTransaction = true;
        // Clears what earlier applies remembered, so a rollback takes back only the applies of
        // this transaction.
        forEachInTree([](THrQuery* d) { d->ForgetLastApply(); });
    }
}

void THrCore::Commit() {
    // If the commit fails, check raises before the flag is cleared, and a following Rollback can
    // still restore the change logs.
    if (IDataBase* db = dataBase(); db && db->InTransaction()) check(db->Commit());
    m_ownTransaction = false;
    forEachInTree([](THrQuery* d) { d->ForgetLastApply(); });
}

void THrCore::Rollback() {
    // What the transaction's applies took out of the logs goes back first, also when the
    // connection is gone (the engine dropped the transaction with it): nothing looks saved
    // that is not.
    if (m_ownTransaction) {
        // Cleared first, so a second Rollback does not undo the same applies again.
        m_ownTransaction = false;
        forEachInTree([](THrQuery* d) { d->UndoLastApply(); });
    }
    if (IDataBase* db = dataBase(); db && db->InTransaction()) check(db->Rollback());
}

TEngineKind THrCore::ConditionEngine() const {
    IAppServer* server = m_remoteServer ? m_remoteServer->AppServer() : nullptr;
    return server ? TSqlEngine(server->database()).kind() : TEngineKind::Unknown;
}

bool THrCore::HasNewRecords() const {
    THrQuery* d = DataSet();
    return d->Active() && d->HasInserts();
}

void THrCore::ApplyNewRecords() {
    if (HasNewRecords()) apply(true);
}

void THrCore::ApplyChanges() {
    if (!HasPendingChanges()) {
        m_applied = false;
        return;
    }
    apply(false);
}

void THrCore::apply(bool newRecordsOnly) {
    // Results of an earlier apply must not be taken for this one's.
    m_lost = false;
    m_lostText.clear();
    m_busy.reset();
    const int refused =
        newRecordsOnly ? DataSet()->ApplyInserts(-1) : DataSet()->ApplyUpdates(-1);
    if (m_busy) {
        const EDatabaseError busy = *m_busy;
        m_busy.reset();
        throw busy;
    }
    // reconcileError is hooked to the own query alone; for another query a refusal together with
    // the server's Lost state tells of the loss.
    const bool lost = m_lost || (refused > 0 && m_remoteServer && m_remoteServer->Lost());
    if (lost) {
        QString text = m_lostText;
        if (text.isEmpty() && m_remoteServer && m_remoteServer->AppServer())
            text = m_remoteServer->AppServer()->ConnectionText();
        throw EDatabaseError(datamsg::connectionLostDetail(text), {}, text);
    }
    if (refused > 0) throw EDatabaseError(ApplyFailedText(objectName()));
    // Reached only when no record was refused.
    m_applied = true;
}

void THrCore::CancelChanges() {
    if (HasPendingChanges()) DataSet()->CancelUpdates();
    m_applied = false;
}

void THrCore::TransactSave() {
    THCustomCore::TransactSave();
    // Runs only if the base save did not raise; after a failure the details keep their applied
    // state.
    for (THCustomCore* detail : Details()) detail->ClearApplied();
}

void THrCore::renameFields(const QString& oldName, const QString& newName) {
    // An empty old name would match every field as a prefix and put the new name in front of all
    // of them.
    if (DataSet() != m_ownDataSet || oldName.isEmpty()) return;
    for (int i = 0; i < m_ownDataSet->FieldCount(); ++i) {
        TField* field = m_ownDataSet->Fields(i);
        // Only the prefix is replaced, in any case: renaming Cust to Ord turns custNo into OrdNo.
        if (field->Name().startsWith(oldName, Qt::CaseInsensitive))
            field->SetName(newName + field->Name().mid(oldName.size()));
    }
}
