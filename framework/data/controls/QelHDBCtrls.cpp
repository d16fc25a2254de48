/*
 * Connects data-aware edits and the control grid to a data core: a core link calls back into the
 * control, which then follows a data source, takes query styling, gives its condition, checks its
 * field or carries a value over. Each control owns the binding that wraps the core's data source,
 * and its base class merely points at that binding, so bindings are swapped and freed in a fixed
 * order. Query conditions come from the field and from the settings of the builder object the edit
 * owns. The factory and the condition function are process-wide and can be replaced at run time.
 */
#include "framework/data/controls/QelHDBCtrls.h"

#include "framework/AppExceptions.h"
#include "framework/data/TSQLScript.h"

#include <QVariant>

namespace {

// Built on first call, so an installer that runs during static initialisation still finds a
// constructed object.
dbctrls::ScriptFactory& scriptFactory() {
    static dbctrls::ScriptFactory f;
    return f;
}

dbctrls::ConditionBuilder& conditionBuilder() {
    static dbctrls::ConditionBuilder b;
    return b;
}

}  // namespace

namespace dbctrls {

void setScriptFactory(ScriptFactory factory) {
    scriptFactory() = std::move(factory);
}

// A factory set later affects only controls created afterwards, since each edit asks for its
// builder once, in its constructor.
QObject* makeScript(QObject* owner) {
    if (scriptFactory()) return scriptFactory()(owner);
    auto* script = new TSQLScript(owner);
    script->setObjectName(QStringLiteral("SQLScript"));
    return script;
}

void setConditionBuilder(ConditionBuilder builder) {
    conditionBuilder() = std::move(builder);
}

QString conditionOf(QObject* script, IDBField* field) {
    return conditionBuilder() ? conditionBuilder()(script, field) : QString();
}

// A null script or a missing property reads as 0, which joins with AND and does not ignore the
// field.
int operationOf(const QObject* script) {
    return script ? script->property("Operation").toInt() : 0;
}

}  // namespace dbctrls

TDBEditCoreHandlers::TDBEditCoreHandlers(THDBCustomEdit* edit, bool dateEdit)
    : m_coreLink(edit),
      m_edit(edit),
      m_link(std::make_unique<TStyleIO>(edit)),
      m_script(dbctrls::makeScript(edit)),
      m_dateEdit(dateEdit) {
    m_coreLink.OnDataSourceChange = [this](TDataSource* source) { followDataSource(source); };
    m_coreLink.OnRestyle = [this](TCoreDataLink*) { OnRestyle(THCustomCore::RestylePass()); };
    m_coreLink.OnQueryStyle = [this](TCoreDataLink*) { OnQueryStyle(); };
    m_coreLink.OnValidate = [this](TCoreDataLink*) { OnValidate(); };
    m_coreLink.OnRemain = [this](TCoreDataLink*, int kind) { OnRemain(kind); };
    m_coreLink.OnGetCondition = [this](TCoreDataLink*, TSQLConditions& into) {
        // The field is looked up at each call because a data set makes new field objects when it
        // opens. A builder that is not a TSQLScript adds nothing.
        auto* script = qobject_cast<TSQLScript*>(m_script.get());
        TDataSet* ds = m_binding ? m_binding->DataSet() : nullptr;
        TField* field = ds ? ds->FindField(m_edit->DataField()) : nullptr;
        if (script && field) script->AddCondition(field, into);
    };
}

// The core is cut off first, then the edit drops its source while the binding still exists. The
// edit itself is still whole here, because this object is a member of a class derived from it.
TDBEditCoreHandlers::~TDBEditCoreHandlers() {
    m_coreLink.SetCore(nullptr);
    m_edit->setDataSource(nullptr);
    m_binding.reset();
    m_script.reset();
    m_link.reset();
}

void TDBEditCoreHandlers::followDataSource(TDataSource* source) {
    if (m_binding && m_binding->Source() == source) return;
    auto binding = source ? std::make_unique<TDataSourceBinding>(source) : nullptr;
    // The edit must take the new binding before the assignment below destroys the old one, from
    // which it still has to disconnect.
    m_edit->setDataSource(binding.get());
    m_binding = std::move(binding);
}

// Writing the builder copies its settings into the control's own.
void TDBEditCoreHandlers::setSQLScript(QObject* script) {
    if (!script || script == m_script.get()) return;
    m_script->setProperty("Operation", script->property("Operation"));
    m_script->setProperty("Command", script->property("Command"));
    // A builder without this property yields an invalid value, which must not overwrite the
    // control's own setting.
    const QVariant range = script->property("PrefixAsRange");
    if (range.isValid()) m_script->setProperty("PrefixAsRange", range);
}

