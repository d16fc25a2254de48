/*
 * Lets a navigator read and drive the data set of a data core and hear of its changes. m_coreLink
 * reports a new data source or user, and its handler points m_link at that source; m_link then
 * turns data set events into notify calls. The queries look the data set up afresh each time and
 * give neutral answers without one. ApplyQueryConditions and the actions inlined in the header use
 * the core directly and need it to exist.
 */
#include "framework/data/controls/CoreNavTarget.h"

#include "framework/data/QelUSER.h"
#include "framework/data/SQLConditions.h"
#include "framework/data/controls/DataSourceBinding.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataLink.h"
#include "platform/data/TDataSet.h"

#include <functional>

// Reduces data set events to the kinds of TNavChange; scrolling and changed data both count as
// Data.
class TCoreNavTarget::Link : public TDataLink {
public:
    explicit Link(std::function<void(TNavChange)> tell) : m_tell(std::move(tell)) {}

protected:
    void ActiveChanged() override { m_tell(TNavChange::Active); }
    void EditingChanged() override { m_tell(TNavChange::Editing); }
    void DataSetChanged() override { m_tell(TNavChange::Data); }
    // A change within one field is not passed on.
    void RecordChanged(TField*) override {}
    void DataSetScrolled(int) override { m_tell(TNavChange::Data); }

private:
    std::function<void(TNavChange)> m_tell;
};

TCoreNavTarget::TCoreNavTarget(THCustomCore* core)
    : m_core(core), m_link(std::make_unique<Link>([this](TNavChange c) { notify(c); })) {
    // Both handlers are set before SetCore, so that whatever the core reports from then on is
    // heard.
    m_coreLink.OnDataSourceChange = [this](TDataSource* source) {
        m_link->SetDataSource(source);
        notify(TNavChange::Active);
    };
    m_coreLink.OnUserChange = [this](TCustomUSER*) { notify(TNavChange::User); };
    m_coreLink.SetCore(core);
}

TCoreNavTarget::~TCoreNavTarget() {
    // Both links are detached here, while the members that their handlers use still exist.
    m_coreLink.SetCore(nullptr);
    m_link->SetDataSource(nullptr);
}

// m_core turns null when the core is destroyed, so callers need only test this result.
TDataSet* TCoreNavTarget::dataSet() const {
    return m_core ? m_core->DataSetObject() : nullptr;
}

bool TCoreNavTarget::Active() const {
    TDataSet* d = dataSet();
    return d && d->Active();
}

TNavDataState TCoreNavTarget::State() const {
    TDataSet* d = dataSet();
    return navStateOf(d ? d->State() : dsInactive);
}

// Without a data set both IsBOF and IsEOF are true, as for an empty one, so there is nowhere to
// move.
bool TCoreNavTarget::IsBOF() const {
    TDataSet* d = dataSet();
    return !d || d->Bof();
}

bool TCoreNavTarget::IsEOF() const {
    TDataSet* d = dataSet();
    return !d || d->Eof();
}

bool TCoreNavTarget::CanModify() const {
    TDataSet* d = dataSet();
    return d && d->CanModify();
}

int TCoreNavTarget::RecNo() const {
    TDataSet* d = dataSet();
    return d ? d->RecNo() : 0;
}

int TCoreNavTarget::RecordCount() const {
    TDataSet* d = dataSet();
    return d ? d->RecordCount() : 0;
}

void TCoreNavTarget::FetchNextPacket() {
    // The cast gives null for no data set or another kind, so only an open client data set fetches
    // more.
    if (auto* cds = qobject_cast<TClientDataSet*>(dataSet()); cds && cds->Active())
        cds->GetNextPacket();
}

QVariantList TCoreNavTarget::ReadRecord() const {
    QVariantList values;
    if (TDataSet* d = dataSet())
        for (int i = 0; i < d->FieldCount(); ++i) values << d->Fields(i)->Value();
    return values;
}

// Takes values by field position, as ReadRecord gives them, so the field order must not change in
// between. A field that cannot be modified is skipped but keeps its place: with three values and
// field 1 locked, values 0 and 2 go to fields 0 and 2. Surplus values or fields are ignored.
void TCoreNavTarget::WriteRecord(const QVariantList& values) {
    TDataSet* d = dataSet();
    if (!d) return;
    for (int i = 0; i < values.size() && i < d->FieldCount(); ++i)
        if (d->Fields(i)->CanModify()) d->Fields(i)->SetValue(values[i]);
}

// This and the DataSet moves below go straight to the data set, whereas First, Prior and the like
// go through the core.
void TCoreNavTarget::DataSetFirst() {
    if (TDataSet* d = dataSet()) d->First();
}
void TCoreNavTarget::DataSetPrior() {
    if (TDataSet* d = dataSet()) d->Prior();
}
void TCoreNavTarget::DataSetNext() {
    if (TDataSet* d = dataSet()) d->Next();
}
void TCoreNavTarget::DataSetLast() {
    if (TDataSet* d = dataSet()) d->Last();
}
void TCoreNavTarget::DataSetInsert() {
    if (TDataSet* d = dataSet()) d->Insert();
}
void TCoreNavTarget::DataSetCancel() {
    if (TDataSet* d = dataSet()) d->Cancel();
}

QString TCoreNavTarget::CoreName() const {
    return m_core ? m_core->objectName() : QString();
}

bool TCoreNavTarget::HasMaster() const {
    return m_core && m_core->Master();
}

bool TCoreNavTarget::HasPendingChanges() const {
    return m_core && m_core->HasPendingChanges();
}

// The core's conditions in bound form (every typed value a bound parameter), then the
// navigator's own lines, which the program gives: each one, an empty one too (the query
// parameter's line is there even when no handler gave a text).
void TCoreNavTarget::ApplyQueryConditions(const QStringList& extraLines) {
    TSQLConditions conditions;
    m_core->BuildConditions(conditions);
    // The same text serves both forms, as these lines bring no bound values.
    for (const QString& line : extraLines) conditions.add(line, line);
    // The same query text with other values typed: closed as another text would be, so that
    // the open that follows selects by the new values (the core keeps a data set open on the
    // same text).
    if (m_core->SQL() == conditions.boundSql()) m_core->Close();
    // Must follow the comparison, which needs the core's former text.
    m_core->setSQL(conditions);
}

void TCoreNavTarget::HoldControls() {
    // A second call does nothing, so one DisableControls is matched by one EnableControls.
    if (m_held) return;
    m_held = dataSet();
    if (m_held) m_held->DisableControls();
}

void TCoreNavTarget::ReleaseControls() {
    if (TDataSet* d = m_held) {
        // Cleared before EnableControls, so a call back into this object from there finds nothing
        // held. The remembered data set is released even if the core has since moved to another.
        m_held = nullptr;
        d->EnableControls();
    }
}

QStringList TCoreNavTarget::SQLLines() const {
    return m_core ? m_core->SQL() : QStringList();
}

bool TCoreNavTarget::HasUser() const {
    return m_core && m_core->USERMan();
}

TNavRights TCoreNavTarget::Rights() const {
    TCustomUSER* user = m_core ? m_core->USERMan() : nullptr;
    TUSERRole* role = user ? user->Role() : nullptr;
    // No core, user or role gives the default rights; HasUser tells whether there is a user at
    // all.
    if (!role) return {};
    return {role->Has(urAdd), role->Has(urModify), role->Has(urDelete), role->Has(urQuery)};
}
