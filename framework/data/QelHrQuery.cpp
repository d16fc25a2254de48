#include "framework/data/QelHrQuery.h"

#include "framework/data/DispatchConnection.h"
#include "framework/data/HrQueryCore.h"
#include "framework/data/QelCore.h"
#include "framework/data/QelUSER.h"
#include "framework/data/ServerList.h"
#include "platform/data/TProvider.h"

#include <QVariantList>

namespace {

// The SQL hand-over's two leading values; their meaning is the provider's.
constexpr int kHandOverFirst = 4096;
constexpr int kHandOverSecond = 4097;

void registerReset() {
    static const bool once = [] {
        serverlist::registerComponentReset(20, QStringLiteral("THrQuery"),
                                           [](QObject* component, TSimpleObjectBroker*) {
                                               auto* query = qobject_cast<THrQuery*>(component);
                                               if (!query || !query->Active()) return false;
                                               query->Close();
                                               return true;
                                           });
        return true;
    }();
    (void)once;
}

}  // namespace

THrQuery::THrQuery(QObject* owner) : TClientDataSet(owner) {
    registerReset();
}

// Both directions are cut, since neither side owns the other: the master forgets this query and
// each detail is left without a master.
THrQuery::~THrQuery() {
    if (m_master) m_master->m_details.removeAll(this);
    for (THrQuery* detail : std::as_const(m_details)) detail->m_master = nullptr;
}

QString THrQuery::NoAddRightText() {
    return QStringLiteral("你沒有新增資料集權限，請洽系統管理員！");
}
QString THrQuery::NoModifyRightText() {
    return QStringLiteral("你沒有修改資料集權限，請洽系統管理員！");
}
QString THrQuery::NoDeleteRightText() {
    return QStringLiteral("你沒有刪除資料集權限，請洽系統管理員！");
}

void THrQuery::setSQL(const QStringList& lines) {
    // The joined texts are compared, not the lists, so {"a", "b"} and {"a CR LF b"} count as the
    // same SQL and leave the query open with its parameters untouched.
    if (lines.join(QStringLiteral("\r\n")) == m_sql.join(QStringLiteral("\r\n"))) return;
    if (!m_loading) Close();
    m_sql = lines;
    sqlChanged();
}

QString THrQuery::SQLText() const {
    QString text;
    for (const QString& line : m_sql) text += line + QStringLiteral("\r\n");
    return text;
}

void THrQuery::sqlChanged() {
    // While loading, the parse goes into a scratch list that is dropped, so Params() stays as it
    // was until EndLoad.
    if (m_loading) {
        TParams scanned;
        scanned.ParseSQL(SQLText());
        return;
    }
    Close();
    if (m_designing) {
        TParams scanned;
        scanned.ParseSQL(SQLText());
        // While designing, values already entered are carried over to the newly scanned parameters
        // before these replace the old list.
        scanned.AssignValues(Params());
        Params() = scanned;
    } else {
        Params().ParseSQL(SQLText());
    }
    DataEvent(deLayoutChange);
}

void THrQuery::BeginLoad() {
    m_loading = true;
    TClientDataSet::BeginLoad();
}

void THrQuery::EndLoad() {
    m_loading = false;
    // Makes up for the parse that sqlChanged held back, and comes before the inherited EndLoad so
    // that the parameters are ready if that opens the query.
    Params().ParseSQL(SQLText());
    TClientDataSet::EndLoad();
}

// A query cannot be its own master. Null only detaches it from the old one.
void THrQuery::setMaster(THrQuery* master) {
    if (master == this || master == m_master) return;
    if (m_master) m_master->m_details.removeAll(this);
    m_master = master;
    if (master && !master->m_details.contains(this)) master->m_details.append(this);
}

TCustomUSER* THrQuery::USERMan() const {
    return m_user;
}
void THrQuery::setUSERMan(TCustomUSER* user) {
    m_user = user;
}
QObject* THrQuery::USERManObject() const {
    return m_user;
}
void THrQuery::setUSERManObject(QObject* user) {
    m_user = qobject_cast<TCustomUSER*>(user);
}

TDispatchConnection* THrQuery::RemoteServer() const {
    return m_remoteServer;
}
void THrQuery::setRemoteServer(TDispatchConnection* server) {
    // Returning early for the same server keeps a second afterDisconnect handler from being
    // connected.
    if (server == m_remoteServer) return;
    if (m_remoteServer) disconnect(m_remoteServer, nullptr, this, nullptr);
    m_remoteServer = server;
    // The server object goes with the disconnect: the query must not keep it.
    if (server)
        connect(server, &TDispatchConnection::afterDisconnect, this,
                [this] { SetAppServer(nullptr); });
}

