#include "app/gui/RPT1106FM_NEW.h"

#include "app/core/ApplicationFile.h"
#include "app/core/CheckMessages.h"
#include "app/core/CompletenessCheck.h"
#include "app/gui/AboutBox.h"
#include "app/gui/EntryPages.h"
#include "app/gui/FileDialogs.h"
#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/QelNav.h"
#include "platform/report/FontMap.h"
#include "reports/PrintController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

namespace rpt {
namespace {

struct CommandDef {
    Command command;
    const char* name;
    const char16_t* caption;
    int width;  // the bar lines the buttons up at their own widths
    Qt::Key key;
    void (TfmBase1::*run)();
};

// Left to right on the command bar.
constexpr CommandDef kCommands[] = {
    {.command = Command::Clear,
     .name = "SpeedButton1",
     .caption = u"清畫面 F2",
     .width = 112,
     .key = Qt::Key_F2,
     .run = &TfmBase1::Clear},
    {.command = Command::Read,
     .name = "SpeedButton2",
     .caption = u"讀取磁碟片 F5",
     .width = 129,
     .key = Qt::Key_F5,
     .run = &TfmBase1::Read},
    {.command = Command::Save,
     .name = "SpeedButton3",
     .caption = u"存入磁碟片 F4",
     .width = 130,
     .key = Qt::Key_F4,
     .run = &TfmBase1::Save},
    {.command = Command::Print,
     .name = "SpeedButton4",
     .caption = u"列印 F3",
     .width = 98,
     .key = Qt::Key_F3,
     .run = &TfmBase1::Print},
    {.command = Command::Help,
     .name = "SpeedButton5",
     .caption = u"說明 F1",
     .width = 95,
     .key = Qt::Key_F1,
     .run = &TfmBase1::Help},
    {.command = Command::Exit,
     .name = "SpeedButton6",
     .caption = u"結束 F12",
     .width = 94,
     .key = Qt::Key_F12,
     .run = &TfmBase1::Exit},
};
constexpr bool inCommandOrder() {
    for (int i = 0; i < kCommandCount; ++i)
        if (static_cast<int>(kCommands[i].command) != i) return false;
    return true;
}
static_assert(inCommandOrder(), "run() finds a command's entry by its value");

constexpr int kCommandHeight = 25;

// The pages: the page control at 8,8 with 777 x 481, and as much room on its right and below.
constexpr QSize kWorkAreaSize(8 + 777 + 8, 8 + 481 + 8);
// The least height of the work area in the smallest window.
constexpr int kLeastWorkAreaHeight = 160;

constexpr char16_t kSaveExt[] = u".MCN";
// The name the dialogs propose for a record never saved.
constexpr char16_t kProposedName[] = u"TWMCN000";

void showFileResult(const FileResult& r) {
    if (r.outcome == FileOutcome::ConversionError || r.outcome == FileOutcome::IoError)
        throw EQelError(r.message);  // the standard error box; the command ends here
    if (r.kind == MessageKind::Error)
        ErrorMsg(r.message);
    else
        InfoMsg(r.message);
}

}  // namespace

TfmBase1::TfmBase1(const QStringList& params, QWidget* parent,
                   std::unique_ptr<ApplicantHistory> history)
    : TfmBase(params, parent), editor_(record_), history_(std::move(history)) {
    setObjectName(QStringLiteral("fmBase1"));
    report::installFontSubstitutes();  // 細明體 and the other Windows faces
    if (!history_) history_ = std::make_unique<ApplicantHistory>();

    buildWorkArea();
    buildCommandBar();
    AdoptControls();
    fitWindowToWorkArea();

    // The history recall hangs on every change of the business number.
    recall_ = new HistoryRecall(record_, *history_, this);
    recall_->setErrorHandler(
        [this](const QString& message) { HandleException(this, EQelError(message)); });
    if (!history_->notice().isEmpty()) ShowMsg(history_->notice());

    printer_ = new PrintController(this);
    printer_->showError = [](const QString& message) { ErrorMsg(message); };
    printer_->askPdfPath = [this](QWidget* owner) {
        return FileDialog::pdf().execute(owner, pdfProposal());
    };
}

TAboutBox1* TfmBase1::aboutBox() {
    if (!about_) about_ = new TAboutBox1(this);
    return about_;
}

TfmBase1::~TfmBase1() {
    // The pages and their grids read the record and the list editor, which are members and die
    // before the base class deletes its child widgets: take the pages down first.
    disconnect(followFocus_);
    delete pages_;
    pages_ = nullptr;
}

void TfmBase1::buildWorkArea() {
    // The pages keep their size; a window smaller than its normal size scrolls them.
    workArea_ = new QScrollArea(panMain);
    workArea_->setObjectName(QStringLiteral("WorkArea"));
    workArea_->setFrameShape(QFrame::NoFrame);
    workArea_->setFocusPolicy(Qt::NoFocus);
    workArea_->setWidgetResizable(false);
    workArea_->viewport()->setAutoFillBackground(false);
    pages_ = new EntryPages(record_, editor_);
    pages_->resize(kWorkAreaSize);
    workArea_->setWidget(pages_);
    panMain->alignLayout()->addWidget(workArea_, alClient);
    // A field that gets the focus (by a check's message, a list action or the keyboard) is
    // scrolled into view.
    followFocus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && pages_ && pages_->isAncestorOf(now)) workArea_->ensureWidgetVisible(now, 8, 8);
    });
}

