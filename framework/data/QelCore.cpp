/*
 * Keeps one query and its data set in step with the linked controls, an optional master and any
 * detail cores. Controls join as links, and the core calls their handlers to validate, add
 * conditions, change style and learn of a new data source or user. SQL passes through takeSQL,
 * which holds the statement with its bound values, display text and closing clauses, so that the
 * WHERE part can be rebuilt on the same base. ResyncLink reads a detail again for its master's
 * current record. Save, Delete and Cancel walk the details first or in between, and the Transact
 * methods add events and a commit or rollback.
 */
#include "framework/data/QelCore.h"

#include "platform/data/EDatabaseError.h"
#include "platform/data/TParams.h"

#include "framework/data/DataMessageRoute.h"
#include "framework/data/FailureText.h"

namespace {

// The names between ";" separators, empty ones dropped (the data core's field lists).
QStringList fieldNames(const QString& text) {
    // "A;;B;" gives A and B, so the pairing of master and link fields by position counts real
    // names alone.
    QStringList names;
    for (const QString& item : text.split(QLatin1Char(';')))
        if (!item.isEmpty()) names.append(item);
    return names;
}

// The hourglass while a step runs, the default cursor again also when it fails.
class WaitCursor {
public:
    WaitCursor() { DataBusy(true); }
    ~WaitCursor() { DataBusy(false); }
};

}  // namespace

// --- TCoreDataLink ---

TCoreDataLink::~TCoreDataLink() {
    if (m_core) m_core->DetachLink(this);
}

void TCoreDataLink::SetCore(THCustomCore* core) {
    // The old core is left before the new one is joined; AttachLink then sets m_core. With nullptr
    // the link just stays detached.
    if (core == m_core) return;
    if (m_core) m_core->DetachLink(this);
    if (core) core->AttachLink(this);
}

// --- THCustomCore ---

THCustomCore::THCustomCore(QObject* owner)
    : QObject(owner),
      m_designer(std::make_unique<TCoreDesigner>(this)),
      m_ownDataSource(new TDataSource(this)),
      m_roleNotify(std::make_unique<TUSERRoleNotify>()) {
    m_ownDataSource->setObjectName(QStringLiteral("DataSource"));
    m_dataSource = m_ownDataSource;
    m_roleNotify->OnRoleChange = [this](TUSERRole*) {
        for (TCoreDataLink* link : std::as_const(m_links))
            if (link->OnUserChange) link->OnUserChange(m_user);
    };
}

THCustomCore::~THCustomCore() {
    // The designer was built on this core, so it goes first. Then the master, the details and the
    // links are cut loose in turn, so that none of them keeps a pointer to a core that is gone.
    m_designer.reset();
    setMaster(nullptr);
    for (THCustomCore* detail : std::as_const(m_details)) detail->m_master = nullptr;
    while (!m_links.isEmpty()) DetachLink(m_links.last());
    m_roleNotify.reset();
}

QString THCustomCore::LinkFieldsText(const QString& detail) {
    return QStringLiteral("主從連結欄位無法對應：") + detail;
}

QString THCustomCore::SQLText() const {
    // Each line, the last one too, ends in CR LF, so the text can be cut and continued without
    // gluing words together.
    QString text;
    for (const QString& line : m_sql) text += line + QStringLiteral("\r\n");
    return text;
}

QString THCustomCore::DisplaySQL() const {
    if (m_displaySql.isEmpty()) return SQLText();
    QString text;
    for (const QString& line : m_displaySql) text += line + QStringLiteral("\r\n");
    return text;
}

// Matches by name: a value whose name is not among the parameters is passed over, and a parameter
// without a value here keeps what it had.
void THCustomCore::BindConditionValues(TParams& params) const {
    for (const auto& [name, value] : m_conditionValues)
        if (TParam* p = params.FindParam(name)) p->Value = value;
}

void THCustomCore::takeSQL(const QStringList& lines, const QList<QPair<QString, QVariant>>& values,
                           const QStringList& display, const QString& tail) {
    // Taken before the comparison below, because the same statement with new values must still
    // replace the old ones although the method then returns early.
    m_conditionValues = values;
    m_displaySql = display;
    m_builtTail = tail;
    // The joined texts are compared as well, so the same SQL split otherwise, one entry holding
    // two lines against two entries, does not close the data set.
    if (lines == m_sql ||
        lines.join(QStringLiteral("\r\n")) == m_sql.join(QStringLiteral("\r\n")))
        return;
    if (TDataSet* d = DataSetObject()) d->Close();
    m_mode = cmClosed;
    m_sql = lines;
    SQLChanged();
}