THCustomCore* THrQuery::Core() const {
    return m_core;
}
void THrQuery::setCore(THCustomCore* core) {
    m_core = core;
    m_hrCore = dynamic_cast<IHrQueryCore*>(core);
}

void THrQuery::ApplyAll(int maxErrors) {
    if (OnApplyAllBefore) OnApplyAllBefore(this);
    // New records first, so that the details' new records find them; the rest after the
    // details' changes.
    if (!m_details.isEmpty()) ApplyInserts(maxErrors);
    for (THrQuery* detail : std::as_const(m_details)) detail->ApplyUpdates(maxErrors);
    ApplyUpdates(maxErrors);
    if (OnApplyAllAfter) OnApplyAllAfter(this);
}

void THrQuery::CancelAll() {
    if (OnCancelAllBefore) OnCancelAllBefore(this);
    for (THrQuery* detail : std::as_const(m_details)) detail->CancelUpdates();
    CancelUpdates();
    if (OnCancelAllAfter) OnCancelAllAfter(this);
}

// Needs a user: callers test m_user first, and a query without a user skips the role checks
// altogether.
bool THrQuery::hasRight(int right) const {
    return m_user->Role()->Has(static_cast<TUserRight>(right));
}

void THrQuery::DoBeforeDelete() {
    // Raised ahead of the inherited call, so a refused delete does not reach the inherited
    // before-delete step.
    if (m_user && !hasRight(urDelete)) throw EUserRole(NoDeleteRightText());
    TClientDataSet::DoBeforeDelete();
}

void THrQuery::DoBeforeEdit() {
    if (m_user && !hasRight(urModify)) throw EUserRole(NoModifyRightText());
    TClientDataSet::DoBeforeEdit();
}

void THrQuery::DoBeforeInsert() {
    // The query right alone allows the blank record that query entry starts.
    if (m_user && !hasRight(urAdd) && !hasRight(urQuery)) throw EUserRole(NoAddRightText());
    TClientDataSet::DoBeforeInsert();
}

// The right must fit the state: a user with only the query right gets past DoBeforeInsert, but
// posting that new record raises NoAddRightText. In query entry the record holds search
// conditions, so a user with the query right cannot post it even with the add right.
void THrQuery::DoBeforePost() {
    if (m_user) {
        if (State() == dsInsert && !hasRight(urAdd)) throw EUserRole(NoAddRightText());
        if (State() == dsEdit && !hasRight(urModify)) throw EUserRole(NoModifyRightText());
        if (!hasRight(urAdd) && !hasRight(urModify)) throw EUserRole(NoModifyRightText());
        if (hasRight(urQuery) && m_core && m_core->CoreMode() == cmQuery)
            throw EUserRole(NoModifyRightText());
    }
    TClientDataSet::DoBeforePost();
    // Runs after the inherited step, so values set there are covered too. A data field that is not
    // null but has empty text is cleared to null.
    if (!m_emptyAsNull) return;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        if (field->IsDataField() && !field->IsNull() && field->Text().isEmpty()) field->Clear();
    }
}

void THrQuery::DoOnNewRecord() {
    if (m_core && m_hrCore && m_hrCore->DataSet() == this) m_core->FillLinkFields();
    TClientDataSet::DoOnNewRecord();
}

// Without a server or a provider of that name nothing is sent, and opening goes on.
void THrQuery::handOverSql() {
    IAppServer* server = AppServer();
    TProvider* provider = server ? server->provider(ProviderName()) : nullptr;
    if (!provider) return;
    provider->DataRequest(QVariantList{kHandOverFirst, kHandOverSecond, SQLText()});
}

void THrQuery::OpenCursor() {
    // The hand-over's errors are the provider's business: the open reports its own.
    try {
        // The same lines (a detail list at every step of its master) need no texts compared.
        if (m_core && m_hrCore && m_core->SQL() != m_sql && m_core->SQLText() != SQLText()) {
            setRemoteServer(m_hrCore->RemoteServer());
            SetProviderName(m_hrCore->ProviderName());
            SetPacketRecords(m_hrCore->PacketRecords());
            m_sql = m_core->SQL();
            Params().ParseSQL(SQLText());
        }
    } catch (...) {
    }
    if (m_remoteServer) SetAppServer(ResolveAppServer());
    if (m_core) m_core->BindConditionValues(Params());
    try {
        handOverSql();
    } catch (...) {
    }
    TClientDataSet::OpenCursor();
}

// Without a connection the server object already set is used. Otherwise each open reconnects first
// and asks for the object anew.
IAppServer* THrQuery::ResolveAppServer() {
    if (!m_remoteServer) return AppServer();
    // A server object of a lost connection is gone after this: never keep it.
    m_remoteServer->Reconnect();
    return m_remoteServer->AppServer();
}
