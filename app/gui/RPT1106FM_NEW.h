// The main window of the entry program: the base form with the four entry pages in its work
// area and six command buttons on its command bar — Clear (F2), Read (F5), Save (F4), Print
// (F3), Help (F1) and Exit (F12). The keys act wherever the focus is in the window, never while
// a modal box is open. Every close records the applicant in the history.
#pragma once

#include "app/core/ApplicantHistory.h"
#include "app/core/ApplicationRecord.h"
#include "app/core/ListEditor.h"
#include "framework/BFROM.h"

#include <QStringList>

#include <array>
#include <memory>

class QScrollArea;
class QToolButton;

namespace rpt {

class EntryPages;
class PrintController;
class TAboutBox1;

enum class Command { Clear, Read, Save, Print, Help, Exit };
inline constexpr int kCommandCount = 6;

class TfmBase1 : public TfmBase {
    Q_OBJECT
public:
    // The history store is the machine's unless one is given (tests give their own file).
    explicit TfmBase1(const QStringList& params = TfmBase::programParameters(),
                      QWidget* parent = nullptr, std::unique_ptr<ApplicantHistory> history = {});
    ~TfmBase1() override;

    ApplicationRecord& record() { return record_; }
    ListEditor& editor() { return editor_; }
    EntryPages* pages() const { return pages_; }
    ApplicantHistory* history() const { return history_.get(); }
    PrintController* printer() const { return printer_; }
    // The instructions window, made when first asked for (Help, tests).
    TAboutBox1* aboutBox();
    QToolButton* commandButton(Command c) const { return buttons_[static_cast<int>(c)]; }
    // The function key of a command.
    static Qt::Key commandKey(Command c);

    // The commands, as their buttons and keys run them.
    void Clear();
    void Read();
    void Save();
    void Print();
    void Help();
    void Exit();

    // The file name Save uses for the name chosen in its dialog: the name as chosen when its
    // upper-case form holds ".MCN" anywhere, else the name with ".MCN" appended.
    static QString saveFileName(const QString& chosen);

    // The window's size when not maximised: the work area with all the pages place, the command
    // bar and the title strip. Smaller windows scroll the work area.
    QSize normalSize() const;
    // The smallest size: the command bar whole on one row, a little of the work area.
    QSize minimumWindowSize() const;
    QScrollArea* workArea() const { return workArea_; }
    // What the preview's PDF save proposes: the application file's name (the one saved or read
    // last; "TWMCN000" for a record never saved) with ".pdf", in the folder last used.
    QString pdfProposal() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The navigator's hot keys first (in read-only mode F12 is its close), then the six
    // function keys of the commands, wherever the focus is.
    bool FormKeyDown(QKeyEvent* event) override;

private:
    void buildWorkArea();
    void fitWindowToWorkArea();
    void buildCommandBar();
    void run(Command c);
    // The gap of the completeness check shown; false when the record is incomplete.
    bool checkComplete();
    void recordApplicantOnClose();

    ApplicationRecord record_;
    ListEditor editor_;
    std::unique_ptr<ApplicantHistory> history_;
    HistoryRecall* recall_ = nullptr;
    QScrollArea* workArea_ = nullptr;
    QMetaObject::Connection followFocus_;
    EntryPages* pages_ = nullptr;
    PrintController* printer_ = nullptr;
    TAboutBox1* about_ = nullptr;
    std::array<QToolButton*, kCommandCount> buttons_{};
    QString applicationFile_;  // the file the record was saved as or read from last
    bool shownOnce_ = false;
    bool closed_ = false;
};

}  // namespace rpt
