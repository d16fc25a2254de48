// The work area of the main window: the page control with the four entry pages, built from the
// page tables, bound to the Application record (each field in its edit, each list in its grid)
// and to the list editor (the entry fields under the lists, the list buttons). It presents the
// outcomes of the list actions and of the completeness check: message, page, tab and focus.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "app/core/CompletenessCheck.h"
#include "app/core/ListEditor.h"
#include "app/gui/PageTables.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QKeyEvent;
class THCustomMaskEdit;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace rpt {

class ListGrid;

class EntryPages : public QWidget {
    Q_OBJECT
public:
    EntryPages(ApplicationRecord& record, ListEditor& editor, QWidget* parent = nullptr);
    ~EntryPages() override;

    ApplicationRecord& record() { return record_; }
    ListEditor& editor() { return editor_; }

    // A control of the pages by its name ("Edit4", "AdvSG2", "SpeedButton11", "GroupBox6" …).
    QWidget* control(const char* name) const;
    // The edit of a record field, found through the field table.
    QLineEdit* fieldEdit(Field f) const;
    QLineEdit* edit(const char* name) const;
    ListGrid* grid(ListId l) const;
    QTabWidget* pageControl1() const { return page1_; }
    QTabWidget* pageControl2() const { return page2_; }

    Page currentPage() const;
    ProductTab currentTab() const;
    void showPage(Page p);
    void showTab(ProductTab t);
    // Focuses a control by name when it can take the focus.
    void focusControl(const char* name);
    void focusControl(QWidget* w);

    // The check's gap as the window shows it: message, then page and focus (for the kind gap
    // the page first).
    void presentGap(const Gap& gap);
    // One list button's action on the list of the page shown.
    void runListAction(ListAction action);
    // A list action's key: runs the action of the page shown when that page has the button
    // and it is enabled; false when the key is not one of theirs.
    bool listKey(const QKeyEvent* event);
    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp: the page control holding the focus
    // shows its next or previous page, and the focus goes to that page's first field, so
    // that what is typed next lands there.
    bool pageKey(const QKeyEvent* event);
    // The first field of a page in the tab order (an edit when the page has one).
    QWidget* firstField(QWidget* page) const;
    // The window is shown: the new application is chosen as a click on its button does.
    void chooseNewApplication();

    // While a command runs, the offer of the applicant as a factory waits for the end of the
    // command's scope, so that it never comes in the middle of a file read.
    class CommandScope {
    public:
        explicit CommandScope(EntryPages* pages) : pages_(pages) { ++pages_->commandDepth_; }
        ~CommandScope() { pages_->endCommand(); }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        EntryPages* pages_;
    };

private:
    void buildPages();
    // The controls of one page (a page of either page control), built when the page is first
    // shown or one of its controls is first asked for: most of the window's start is building
    // and measuring controls no one sees yet. Every way to a control by name or field builds
    // its page first, so the rest of the window sees every control from creation on.
    void ensurePage(const QByteArray& page) const;
    void buildControls(const QByteArray& page);
    // The steps of building a page: a step for each table, each making the table's controls
    // that stand on the page (those to show when the page is built late go into made), then
    // the tab order over all that is built, and for a page built after the window's creation
    // what the creation gave the others.
    bool onPage(const char* parent, const QByteArray& page) const;
    void buildGroups(const QByteArray& page, QList<QWidget*>& made);
    void buildLabels(const QByteArray& page);
    void buildEdits(const QByteArray& page);
    THCustomMaskEdit* makeEdit(const EditDef& def) const;
    // An edit's limits, case, colour and hint from its field's table, and its value bound.
    void bindEdit(const EditDef& def, THCustomMaskEdit* e);
    void buildRadios(const QByteArray& page, QList<QWidget*>& made);
    void buildGrids(const QByteArray& page, QList<QWidget*>& made);
    void buildListButtons(const QByteArray& page, QList<QWidget*>& made);
    void orderTabs();
    void finishLateBuild(const QByteArray& page, const QList<QWidget*>& made);
    void pageShown();
    void applyKindState();
    void bindRecord();
    QWidget* parentFor(const char* name) const;
    // The group box of a class's kind buttons (on the kind page, built with the window).
    QWidget* classGroup(KindClass c) const;
    void onRadioClicked(const RadioDef& def);
    void onKindChanged();
    void newClassChosen();
    void changeClassChosen();
    void changeKindChosen(int code);
    void showFieldEdit(Field f);
    void showEntryEdits(ListId l);
    void onFocusChanged(QWidget* old, QWidget* now);
    // The focus has come to a control of this window (from outside it: a box or another
    // window); leaving the applicant page offers the applicant as a factory.
    void focusArrived(QWidget* now, bool fromOutside);
    void offerApplicantAsFactory();
    void presentListOutcome(ListId l, const ListOutcome& o);
    void cellClicked(ListId l, int row);
    void endCommand();

    ApplicationRecord& record_;
    ListEditor& editor_;
    QTabWidget* page1_ = nullptr;
    QTabWidget* page2_ = nullptr;
    QHash<QByteArray, QWidget*> controls_;
    // The page each control of the tables stands on, and the pages built so far.
    QHash<QByteArray, QByteArray> pageOf_;
    QList<QByteArray> builtPages_;
    std::array<QByteArray, kFieldCount> fieldPage_{};
    std::array<QByteArray, kListCount> entryPage_{};
    std::array<QByteArray, kListCount> gridPage_{};
    bool building_ = true;  // the constructor runs: only the first page is built
    // The kind's effects on controls of other pages, applied also when those are built.
    std::optional<bool> listReasonShown_;
    std::optional<bool> certNoRequired_;
    std::array<QLineEdit*, kFieldCount> fieldEdits_{};
    std::array<QList<QLineEdit*>, kListCount> entryEdits_{};
    std::array<ListGrid*, kListCount> grids_{};
    std::array<QWidget*, kFieldCount> fieldLabels_{};  // a record field's label
    std::array<QWidget*, 3> classGroups_{};            // by KindClass: New, Change
    QList<QPair<const RadioDef*, QRadioButton*>> radios_;

    // The kind state last shown, to react to changes of the record as to button clicks.
    KindClass shownClass_ = KindClass::None;
    int shownChangeKind_ = 0;
    bool syncing_ = false;
    int commandDepth_ = 0;
    bool offerPending_ = false;
    // The control of this window that had the focus last, followed through message boxes and
    // other windows.
    QPointer<QWidget> lastFocus_;
};

}  // namespace rpt