void THCustomCore::setSQL(const QStringList& lines) {
    // Plain SQL brings no values and no display text, so those of an earlier condition build are
    // cleared, even when the statement is the same.
    takeSQL(lines, {}, {});
}

void THCustomCore::setSQL(const TSQLConditions& conditions) {
    // The same text with other values must still reach the data set's parameters: the data
    // set reads them when it opens.
    takeSQL(conditions.boundSql(), conditions.params, conditions.textSql(), conditions.tail);
}

TDataSource* THCustomCore::DataSource() const {
    return m_dataSource ? m_dataSource.data() : m_ownDataSource;
}

TDataSet* THCustomCore::DataSetObject() const {
    return DataSource()->DataSet();
}

bool THCustomCore::Active() const {
    TDataSet* d = DataSetObject();
    return d && d->Active();
}

void THCustomCore::setActive(bool active) {
    // While loading, only the wish is noted, the last one winning, and Loaded carries it out.
    if (m_loading) {
        m_openWhenLoaded = active;
        return;
    }
    TDataSet* d = DataSetObject();
    if (!d || d->Active() == active) return;
    if (active) {
        // The mode follows a successful Open; when Open raises, m_mode stays as it was.
        d->Open();
        m_mode = cmBrowsing;
    } else {
        d->Close();
        m_mode = cmClosed;
    }
}

void THCustomCore::EndLoad() {
    // Must be cleared before Loaded, or setActive would only note the wish again and nothing would
    // open.
    m_loading = false;
    Loaded();
}

void THCustomCore::Loaded() {
    if (!m_openWhenLoaded) return;
    m_openWhenLoaded = false;
    if (!m_designing) {
        setActive(true);
        return;
    }
    // While designing, the failure is shown and the form goes on loading.
    try {
        setActive(true);
    } catch (const EDatabaseError& e) {
        DataMessageDlg(mtError, FailureMessage(e), mbOKOnly);
    }
}

void THCustomCore::SetName(const QString& name) {
    const QString old = objectName();
    setObjectName(name);
    if (m_designing && old != name) renameFields(old, name);
}

void THCustomCore::setMaster(THCustomCore* master) {
    // Only a core as its own master is refused here. Longer chains must be kept free of rings by
    // the caller, since Save, Delete and Cancel recurse through the details.
    if (master == this || master == m_master) return;
    if (m_master) m_master->RemoveDetail(this);
    m_master = master;
    if (master) master->AddDetail(this);
}

void THCustomCore::setMasterFields(const QString& names) {
    const QString n = fieldNames(names).join(QLatin1Char(';'));
    if (n != m_masterFields) m_masterFields = n;
}

void THCustomCore::setLinkFields(const QString& names) {
    const QString n = fieldNames(names).join(QLatin1Char(';'));
    if (n != m_linkFields) m_linkFields = n;
}

void THCustomCore::setDataSource(TDataSource* source) {
    TDataSource* chosen = source ? source : m_ownDataSource;
    if (chosen == DataSource()) return;
    // Read before m_dataSource changes, because DataSetObject asks the source in force; the data
    // set then moves to the chosen one.
    TDataSet* d = DataSetObject();
    m_dataSource = chosen;
    chosen->SetDataSet(d);
    if (chosen != m_ownDataSource)
        // The own data source takes over when this one goes; the links hear of it, so that no
        // control keeps a data source that is gone.
        connect(chosen, &QObject::destroyed, this, [this, chosen] {
            // When another source has been chosen since, the end of this one changes nothing.
            if (m_dataSource && m_dataSource != chosen) return;
            m_dataSource = m_ownDataSource;
            m_ownDataSource->SetDataSet(m_lastDataSet);
            dataSetChanged();
        });
    dataSetChanged();
}

void THCustomCore::dataSetChanged() {
    // Remembered for the case that the chosen source is destroyed: it can no longer be asked then,
    // and the own source takes the data set over from here.
    m_lastDataSet = DataSetObject();
    for (TCoreDataLink* link : std::as_const(m_links))
        if (link->OnDataSourceChange) link->OnDataSourceChange(DataSource());
}

