/*
 * Keeps one client query set up from the core's stored SQL, server, provider name and packet size,
 * and carries out the core's save, cancel and transaction steps on it. Each setter stores its
 * value and passes it on at once, while takeDataSet hands over the whole set when the query is
 * swapped, so a newly chosen query starts with the same settings. StartTransaction, Commit and
 * Rollback go through dataBase() and do nothing when it gives none. ApplyChanges raises when
 * records are refused, which is the caller's signal to roll back.
 */
#include "framework/data/QelHRCore.h"

#include "framework/data/DataMessageRoute.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/ServerList.h"
#include "platform/data/AppServer.h"

namespace {

// The static's initializer runs once per process, however many cores are built. The callback
// answers true only if it closed an active core; a closed core or another kind of object gives
// false.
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

void check(const TServerStatus& status) {
    if (!status.ok) throw EDatabaseError(status.message, status.nativeCode, status.nativeText);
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
    // A query chosen from outside can outlive the core, so its back pointer is cleared here.
    if (m_dataSet && m_dataSet != m_ownDataSet) m_dataSet->setCore(nullptr);
    // The own data set goes first, so nothing below it hears of a half-destroyed core.
    OwnDataSource()->SetDataSet(nullptr);
    delete m_ownDataSet;
    m_ownDataSet = nullptr;
}

QString THrCore::ApplyFailedText(const QString& coreName) {
    return QStringLiteral("資料異動失敗!!! (") + coreName + QLatin1Char(')');
}

// Codes without a text of their own show the server's message and the number: code 5 with message
// "x" gives "錯誤訊息：x", a carriage return, then "錯誤代號：5".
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

void THrCore::reconcileError(TClientDataSet*, const EReconcileError& error, TUpdateKind,
                             TReconcileAction&) {
    DataMessageDlg(mtError, ReconcileText(error.ErrorCode(), error.message()), mbOKOnly);
}

// The QPointer reads null once a query from outside is deleted; the own query then stands in, so
// the setters need no null test.
THrQuery* THrCore::DataSet() const {
    return m_dataSet ? m_dataSet.data() : m_ownDataSet;
}

void THrCore::setDataSet(THrQuery* query) {
    THrQuery* chosen = query ? query : m_ownDataSet;
    if (chosen == m_dataSet) return;
    if (m_dataSet && m_dataSet != chosen) m_dataSet->setCore(nullptr);
    takeDataSet(chosen);
    // A data set that goes away leaves the core with its own.
    if (chosen != m_ownDataSet)
        connect(chosen, &QObject::destroyed, this, [this, chosen] {
            // QPointer may already read null when destroyed arrives, hence the second test. If the
            // core has since moved to another live query, neither test holds and that query stays.
            if (m_dataSet == chosen || !m_dataSet) takeDataSet(m_ownDataSet);
        });
}

// The settings go in before the query learns its core and before the data source shows it, so that
// listeners meet a configured query. An open query whose SQL text differs from the core's is
// closed by setSQL.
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

// A record still in edit or insert counts as pending even while the change count is 0. A closed
// query has none.
bool THrCore::HasPendingChanges() const {
    THrQuery* d = DataSet();
    return d->Active() && (d->ChangeCount() > 0 || d->State() == dsEdit || d->State() == dsInsert);
}

IDataBase* THrCore::dataBase() const {
    if (auto* c = qobject_cast<THMIDASConnection*>(m_remoteServer.data())) return c->dataBase();
    if (auto* c = qobject_cast<THRemoteServer*>(m_remoteServer.data())) return c->dataBase();
    return nullptr;
}

// A transaction already running is joined, not nested: when a second core on the same connection
// calls this, nothing is started. Commit and Rollback likewise do nothing once the transaction has
// ended.
void THrCore::StartTransaction() {
    if (IDataBase* db = dataBase(); db && !db->InTransaction()) check(db->StartTransaction());
}

void THrCore::Commit() {
    if (IDataBase* db = dataBase(); db && db->InTransaction()) check(db->Commit());
}

void THrCore::Rollback() {
    if (IDataBase* db = dataBase(); db && db->InTransaction()) check(db->Rollback());
}

void THrCore::ApplyChanges() {
    if (!HasPendingChanges()) {
        m_applied = false;
        return;
    }
    // -1 sets no limit on errors, so every record is tried and the result is the number refused. A
    // single refusal raises, and m_applied is set only past this check.
    if (DataSet()->ApplyUpdates(-1) > 0) throw EDatabaseError(ApplyFailedText(objectName()));
    m_applied = true;
}

void THrCore::CancelChanges() {
    if (HasPendingChanges()) DataSet()->CancelUpdates();
    m_applied = false;
}

void THrCore::TransactSave() {
    THCustomCore::TransactSave();
    // Reached only when the base save did not raise, so the details keep their applied marks after
    // a failure.
    for (THCustomCore* detail : Details()) detail->ClearApplied();
}

void THrCore::renameFields(const QString& oldName, const QString& newName) {
    if (DataSet() != m_ownDataSet || oldName.isEmpty()) return;
    for (int i = 0; i < m_ownDataSet->FieldCount(); ++i) {
        TField* field = m_ownDataSet->Fields(i);
        // Only the leading part is replaced, and its case is ignored: renaming Core1 to Orders
        // turns core1Name into OrdersName. Fields without the prefix keep their names.
        if (field->Name().startsWith(oldName, Qt::CaseInsensitive))
            field->SetName(newName + field->Name().mid(oldName.size()));
    }
}