QSize TfmBase1::normalSize() const {
    const QMargins m = panMain->contentsMargins();
    const QSize bar = NAV->OneRowSize();
    return QSize(std::max(kWorkAreaSize.width() + m.left() + m.right(), bar.width()),
                 bar.height() + panTitle->height() + kWorkAreaSize.height() + m.top() + m.bottom());
}

QSize TfmBase1::minimumWindowSize() const {
    // The command bar stays whole on one row; the work area keeps room for its scroll bars and
    // a few fields.
    const QMargins m = panMain->contentsMargins();
    const QSize bar = NAV->OneRowSize();
    QSize least(bar.width(),
                bar.height() + panTitle->height() + kLeastWorkAreaHeight + m.top() + m.bottom());
    // A read-only bar with its six extra buttons is wider than some screens.
    if (const QScreen* s = screen()) least = least.boundedTo(s->availableGeometry().size());
    return least;
}

void TfmBase1::fitWindowToWorkArea() {
    // The size the window has when not maximised (the restore button of the title bar, or no
    // window manager at all): everything the pages place, with the command bar and title strip.
    setMinimumSize(minimumWindowSize());
    resize(normalSize());
}

void TfmBase1::buildCommandBar() {
    // The bar shows none of its own buttons (but in read-only mode, where the creation step
    // has given it six); it lines up the window's six after them.
    if (!readOnlyMode()) NAV->setVisibleButtons(0);
    NAV->setButtonHeight(kCommandHeight);
    NAV->setAutoSize(true);
    for (const CommandDef& def : kCommands) {
        auto* b = new QToolButton(NAV);
        b->setObjectName(QLatin1String(def.name));
        b->setText(QString::fromUtf16(def.caption));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->resize(def.width, kCommandHeight);
        const Command c = def.command;
        connect(b, &QToolButton::clicked, this, [this, c] { run(c); });
        buttons_[static_cast<int>(c)] = b;
    }
    NAV->Arrange();
}

Qt::Key TfmBase1::commandKey(Command c) {
    for (const CommandDef& def : kCommands)
        if (def.command == c) return def.key;
    return Qt::Key_unknown;
}

bool TfmBase1::FormKeyDown(QKeyEvent* event) {
    if (TfmBase::FormKeyDown(event)) return true;
    // A modal box or the instructions window has the keys to itself.
    if (QApplication::activeModalWidget()) return false;
    // The list buttons' keys and the page keys.
    if (pages_->listKey(event) || pages_->pageKey(event)) return true;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    for (const CommandDef& def : kCommands) {
        if (event->key() == def.key) {
            run(def.command);
            return true;
        }
    }
    return false;
}

void TfmBase1::run(Command c) {
    // An error of a command ends it with the standard error box; the program goes on.
    guarded(this, [this, c] { (this->*kCommands[static_cast<int>(c)].run)(); });
}