void THCustomCore::setUSERMan(TCustomUSER* user) {
    if (user == m_user) return;
    if (TUSERRole* role = m_roleNotify->role()) role->Detach(m_roleNotify.get());
    // Set before Attach, whose immediate report reaches the links through OnRoleChange, and that
    // handler passes on m_user.
    m_user = user;
    if (TDataSet* d = DataSetObject())
        d->setProperty("USERMan", QVariant::fromValue<QObject*>(user));
    if (user) {
        user->Role()->Attach(m_roleNotify.get());  // reports at once to the links
    } else {
        for (TCoreDataLink* link : std::as_const(m_links))
            if (link->OnUserChange) link->OnUserChange(nullptr);
    }
}

void THCustomCore::AttachLink(TCoreDataLink* link) {
    if (!link || m_links.contains(link)) return;
    // A link belongs to one core at a time, so joining here takes it off the other core's list.
    if (link->m_core && link->m_core != this) link->m_core->DetachLink(link);
    m_links.append(link);
    link->m_core = this;
    // A control learns the data source and the user when it joins.
    if (link->OnDataSourceChange) link->OnDataSourceChange(DataSource());
}

void THCustomCore::DetachLink(TCoreDataLink* link) {
    if (!link) return;
    m_links.removeAll(link);
    if (link->m_core == this) link->m_core = nullptr;
}

void THCustomCore::AddDetail(THCustomCore* core) {
    if (core && !m_details.contains(core)) m_details.append(core);
}

void THCustomCore::RemoveDetail(THCustomCore* core) {
    m_details.removeAll(core);
}

void THCustomCore::First() {
    if (TDataSet* d = DataSetObject()) d->First();
}
void THCustomCore::Prior() {
    if (TDataSet* d = DataSetObject()) d->Prior();
}
void THCustomCore::Next() {
    if (TDataSet* d = DataSetObject()) d->Next();
}
void THCustomCore::Last() {
    if (TDataSet* d = DataSetObject()) d->Last();
}

void THCustomCore::Edit() {
    // A data set must be present for this and the other record changes below, whereas First,
    // Prior, Next and Last do nothing without one.
    DataSetObject()->Edit();
    m_mode = cmEditing;
}

void THCustomCore::Insert() {
    DataSetObject()->Insert();
    // Query entry keeps its mode: its blank record is the query's, not a new one.
    if (m_mode != cmQuery) m_mode = cmInserting;
}

void THCustomCore::Post() {
    // The links validate first: an exception from a handler keeps the record from being posted and
    // leaves m_mode unchanged.
    for (TCoreDataLink* link : std::as_const(m_links))
        if (link->OnValidate) link->OnValidate(link);
    DataSetObject()->Post();
    m_mode = cmBrowsing;
}

void THCustomCore::CancelRecord() {
    DataSetObject()->Cancel();
    m_mode = cmBrowsing;
}

void THCustomCore::DeleteRecord() {
    DataSetObject()->Delete();
    m_mode = cmBrowsing;
}

void THCustomCore::DeleteAllRecords() {
    TDataSet* d = DataSetObject();
    // The loop never calls Next. It relies on Delete bringing up the following record, so starting
    // at the first one reaches them all.
    d->First();
    while (!d->Eof()) d->Delete();
    m_mode = cmBrowsing;
}

void THCustomCore::BeginQuery() {
    // The mode changes only after this loop, so a handler that asks for it still sees the earlier
    // one.
    for (TCoreDataLink* link : std::as_const(m_links))
        if (link->OnQueryStyle) link->OnQueryStyle(link);
    m_mode = cmQuery;
}

namespace {
// One count shared by all cores; 0 means that no pass has run yet.
quint64 g_restylePass = 0;
}  // namespace

quint64 THCustomCore::RestylePass() {
    return g_restylePass;
}

void THCustomCore::EndQuery() {
    // Raised before the links are called, so the handlers of one pass read the same number and
    // those of the next pass a different one.
    ++g_restylePass;
    for (TCoreDataLink* link : std::as_const(m_links))
        if (link->OnRestyle) link->OnRestyle(link);
    m_mode = cmBrowsing;
}

