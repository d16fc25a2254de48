// The framework's data-aware controls as windows place them. The THCore level adds the style
// link (a TStyleIO, which also carries a value into the next new record), the query-condition
// builder "SQLScript" the control owns, and the handlers a data core calls through the
// control's core link: the data source to follow, query styling and restyling, the control's
// query condition, the check before a post (a must-key-in field left empty stops the save
// with "不可為空白！！" and the focus on the control; an empty text is stored as null), and the
// carried value (kind 1 remembers the field after a save, kind 2 puts it into a new record).
#pragma once

#include "framework/QelStyleSet.h"
#include "framework/data/QelCore.h"
#include "framework/data/controls/DataSourceBinding.h"
#include "framework/data/controls/QelDBCtrls.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

// The query-condition builder a control owns, as the controls reach it: by its published
// "Operation" (0 soAND, 1 soOR, 2 soIgnore) and through the builder function the data side
// installs (the condition of the field's value, every value bound, never text).
namespace dbctrls {
constexpr int soIgnore = 2;
// Makes the builder object a control owns (a plain object with "Operation" and "Command" until
// the data side installs its own).
using ScriptFactory = std::function<QObject*(QObject* owner)>;
void setScriptFactory(ScriptFactory factory);
QObject* makeScript(QObject* owner);
// The condition text a builder gives for a field; empty without an installed builder.
using ConditionBuilder = std::function<QString(QObject* script, IDBField* field)>;
void setConditionBuilder(ConditionBuilder builder);
QString conditionOf(QObject* script, IDBField* field);
int operationOf(const QObject* script);
}  // namespace dbctrls

// What a data core calls on the controls linked to it.
class IDBCoreLink {
public:
    virtual ~IDBCoreLink() = default;
    virtual void OnRestyle() = 0;
    virtual void OnQueryStyle() = 0;
    virtual void OnValidate() = 0;
    virtual void OnRemain(int kind) = 0;
    // The control's query condition for the typed query value, in bound form: one line that
    // begins with its joiner (" AND ", " OR ") and holds a '?' for each value appended to
    // values. Nothing without a value, without a field or with soIgnore.
    virtual void AddQueryCondition(QStringList& lines, QVariantList& values) = 0;
};

// The core handlers shared by the data-aware edit and date edit.
class TDBEditCoreHandlers {
public:
    TDBEditCoreHandlers(THDBCustomEdit* edit, bool dateEdit);
    ~TDBEditCoreHandlers();
    TStyleIO* StyleLink() const { return m_link.get(); }
    QObject* SQLScript() const { return m_script.get(); }
    void setSQLScript(QObject* script);

    void OnDataSourceChange(IDBSource* source);
    // The set restores every control of it; once for the pass given (0: no pass, every time).
    void OnRestyle(quint64 pass = 0);
    void OnQueryStyle();
    QString OnGetCondition();
    void OnValidate();
    void OnRemain(int kind);
    void AddQueryCondition(QStringList& lines, QVariantList& values);

    // The data core the control is linked to: it follows the core's data source, and the core
    // runs the handlers above through the link (the condition from the control's TSQLScript,
    // with the value bound).
    THCustomCore* Core() const { return m_coreLink.Core(); }
    void setCore(THCustomCore* core) { m_coreLink.SetCore(core); }

private:
    void followDataSource(TDataSource* source);

    TCoreDataLink m_coreLink;
    std::unique_ptr<TDataSourceBinding> m_binding;
    THDBCustomEdit* m_edit;
    std::unique_ptr<TStyleIO> m_link;
    std::unique_ptr<QObject> m_script;
    bool m_dateEdit;
};

// The core level over an edit kind (the plain or the date edit): the style link, the builder
// and the core handlers, all run by the one TDBEditCoreHandlers. The Qt classes below add only
// their published properties.
template <typename Edit>
class THCoreDBEditOf : public Edit, public IDBCoreLink {
public:
    THCoreDBEditOf(QWidget* parent, bool dateEdit) : Edit(parent), m_core(this, dateEdit) {}
    TStyleLink* StyleLink() const { return m_core.StyleLink(); }
    TStyleIO* StyleIO() const { return m_core.StyleLink(); }
    void setStyleLink(TStyleLink* link) { m_core.StyleLink()->Assign(link); }
    QObject* SQLScript() const { return m_core.SQLScript(); }
    void setSQLScript(QObject* script) { m_core.setSQLScript(script); }

    void OnDataSourceChange(IDBSource* source) { m_core.OnDataSourceChange(source); }
    THCustomCore* Core() const { return m_core.Core(); }
    void setCore(THCustomCore* core) { m_core.setCore(core); }
    void OnRestyle() override { m_core.OnRestyle(); }
    void OnQueryStyle() override { m_core.OnQueryStyle(); }
    QString OnGetCondition() { return m_core.OnGetCondition(); }
    void OnValidate() override { m_core.OnValidate(); }
    void OnRemain(int kind) override { m_core.OnRemain(kind); }
    void AddQueryCondition(QStringList& lines, QVariantList& values) override {
        m_core.AddQueryCondition(lines, values);
    }

private:
    TDBEditCoreHandlers m_core;
};

class THCoreDBEdit : public THCoreDBEditOf<THDBCustomEdit> {
    Q_OBJECT
    Q_PROPERTY(TStyleLink* StyleLink READ StyleLink WRITE setStyleLink)
    Q_PROPERTY(QObject* SQLScript READ SQLScript WRITE setSQLScript)
public:
    explicit THCoreDBEdit(QWidget* parent = nullptr);
};

class THDBEdit : public THCoreDBEdit {
    Q_OBJECT
public:
    using THCoreDBEdit::THCoreDBEdit;
};

class THCoreDBDateEdit : public THCoreDBEditOf<THDBDateEdit> {
    Q_OBJECT
    Q_PROPERTY(TStyleLink* StyleLink READ StyleLink WRITE setStyleLink)
    Q_PROPERTY(QObject* SQLScript READ SQLScript WRITE setSQLScript)
public:
    explicit THCoreDBDateEdit(QWidget* parent = nullptr);
};

class THCoreDBCtrlGrid : public THDBCustomCtrlGrid {
    Q_OBJECT
    Q_PROPERTY(TStyleLink* StyleLink READ StyleLink WRITE setStyleLink)
public:
    explicit THCoreDBCtrlGrid(QWidget* parent = nullptr);
    ~THCoreDBCtrlGrid() override;
    TStyleLink* StyleLink() const { return m_link.get(); }
    void setStyleLink(TStyleLink* link) { m_link->Assign(link); }
    void OnDataSourceChange(IDBSource* source) { setDataSource(source); }
    // The core whose data source the grid follows.
    THCustomCore* Core() const { return m_coreLink.Core(); }
    void setCore(THCustomCore* core) { m_coreLink.SetCore(core); }

private:
    std::unique_ptr<TStyleLink> m_link;
    TCoreDataLink m_coreLink;
    std::unique_ptr<TDataSourceBinding> m_binding;
};

class THDBCtrlGrid : public THCoreDBCtrlGrid {
    Q_OBJECT
public:
    using THCoreDBCtrlGrid::THCoreDBCtrlGrid;
};