QString TfmBase1::saveFileName(const QString& chosen) {
    if (chosen.toUpper().contains(QString::fromUtf16(kSaveExt))) return chosen;
    return chosen + QString::fromUtf16(kSaveExt);
}

bool TfmBase1::checkComplete() {
    if (const std::optional<Gap> gap = CheckComplete(record_)) {
        pages_->presentGap(*gap);
        return false;
    }
    return true;
}

QString TfmBase1::pdfProposal() const {
    const QString base = applicationFile_.isEmpty()
                             ? QString::fromUtf16(kProposedName)
                             : QFileInfo(applicationFile_).completeBaseName();
    return QDir(FileDialog::lastFolder()).filePath(base + QStringLiteral(".pdf"));
}

void TfmBase1::Clear() {
    applicationFile_.clear();  // a new record from here on
    record_.ClearRecord();
    editor_.clearAllEntryFields();
}

void TfmBase1::Read() {
    const QString name = FileDialog::open().execute(this);
    if (name.isEmpty()) return;
    FileResult result;
    {
        // The offer of the applicant as a factory (the focus may leave the applicant page
        // while the file is read) comes after the read, before its message.
        EntryPages::CommandScope scope(pages_);
        {
            // The file's applicant stands: the history fills only what the file leaves empty.
            HistoryRecall::ReadScope held(recall_);
            result = ReadApplicationFile(record_, name);
        }
        if (result.recordReplaced) {
            editor_.clearAllEntryFields();
            applicationFile_ = name;
            if (recall_->recallAfterRead().differs) ShowMsg(QString::fromUtf16(msg::kHistoryDiffers));
        }
        if (result.showKindPage) pages_->showPage(Page::Kind);
    }
    showFileResult(result);
}

void TfmBase1::Save() {
    EntryPages::CommandScope scope(pages_);
    if (!checkComplete()) return;
    const QString chosen = FileDialog::save().execute(this);
    if (chosen.isEmpty()) return;
    const QString name = saveFileName(chosen);
    const HistoryResult h = history_->RecordApplicant(record_);
    if (!h.ok) {
        // Why the write failed goes to the message panel beside the error box.
        if (!h.cause.isEmpty()) ShowMsg(h.cause);
        throw EQelError(h.message);
    }
    const FileResult written = WriteApplicationFile(record_, name);
    if (written.outcome == FileOutcome::IoError && !written.detail.isEmpty())
        ShowMsg(written.detail);
    if (written.ok()) applicationFile_ = name;
    showFileResult(written);
}

void TfmBase1::Print() {
    if (printer_->isPreviewOpen()) {
        printer_->raisePreview();
        return;
    }
    {
        EntryPages::CommandScope scope(pages_);
        if (!checkComplete()) return;
    }
    const QString file = applicationFile_.isEmpty() ? QString::fromUtf16(kProposedName) + QString::fromUtf16(kSaveExt)
                                                    : QFileInfo(applicationFile_).fileName();
    printer_->documentTitle = printoutTitle() + QStringLiteral(" - ") + file;
    if (!printer_->print(record_, this)) return;
    // What the form could not hold whole is said, the record keeps it all.
    const QString cut = cutNotice(printer_->printout().cutValues());
    if (!cut.isEmpty()) ShowMsg(cut);
    printer_->waitWhilePreviewOpen();
}

void TfmBase1::Help() {
    aboutBox()->exec();
}

void TfmBase1::Exit() {
    close();
}

void TfmBase1::showEvent(QShowEvent* event) {
    TfmBase::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    pages_->chooseNewApplication();
}

void TfmBase1::recordApplicantOnClose() {
    // Whatever the page holds, saved or not; a failure is reported and the close goes on.
    const HistoryResult h = history_->RecordApplicant(record_);
    if (!h.ok && !h.cause.isEmpty()) ShowMsg(h.cause);
    if (!h.ok) HandleException(this, EQelError(h.message));
}

void TfmBase1::closeEvent(QCloseEvent* event) {
    TfmBase::closeEvent(event);
    if (!event->isAccepted() || closed_) return;
    closed_ = true;
    if (printer_->isPreviewOpen()) printer_->closePreview();
    recordApplicantOnClose();
}

}  // namespace rpt