// Finds where the clauses that must stand after WHERE begin, or gives -1. Quoted text and anything
// in parentheses is passed over, so a subquery's ORDER BY does not count. In "SELECT a FROM t
// ORDER BY a" the result is 16, the position of ORDER.
qsizetype THCustomCore::closingClausesAt(const QString& sql) {
    static const char* const clauses[] = {"GROUP BY", "HAVING", "WINDOW", "ORDER BY", "LIMIT",
                                          "OFFSET", "FETCH", "FOR UPDATE", "FOR SHARE"};
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            // A doubled quote inside a literal closes it and opens it again at once, so 'it''s' is
            // still skipped whole.
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Held at zero, since a surplus closing parenthesis would otherwise make the scan miss
            // the clauses after it.
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && (i == 0 || !wordChar(sql[i - 1]))) {
            for (const char* clause : clauses) {
                // The words of a clause may stand apart by any blanks or line breaks.
                qsizetype at = i;
                bool match = true;
                for (const char* w = clause; *w && match; ++w) {
                    if (*w == ' ') {
                        if (at >= sql.size() || !sql[at].isSpace()) match = false;
                        while (at < sql.size() && sql[at].isSpace()) ++at;
                    } else if (at >= sql.size() || sql[at].toUpper() != QLatin1Char(*w)) {
                        match = false;
                    } else {
                        ++at;
                    }
                }
                // The clause must end at a word boundary too: OFFSET is not found in offset_id.
                if (match && (at >= sql.size() || !wordChar(sql[at]))) return i;
            }
        }
    }
    return -1;
}

// Splits the SQL into the part that conditions are added to and the closing clauses that go after
// them. "SELECT a FROM t ORDER BY a" is cut before ORDER, with "ORDER BY a" as the tail. Once
// conditions are built in, the text holds a WHERE and everything from there on is dropped; the
// tail then comes from m_builtTail, kept by takeSQL.
QString THCustomCore::sqlBeforeWhere(QString* tail) const {
    // A detail list cuts the same SQL at every step of its master.
    if (m_cutFrom != m_sql || m_cutFrom.isEmpty()) {
        const QString text = SQLText();
        const qsizetype at = text.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
        m_cutTail.clear();
        if (at >= 0) {
            m_beforeWhere = text.left(at);
        } else if (const qsizetype clauses = closingClausesAt(text); clauses >= 0) {
            m_beforeWhere = text.left(clauses);
            m_cutTail = text.mid(clauses).trimmed();
        } else {
            m_beforeWhere = text;
        }
        // Marks which SQL the cut belongs to; a changed m_sql no longer matches and is cut afresh.
        m_cutFrom = m_sql;
    }
    if (tail) *tail = m_cutTail.isEmpty() ? m_builtTail : m_cutTail;
    return m_beforeWhere;
}

void THCustomCore::BuildConditions(TSQLConditions& into) {
    into.clear();
    // No blank is kept after another or after a line break before the " WHERE" added: built
    // again from its own text, the query keeps its text (else it gains a blank every time).
    into.engine = ConditionEngine();
    QString before = sqlBeforeWhere(&into.tail);
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // A base ending in "t " becomes "t  WHERE 1=1". Cut again it ends in two blanks, one is
    // chopped, and the same text comes out.
    while (before.size() >= 2 && blank(before.back()) &&
           (blank(before[before.size() - 2]) || before[before.size() - 2] == u'\n'))
        before.chop(1);
    // The condition that is true for any record lets the links append theirs with AND, without
    // knowing whether another came before.
    const QString first = before + QStringLiteral(" WHERE 1=1");
    into.add(first, first);
    for (TCoreDataLink* link : std::as_const(m_links))
        if (link->OnGetCondition) link->OnGetCondition(link, into);
}

void THCustomCore::BuildConditions(QStringList& lines) {
    TSQLConditions c;
    BuildConditions(c);
    lines = c.textSql();
}

TDataSetState THCustomCore::GetDataState() const {
    return DataSource()->State();
}

bool THCustomCore::IsBOF() const {
    TDataSet* d = DataSetObject();
    // Without a data set both IsBOF and IsEOF are true, as for an empty one, so a loop over the
    // records ends at once.
    return !d || d->Bof();
}

bool THCustomCore::IsEOF() const {
    TDataSet* d = DataSetObject();
    return !d || d->Eof();
}

void THCustomCore::SendRemain(int kind) {
    for (TCoreDataLink* link : std::as_const(m_links))
        if (link->OnRemain) link->OnRemain(link, kind);
}