void TDBEditCoreHandlers::OnDataSourceChange(IDBSource* source) {
    m_edit->setDataSource(source);
}

void TDBEditCoreHandlers::OnRestyle(quint64 pass) {
    if (TStyleSet* set = m_link->StyleSet()) set->ApplyAllOnce(pass);
}

void TDBEditCoreHandlers::OnQueryStyle() {
    TStyleSet* set = m_link->StyleSet();
    if (!set || dbctrls::operationOf(m_script.get()) == dbctrls::soIgnore) return;
    // A plain edit needs a data field to get the query style; a date edit gets it even with no
    // field connected.
    if (!m_dateEdit) {
        IDBField* f = m_edit->Field();
        if (!f || !f->IsDataField()) return;
    }
    set->InQuery()->ApplyTo(m_edit);
}

QString TDBEditCoreHandlers::OnGetCondition() {
    IDBField* f = m_edit->Field();
    if (!f) return QString();
    return dbctrls::conditionOf(m_script.get(), f);
}

// The comparison of the builder's Command (LIKE as a prefix match, '\', '%' and '_' of the
// typed value escaped so that they match themselves; numbers compare with "=" for LIKE). The
// column is the field's name, which the program gives; the value travels bound.
void TDBEditCoreHandlers::AddQueryCondition(QStringList& lines, QVariantList& values) {
    IDBField* f = m_edit->Field();
    if (!f || !f->IsDataField()) return;
    const int op = dbctrls::operationOf(m_script.get());
    // This reads the field, not the edit, so typed input must already have been written to count.
    const QString text = f->Text();
    if (op == dbctrls::soIgnore || text.isEmpty()) return;
    const QString joiner = op == 1 ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    const int command = m_script ? m_script->property("Command").toInt() : 0;
    const QString column = f->FieldName();
    // With Operation 1, column NAME and text A_1, the line is " OR NAME LIKE ? ESCAPE '\'" and the
    // bound value is A\_1%.
    if (command == scLIKE && !f->IsNumeric()) {
        lines << joiner + column + QStringLiteral(" LIKE ? ESCAPE '\\'");
        values << QVariant(TSQLScript::EscapeLike(text) + QLatin1Char('%'));
        return;
    }
    // A numeric field with LIKE lands here and becomes scEqual, as does any Command outside the
    // known range.
    const TSQLComm c =
        command > scLIKE && command <= scSmallEqual ? TSQLComm(command) : scEqual;
    lines << joiner + column + TSQLScript::CommandText(c) + QLatin1Char('?');
    values << (f->IsNumeric() ? f->Value() : QVariant(text));
}

void TDBEditCoreHandlers::OnValidate() {
    IDBField* f = m_edit->Field();
    if (!f) return;
    if (m_link->ControlType() == ctMustKeyin && f->Text().isEmpty()) {
        // Focus moves before the throw, since nothing after it runs.
        m_edit->setFocus(Qt::OtherFocusReason);
        throw EQelError(f->DisplayName() + QStringLiteral("不可為空白！！"));
    }
    // The null test leaves a field that is already null untouched.
    if (f->Text().isEmpty() && !f->Value().isNull()) f->Clear();
}

void TDBEditCoreHandlers::OnRemain(int kind) {
    IDBField* f = m_edit->Field();
    // The remembered value lives in the style link, so it outlasts the record it was read from.
    if (!m_link->Remain() || !f) return;
    if (kind == 1) m_link->setRemainValue(f->Value());
    if (kind == 2) f->SetValue(m_link->RemainValue());
}

THCoreDBEdit::THCoreDBEdit(QWidget* parent) : THCoreDBEditOf(parent, false) {}

THCoreDBDateEdit::THCoreDBDateEdit(QWidget* parent) : THCoreDBEditOf(parent, true) {}

THCoreDBCtrlGrid::THCoreDBCtrlGrid(QWidget* parent)
    : THDBCustomCtrlGrid(parent), m_link(std::make_unique<TStyleLink>(this)), m_coreLink(this) {
    m_coreLink.OnDataSourceChange = [this](TDataSource* source) {
        if (m_binding && m_binding->Source() == source) return;
        // Same order as in the edits: the grid switches to the new binding before the old one is
        // freed.
        auto binding = source ? std::make_unique<TDataSourceBinding>(source) : nullptr;
        setDataSource(binding.get());
        m_binding = std::move(binding);
    };
}

THCoreDBCtrlGrid::~THCoreDBCtrlGrid() {
    m_coreLink.SetCore(nullptr);
    setDataSource(nullptr);
    m_link.reset();
}