// Copies the master's key values into the detail's current record, pairing the names by position:
// "ID;NO" with "PID;PNO" fills PID from ID and PNO from NO. Surplus names and unknown fields are
// passed over, where ResyncLink raises an error for a link field it cannot pair.
void THCustomCore::FillLinkFields() {
    if (!m_master || m_masterFields.isEmpty() || m_linkFields.isEmpty()) return;
    TDataSet* detailSet = DataSetObject();
    TDataSet* masterSet = m_master->DataSetObject();
    if (!detailSet || !masterSet || !masterSet->Active()) return;
    // An empty master in browse state has no values to give. One in insert state goes on, since
    // its record may already hold them before it is saved.
    if (masterSet->State() == dsBrowse && masterSet->IsEmpty()) return;
    const QStringList masterNames = fieldNames(m_masterFields);
    const QStringList linkNames = fieldNames(m_linkFields);
    for (int i = 0; i < linkNames.size() && i < masterNames.size(); ++i) {
        TField* from = masterSet->FindField(masterNames[i]);
        TField* to = detailSet->FindField(linkNames[i]);
        if (from && to) to->SetValue(from->Value());
    }
}

void THCustomCore::ResyncLink(THCustomCore* master) {
    if (!master || m_masterFields.isEmpty() || m_linkFields.isEmpty()) return;
    WaitCursor wait;
    QStringList masterNames, linkNames;
    masterNames = fieldNames(m_masterFields);
    linkNames = fieldNames(m_linkFields);
    // The conditions are made before anything changes, so a list that cannot be paired leaves
    // the SQL and the data set as they were.
    TDataSet* masterSet = master->DataSetObject();
    // Each link field needs a master field at the same position; surplus master fields are
    // ignored.
    if (!masterSet || linkNames.size() > masterNames.size())
        throw EDatabaseError(LinkFieldsText(m_linkFields + QStringLiteral(" / ") + m_masterFields));
    TSQLConditions c;
    c.engine = ConditionEngine();
    QString tail;
    // No blank is added, as the part before the cut normally ends in a blank or line break
    // already. Cut again at the next step, it gives the same text, which the comparison with m_sql
    // below depends on.
    const QString first = sqlBeforeWhere(&tail) + QStringLiteral("WHERE 1=1");
    TSQLScript script;
    script.setOperation(soAND);
    script.setCommand(scEqual);
    for (int i = 0; i < linkNames.size(); ++i) {
        TField* field = masterField(masterSet, masterNames[i]);
        if (!field) throw EDatabaseError(LinkFieldsText(masterNames[i]));
        script.AddLinkCondition(linkNames[i], field, c);
    }
    // The pieces are joined into a single line, once with parameters for the engine and once with
    // readable values for display.
    QString bound = first + c.lines.join(QString());
    QString text = first + c.textLines.join(QString());
    QString extra;
    if (OnResyncLink) OnResyncLink(this, extra);
    // The handler's addition goes into both versions, so that the displayed statement matches the
    // one that runs.
    if (!extra.isEmpty()) {
        bound += QLatin1Char(' ') + extra;
        text += QLatin1Char(' ') + extra;
    }
    c.lines = QStringList{bound};
    c.textLines = QStringList{text};
    c.tail = tail;
    // The same statement with the master's new values (the usual step): the list is read again
    // in place, its fields and controls kept.
    TDataSet* d = DataSetObject();
    if (d && d->Active() && d->State() == dsBrowse && !m_loading && m_sql == c.boundSql()) {
        // As the statement is equal, takeSQL only swaps the values and returns before its Close;
        // Reopen then reads with the new ones.
        setSQL(c);
        d->Reopen();
        m_mode = cmBrowsing;
        return;
    }
    // The full way, for a statement that differs, a list that is not open or not in browse state,
    // or a core still loading.
    Close();
    setSQL(c);
    Open();
}

void THCustomCore::Save() {
    // A master's new records go first, so that its details' new records find them under a
    // foreign key; then the details' changes; then the master's other changes (a deleted master
    // after its details' deletions).
    TDataSet* d = DataSetObject();
    // Notes that OnBeforeSave and Post have already run, so they are not repeated once the details
    // are saved.
    bool begun = false;
    if (!m_details.isEmpty() && d && d->Active() && (d->State() == dsInsert || HasNewRecords())) {
        call(OnBeforeSave);
        if (d->State() == dsEdit || d->State() == dsInsert) Post();
        ApplyNewRecords();
        begun = true;
    }
    for (THCustomCore* detail : std::as_const(m_details)) detail->Save();
    d = DataSetObject();
    // A closed data set has nothing of its own to save, but its details have been saved by this
    // point.
    if (!d || !d->Active()) return;
    if (!begun) {
        call(OnBeforeSave);
        if (d->State() == dsEdit || d->State() == dsInsert) Post();
    }
    ApplyChanges();
    call(OnAfterSave);
    // Reached only when ApplyChanges and the handler both succeeded; an exception from either
    // leaves the applied changes uncleared.
    ClearApplied();
}

void THCustomCore::Delete() {
    // All the details' records go before the master's current one, each level applying its own
    // deletions first, so that a foreign key does not refuse the master's.
    for (THCustomCore* detail : std::as_const(m_details)) detail->DeleteAll();
    TDataSet* d = DataSetObject();
    if (!d || !d->Active()) return;
    call(OnBeforeDelete);
    DeleteRecord();
    ApplyChanges();
    call(OnAfterDelete);
    ClearApplied();
}

void THCustomCore::DeleteAll() {
    for (THCustomCore* detail : std::as_const(m_details)) detail->DeleteAll();
    TDataSet* d = DataSetObject();
    if (!d || !d->Active()) return;
    call(OnBeforeDelete);
    DeleteAllRecords();
    ApplyChanges();
    call(OnAfterDelete);
    ClearApplied();
}

void THCustomCore::Cancel() {
    for (THCustomCore* detail : std::as_const(m_details)) detail->Cancel();
    TDataSet* d = DataSetObject();
    if (!d || !d->Active()) return;
    call(OnBeforeCancel);
    // A record still being edited is given up first, so that CancelChanges meets the data set in
    // browse state.
    if (d->State() == dsEdit || d->State() == dsInsert) CancelRecord();
    CancelChanges();
    call(OnAfterCancel);
}

template <typename Step>
void THCustomCore::transact(const THCoreEvent& before, Step step, const THCoreEvent& after,
                            const THCoreEvent& done) {
    // Stands outside the try, since a start that failed leaves nothing to roll back. The before
    // and after events run inside it, so an exception from either undoes the step as well.
    StartTransaction();
    try {
        call(before);
        step();
        call(after);
        Commit();
    } catch (...) {
        try {
            Rollback();
        } catch (...) {
            // The first failure is the one the caller must hear of.
        }
        throw;
    }
    // Runs after the commit and outside the try: a failure here reaches the caller but no longer
    // rolls anything back.
    call(done);
}

void THCustomCore::TransactSave() {
    transact(
        OnBeforeTransactSave, [this] { Save(); }, OnAfterTransactSave, OnDoneTransactSave);
}

void THCustomCore::TransactDelete() {
    transact(
        OnBeforeTransactDelete, [this] { Delete(); }, OnAfterTransactDelete, OnDoneTransactDelete);
}

void THCustomCore::TransactCancel() {
    call(OnBeforeTransactCancel);
    // The local changes are dropped before the rollback, and an exception from Cancel reaches the
    // caller without the later steps.
    Cancel();
    call(OnAfterTransactCancel);
    Rollback();
    call(OnDoneTransactCancel);
}

TDataSource::TNotifyEvent THCustomCore::OnStateChange() const {
    // These events live on the data source in force, not on the core, so setDataSource does not
    // carry a handler over to another source.
    return DataSource()->OnStateChange;
}
void THCustomCore::setOnStateChange(TDataSource::TNotifyEvent handler) {
    DataSource()->OnStateChange = std::move(handler);
}
TDataSource::TDataChangeEvent THCustomCore::OnDataChange() const {
    return DataSource()->OnDataChange;
}
void THCustomCore::setOnDataChange(TDataSource::TDataChangeEvent handler) {
    DataSource()->OnDataChange = std::move(handler);
}
TDataSource::TNotifyEvent THCustomCore::OnUpdateData() const {
    return DataSource()->OnUpdateData;
}
void THCustomCore::setOnUpdateData(TDataSource::TNotifyEvent handler) {
    DataSource()->OnUpdateData = std::move(handler);
}

// Finds the master's field, and creates it from its definition when the data set knows the column
// but has no field object for it. A name unknown to both gives nullptr, which ResyncLink turns
// into an error.
TField* THCustomCore::masterField(TDataSet* masterSet, const QString& name) {
    if (TField* field = masterSet->FindField(name)) return field;
    const TFieldDef* def = masterSet->FieldDefs().Find(name);
    if (!def) return nullptr;
    TField* field = masterSet->AddField(def->Name, def->DataType, def->Size);
    // The name joins the data set's and the column's: "Q" and "ID" give "QID".
    field->SetName(masterSet->objectName() + def->Name);
    return field;
}
