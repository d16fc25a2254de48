/*
 * Drives real base windows through their life: construction from the program's parameters,
 * creation of the window handle, first activation, messages from outside, and closing. The number
 * and content of the parameters decide much of what is checked, such as the caption, read-only
 * mode, the log entries and whether the window takes messages, so the helpers build parameter
 * lists with the program's path at index 0. The log, the exception handler, the application title
 * and the message list are shared by the whole process; init() and cleanup() reset them between
 * tests. Names visible to other processes carry the process id, which lets several runs go on side
 * by side.
 */
#include "framework/ActionLog.h"
#include "framework/AppExceptions.h"
#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/QelHCtrls.h"
#include "framework/QelStyleSet.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/ServerList.h"
#include "framework/data/SimpleObjectBroker.h"
#include "platform/os/ExeInfo.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/SystemDir.h"
#include "platform/os/WindowMessage.h"
#include "platform/text/Cp950.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Stands for the data side's control grid, which WM_SETAP 4 repaints.
class TDBCtrlGrid : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    // Draws nothing and only counts, so a test can tell whether a repaint happened by comparing
    // two counts.
    void paintEvent(QPaintEvent*) override { ++paints; }
};

namespace {

// The path in front makes parameter n sit at index n of the list.
QStringList params(const QStringList& rest) {
    return QStringList{QStringLiteral("/opt/rpt/rpt1106")} + rest;
}

// The sixth parameter becomes the window's class name, the one that WM_SETAP is posted to.
QStringList six(const QString& className) {
    return params({QStringLiteral("TEST"), QStringLiteral("pw"), QStringLiteral("王小明"),
                   QStringLiteral("4"), QStringLiteral("5"), className});
}

// The process id keeps a message posted by one test run from reaching a window of another.
QString uniqueClass(const char* what) {
    return QStringLiteral("RPT%1_%2").arg(QLatin1String(what)).arg(::getpid());
}

// The empty part after the final LF is dropped, so the size is the number of lines. The lines keep
// their '\r', which the comparisons have to allow for.
QList<QByteArray> logLines() {
    QFile f(actionlog::path());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Opened without O_CREAT, so asking whether the block exists does not make it.
bool shmExists(const QString& name) {
    const int fd = ::shm_open(TSharedMemory::systemName(name).toUtf8().constData(), O_RDONLY, 0);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// Records the keys that actually arrive; a key the form takes for itself does not show up here.
class KeyEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        keys << e->key();
        QLineEdit::keyPressEvent(e);
    }
};

// A descendant as the main window builds one: its controls, then AdoptControls().
class TfmTest : public TfmBase {
    Q_OBJECT
public:
    // AdoptControls() has to come last, after the controls exist. The edit and the label get the
    // same control type so that readOnly() can show that only the edit is changed.
    explicit TfmTest(const QStringList& p) : TfmBase(p) {
        edit = new THMaskEdit(panMain);
        edit->StyleLink()->setControlType(ctMustKeyin);
        label = new THLabel(panMain);
        label->StyleLink()->setControlType(ctMustKeyin);
        plain = new KeyEdit(panMain);
        plain->move(0, 40);
        grid = new TDBCtrlGrid(panMain);
        grid->setGeometry(0, 80, 50, 50);
        AdoptControls();
    }
    THMaskEdit* edit;
    THLabel* label;
    KeyEdit* plain;
    TDBCtrlGrid* grid;
    // Lets a test run its own code, or throw, inside the first activation.
    std::function<void()> onFirstActivate;
    bool refuseClose = false;

protected:
    void FirstActivate() override {
        if (onFirstActivate) onFirstActivate();
    }
    void FormCloseQuery(bool& canClose) override { canClose = !refuseClose; }
};

}  // namespace

class TestBaseForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void frame();
    void caption_data();
    void caption();
    void readOnly_data();
    void readOnly();
    void defaultStyles();
    void showMsg();
    void refusedCharacterReachesMessagePanel();
    void keyRouting_data();
    void keyRouting();
    void logAtHandleCreation_data();
    void logAtHandleCreation();
    void sharedMemoryLivesWithWindows();
    void creationStepFailureShownWindowStillMade();
    void firstActivationErrorHandled();
    void errorEscapingEventLoggedAndShown();
    void setAp_data();
    void setAp();
    void setApTerminateClosesMainWindow();
    void serverListOfTheFirstWindow_data();
    void serverListOfTheFirstWindow();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The name is set before any form is made, because the forms create or open the block under it.
void TestBaseForm::initTestCase() {
    TfmBase::setSharedMemoryName(QStringLiteral("Tavilo Test Shared Mem %1").arg(::getpid()));
}

void TestBaseForm::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    actionlog::setFolder(dir_->path());
    MessageService::setScripted(true);
    MessageService::setApplicationTitle(QStringLiteral("RPT1106"));
    MessageService::takeShown();
}

// Windows made with six parameters install an exception handler for the whole process. Without
// removing it here, the five-parameter row of logAtHandleCreation() could find one left over.
void TestBaseForm::cleanup() {
    SetOnException({});
    actionlog::setFolder(QString());
    dir_.reset();
}

void TestBaseForm::frame() {
    TfmBase form(params({}));
    form.resize(800, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The size is set again once the window is up, since the expected rectangles all assume 800 by
    // 600.
    form.resize(800, 600);
    QTRY_COMPARE(form.NAV->height(), 51);  // ten buttons of 112 in two rows at this width
    QCOMPARE(form.NAV->geometry(), QRect(0, 0, 800, 51));
    QCOMPARE(form.panTitle->geometry(), QRect(0, 51, 800, 22));
    QCOMPARE(form.panProgID->geometry(), QRect(0, 0, 129, 22));
    QCOMPARE(form.ZorvSplitter1->geometry(), QRect(129, 0, 3, 22));
    QCOMPARE(form.panDBMode->geometry(), QRect(800 - 76, 0, 76, 22));
    // The message panel gets what is left between the splitter, which ends at 129 + 3 = 132, and
    // the mode panel of 76: 800 - 76 - 132 = 592 wide.
    QCOMPARE(form.panMsg->geometry(), QRect(132, 0, 800 - 76 - 132, 22));
    // The navigator's 51 and the title panel's 22 put the main panel at 73.
    QCOMPARE(form.panMain->geometry(), QRect(0, 73, 800, 600 - 73));
    QCOMPARE(form.panDBMode->Caption(), QStringLiteral("瀏覽"));
    QCOMPARE(form.panMsg->Font()->Name(), QStringLiteral("新細明體"));
    QCOMPARE(form.panMsg->Font()->Height(), -19);
    QCOMPARE(form.panMsg->Font()->Color(), vcl::clMaroon);
    QCOMPARE(form.panProgID->Font()->Color(), vcl::clBlue);
    QCOMPARE(form.NAV->HotKey()->Key(tbbFirst), TShortCut(scShift | vk::F7));
    QVERIFY(form.TimerBeDisConn->isActive());
    // Ten minutes, in milliseconds.
    QCOMPARE(form.TimerBeDisConn->interval(), 600000);
    // The user drags the splitter: the message panel gives way.
    QTest::mousePress(form.ZorvSplitter1, Qt::LeftButton, {}, QPoint(1, 5));
    // The move is built by hand so that it carries the left button as held. It goes from x = 1 to
    // x = 41, so the left panel grows by 40 from 129 to 169 and the message panel starts at 172
    // instead of 132.
    QMouseEvent move(QEvent::MouseMove, QPointF(41, 5),
                     form.ZorvSplitter1->mapToGlobal(QPointF(41, 5)), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(form.ZorvSplitter1, &move);
    QTest::mouseRelease(form.ZorvSplitter1, Qt::LeftButton, {}, QPoint(41, 5));
    QTRY_COMPARE(form.panMsg->x(), 172);
    QCOMPARE(form.panProgID->width(), 169);
}

// The caption is made of parameters 6, 7 and 3 and the program's date; a missing one leaves its
// place empty. The application title comes from parameter 7 and stays as init() set it when there
// is none.
void TestBaseForm::caption_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    const QString date = exeinfo::GetExeDate();
    // An empty date would let the expected captions match without showing that a date is there.
    QVERIFY(!date.isEmpty());
    QTest::newRow("none") << params({}) << QStringLiteral("       作業人員： 程式日期版本：") + date
                          << QStringLiteral("RPT1106");
    QTest::newRow("five") << params({QStringLiteral("TEST"), QStringLiteral("pw"),
                                     QStringLiteral("王小明"), QStringLiteral("4"),
                                     QStringLiteral("5")})
                          << QStringLiteral("       作業人員：王小明 程式日期版本：") + date
                          << QStringLiteral("RPT1106");
    // The ninth parameter must not appear in the caption or the title.
    QTest::newRow("eight") << params({QStringLiteral("TEST"), QStringLiteral("pw"),
                                      QStringLiteral("王小明"), QStringLiteral("4"),
                                      QStringLiteral("5"), QStringLiteral("RPT1106"),
                                      QStringLiteral("商品型式認可"), QStringLiteral("W"),
                                      QStringLiteral("past the eighth")})
                           << QStringLiteral(
                                  "RPT1106 商品型式認可      作業人員：王小明 "
                                  "程式日期版本：") +
                                  date
                           << QStringLiteral("商品型式認可");
}

void TestBaseForm::caption() {
    QFETCH(QStringList, parameters);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    TfmBase form(parameters);
    QVERIFY(form.FormCreated());
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(TfmBase::applicationTitle(), title);
    // QStringList::value() gives an empty string past the end, so the short lists expect an empty
    // parameter and no failure.
    QCOMPARE(form.Param3(), parameters.value(3));
    QCOMPARE(form.Param8(), parameters.value(8));
    // A later window leaves the title alone.
    MessageService::setApplicationTitle(QStringLiteral("RPT1106"));
    TfmBase second(parameters);
    QCOMPARE(TfmBase::applicationTitle(), QStringLiteral("RPT1106"));
    QCOMPARE(second.windowTitle(), caption);
    // The window made first stays the main one after a second is made.
    QCOMPARE(TfmBase::mainForm(), &form);
}

// Only a capital R as the last character of parameter 8 switches read-only mode on.
void TestBaseForm::readOnly_data() {
    QTest::addColumn<QString>("param8");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("R") << QStringLiteral("R") << true;
    QTest::newRow("ends in R") << QStringLiteral("QUERYR") << true;
    QTest::newRow("lower-case r") << QStringLiteral("r") << false;
    QTest::newRow("R not at the end") << QStringLiteral("RW") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestBaseForm::readOnly() {
    QFETCH(QString, param8);
    QFETCH(bool, readOnly);
    QStringList p = params(
        {QString(), QString(), QString(), QString(), QString(), QString(), QString(), param8});
    TfmTest form(p);
    QCOMPARE(form.readOnlyMode(), readOnly);
    // Read-only mode takes away the add, modify, delete and OK buttons; the query, move, cancel
    // and close buttons stay.
    const TVisibleButtons base = nbButton(tbbAdd) | nbButton(tbbModify) | nbButton(tbbDelete) |
                                 nbButton(tbbOK) | nbButton(tbbEnterQuery) |
                                 nbButton(tbbExecQuery) | nbButton(tbbPrior) | nbButton(tbbNext) |
                                 nbButton(tbbCancel) | nbButton(tbbClose);
    const TVisibleButtons query = nbButton(tbbEnterQuery) | nbButton(tbbExecQuery) |
                                  nbButton(tbbPrior) | nbButton(tbbNext) | nbButton(tbbCancel) |
                                  nbButton(tbbClose);
    QCOMPARE(form.NAV->VisibleButtons(), readOnly ? query : base);
    // The edit turns from a required field into a display field, as nothing may be typed into it.
    QCOMPARE(form.edit->StyleLink()->ControlType(), readOnly ? ctDisplay : ctMustKeyin);
    QCOMPARE(form.label->StyleLink()->ControlType(), ctMustKeyin);  // labels keep theirs
}

void TestBaseForm::defaultStyles() {
    TfmTest form(params({}));
    TStyleSet* set = form.styleSet();
    QVERIFY(set);
    // The controls made by the descendant are linked to the form's own style set, although they
    // were created without naming one.
    QCOMPARE(form.edit->StyleLink()->StyleSet(), set);
    QCOMPARE(form.label->StyleLink()->StyleSet(), set);
    QCOMPARE(set->Display()->Color(), vcl::clInfoBk);
    QCOMPARE(set->InQuery()->Color(), vcl::clYellow);
    QCOMPARE(set->MustKeyin()->Color(), vcl::clAqua);
    QCOMPARE(set->Code()->Color(), vcl::clLime);
    QCOMPARE(set->None()->Color(), vcl::clWindow);
    QCOMPARE(set->Ignore()->Color(), vcl::clBtnFace);
    for (TStyleCont* s : {set->Display(), set->MustKeyin(), set->None(), set->InQuery(),
                          set->Code(), set->Ignore()}) {
        QCOMPARE(s->Font()->Name(), QStringLiteral("細明體"));
        QCOMPARE(s->Font()->Size(), 14);
    }
    QCOMPARE(form.edit->Color(), vcl::clAqua);  // the required field shows light blue
}

void TestBaseForm::showMsg() {
    TfmBase form(params({}));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Lets the paints caused by showing the window finish, so that the count taken next is stable.
    QTest::qWait(20);
    const int before = form.panMsg->paintCount();
    form.ShowMsg(QStringLiteral("資料儲存中"));
    QCOMPARE(form.panMsg->Caption(), QStringLiteral("資料儲存中"));
    // No events are processed between ShowMsg() and this check, so the panel must have painted
    // inside the call. That matters to a caller that then keeps the event loop waiting.
    QCOMPARE(form.panMsg->paintCount(), before + 1);  // painted at once, not later
    form.ShowMsg(QStringLiteral("資料儲存中"));
    // The same text again costs no second paint.
    QCOMPARE(form.panMsg->paintCount(), before + 1);
    form.ShowMsg(QString());
    QCOMPARE(form.panMsg->Caption(), QString());
}

void TestBaseForm::refusedCharacterReachesMessagePanel() {
    TfmTest form(params({}));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.edit->setFocus();
    // The key code says nothing, so the event's text alone decides. The character has no place in
    // code page 950; the edit stays empty and the panel names what was refused.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("堃"));
    QApplication::sendEvent(form.edit, &press);
    QCOMPARE(form.edit->text(), QString());
    QVERIFY2(form.panMsg->Caption().contains(QStringLiteral("堃")),
             qPrintable(form.panMsg->Caption()));
}

// The last column says whether the form takes the key: if so the focused edit never sees it, if
// not it arrives there as usual.
void TestBaseForm::keyRouting_data() {
    QTest::addColumn<QString>("param8");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("taken");
    // Without data only help and close are enabled; help is not among the visible buttons.
    QTest::newRow("F12 closes") << QString() << int(Qt::Key_F12) << true;
    QTest::newRow("F9 add disabled") << QString() << int(Qt::Key_F9) << false;
    QTest::newRow("F1 help hidden") << QString() << int(Qt::Key_F1) << false;
    QTest::newRow("letter") << QString() << int(Qt::Key_A) << false;
    QTest::newRow("read-only F12") << QStringLiteral("R") << int(Qt::Key_F12) << true;
}

void TestBaseForm::keyRouting() {
    QFETCH(QString, param8);
    QFETCH(int, key);
    QFETCH(bool, taken);
    TfmTest form(params(
        {QString(), QString(), QString(), QString(), QString(), QString(), QString(), param8}));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    form.plain->setFocus();
    // Key events follow the focus, so the test waits until the edit really has it.
    QTRY_COMPARE(QApplication::focusWidget(), form.plain);
    QTest::keyClick(form.plain, Qt::Key(key));
    QCOMPARE(form.plain->keys.contains(key), !taken);
    QCOMPARE(form.isVisible(), !taken);  // the only key taken here is Close
}

// Six parameters are the threshold: with them the window writes to the log, takes messages and
// installs the exception handler; with five it only trims.
void TestBaseForm::logAtHandleCreation_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("logged");
    QTest::newRow("five: trimmed, nothing written") << 5 << false;
    QTest::newRow("six: start and end") << 6 << true;
}

void TestBaseForm::logAtHandleCreation() {
    QFETCH(int, count);
    QFETCH(bool, logged);
    QFile f(actionlog::path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One line more than the log keeps, so the trim shows in the count.
    for (int i = 0; i < 3001; ++i) f.write("old\r\n");
    f.close();
    // Index 0 is the program, so count + 1 entries are kept: 6 or 7.
    QStringList p = six(uniqueClass("log")).mid(0, count + 1);
    {
        TfmBase form(p);
        QCOMPARE(logLines().size(), 3001);  // nothing before the handle exists
        // Creating the handle is what touches the log: 3001 lines are trimmed to 3000, and with
        // six parameters the start line makes it 3001 again.
        form.HandleNeeded();
        const QList<QByteArray> lines = logLines();
        QCOMPARE(lines.size(), logged ? 3001 : 3000);
        if (logged)
            QVERIFY(
                cp950::decode(lines.last())
                    .endsWith(QStringLiteral(" - ") + actionlog::startText(p) + QLatin1Char('\r')));
        QCOMPARE(form.takesWindowMessages(), logged);
        QCOMPARE(form.windowClassName(), logged ? uniqueClass("log") : QStringLiteral("TfmBase"));
        QCOMPARE(HasOnException(), logged);
    }
    const QList<QByteArray> lines = logLines();
    // The form is gone by now. Its end line brings the count to 3002, which also shows that
    // closing does not trim; the five-parameter window adds nothing.
    QCOMPARE(lines.size(), logged ? 3002 : 3000);
    if (logged)
        QVERIFY(cp950::decode(lines.last()).endsWith(QStringLiteral(" - 動作: 程式結束\r")));
}

// The block lives as long as some window uses it: destroying its first user leaves it in place for
// the second, and it disappears with the last one.
void TestBaseForm::sharedMemoryLivesWithWindows() {
    const QString name = TfmBase::sharedMemoryName();
    QVERIFY(!shmExists(name));
    auto first = std::make_unique<TfmBase>(params({}));
    QVERIFY(first->sharedMemory());
    QVERIFY(shmExists(name));
    auto hidden = std::make_unique<TfmBase>(params({}));
    first.reset();
    QVERIFY(shmExists(name));
    hidden.reset();
    QVERIFY(!shmExists(name));
}

void TestBaseForm::creationStepFailureShownWindowStillMade() {
    if (::geteuid() != 0) QSKIP("needs root to make a block owned by another user");
    // A block of our name that belongs to someone else: the first creation step fails.
    const QByteArray sys = TSharedMemory::systemName(TfmBase::sharedMemoryName()).toUtf8();
    // The block is open to its owner only and is then given to user 65534, so the form finds the
    // name taken by a block that is not its own.
    const int fd = ::shm_open(sys.constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::fchown(fd, 65534, 65534), 0);
    ::close(fd);
    {
        TfmTest form(params({QString(), QString(), QStringLiteral("王小明")}));
        ::shm_unlink(sys.constData());
        QVERIFY(!form.FormCreated());
        QCOMPARE(form.windowTitle(), QStringLiteral("fmBase"));  // the step ended at once
        QVERIFY(!form.styleSet());
        // The third parameter was given but never taken over, because the failure comes before the
        // parameters are read.
        QCOMPARE(form.Param3(), QString());
        const QList<ShownMessage> shown = MessageService::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, QStringLiteral("Shared Memory Create File Mapping Error."));
        // The constructor reported the error instead of letting it escape, so the window exists
        // and can still be shown.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
}

void TestBaseForm::firstActivationErrorHandled() {
    TfmTest form(six(uniqueClass("activate")));
    int runs = 0;
    // A failed QCOMPARE in here leaves only the lambda, so the exception below would not be thrown
    // and the later checks would fail as well.
    form.onFirstActivate = [&] {
        ++runs;
        // While no override cursor is set the pointer is null, so the arrow stands in and the
        // comparison fails cleanly instead of crashing.
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                : Qt::ArrowCursor,
                 Qt::WaitCursor);
        throw EQelError(QStringLiteral("啟動失敗"));
    };
    form.show();
    form.activateWindow();
    QTRY_COMPARE(runs, 1);
    // The wait cursor is taken back even though the activation ended in an exception.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    const QList<ShownMessage> shown = MessageService::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, QStringLiteral("啟動失敗"));
    const QString line = cp950::decode(logLines().last());
    // The sender is logged with the descendant's class name but the object name of the base form.
    QVERIFY2(line.contains(QStringLiteral("SenderClassName: \"TfmTest\", "
                                          "SenderName: \"fmBase\", ExceptionClassName: "
                                          "\"EQelError\", Message: \"啟動失敗\")")),
             qPrintable(line));
    // Later activations run nothing.
    QWidget other;
    // Another window takes the activation away, so that the form is truly activated a second time.
    other.show();
    other.activateWindow();
    QTest::qWait(20);
    form.activateWindow();
    QTest::qWait(20);
    QCOMPARE(runs, 1);
}

void TestBaseForm::errorEscapingEventLoggedAndShown() {
    // An error that no handler of ours caught reaches the application through notify().
    TfmBase form(six(uniqueClass("notify")));
    // With six parameters this installs the handler that writes errors to the log.
    form.HandleNeeded();
    QObject sender;
    sender.setObjectName(QStringLiteral("tmrSave"));
    // The exceptions are thrown from timers, so they start in the event loop with no code of the
    // test around them to catch them.
    QTimer::singleShot(0, &sender, [] { throw std::runtime_error("disk full"); });
    QTimer::singleShot(0, &sender, [] { throw EAbort(); });  // silent
    QTest::qWait(20);
    const QList<ShownMessage> shown = MessageService::takeShown();
    // One box for two exceptions: EAbort ends its event without a message.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, QStringLiteral("disk full"));
    const QString line = cp950::decode(logLines().last());
    QVERIFY2(line.contains(QStringLiteral("ExceptionClassName: \"std::runtime_error\", Message: "
                                          "\"disk full\")")),
             qPrintable(line));
    // Quiet runs show the error but write nothing.
    SetOnException({});
    const qsizetype before = logLines().size();
    QTimer::singleShot(0, &sender, [] { throw EQelError(QStringLiteral("錯誤")); });
    QTest::qWait(20);
    QCOMPARE(MessageService::takeShown().size(), 1);
    // Removing the handler takes away the log entry only; the box counted above still appears.
    QCOMPARE(logLines().size(), before);
}

// Commands 1 and 4 act on the window; 5 and the largest 64-bit value match no command and must
// leave it as it is.
void TestBaseForm::setAp_data() {
    QTest::addColumn<quint64>("command");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("repainted");
    QTest::newRow("1 minimises") << quint64(1) << true << false;
    QTest::newRow("4 repaints grids") << quint64(4) << false << true;
    QTest::newRow("5 nothing") << quint64(5) << false << false;
    QTest::newRow("huge nothing") << quint64(~0ull) << false << false;
}

void TestBaseForm::setAp() {
    QFETCH(quint64, command);
    QFETCH(bool, minimized);
    QFETCH(bool, repainted);
    const QString name = uniqueClass("setap");
    TfmTest form(six(name));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.takesWindowMessages());
    // Paints left over from showing the window must be done before the count is taken, or they
    // would pass for a repaint by the command.
    QTest::qWait(20);
    const int paints = form.grid->paints;
    QVERIFY(winmsg::postMessage(name, QStringLiteral("WM_SETAP"), command));
    // A fixed wait, because most rows must also show that something did not happen, and there is
    // no event to wait for then.
    QTest::qWait(100);
    QCOMPARE(bool(form.windowState() & Qt::WindowMinimized), minimized);
    QCOMPARE(form.grid->paints > paints, repainted);
    QVERIFY(form.isVisible());
    if (minimized) {
        // Command 2 undoes the minimising of command 1.
        QVERIFY(winmsg::postMessage(name, QStringLiteral("WM_SETAP"), 2));
        QTRY_VERIFY(!(form.windowState() & Qt::WindowMinimized));
        QVERIFY(form.windowState() & Qt::WindowMaximized);  // restored to how it was
    }
}

// Command 0 closes the main window in the ordinary way, so FormCloseQuery() is asked first and can
// refuse.
void TestBaseForm::setApTerminateClosesMainWindow() {
    const QString name = uniqueClass("terminate");
    TfmTest form(six(name));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A window that refuses to close keeps the program going.
    form.refuseClose = true;
    QVERIFY(winmsg::postMessage(name, QStringLiteral("WM_SETAP"), 0));
    // Waits long enough for the message to be handled before checking that the window is still
    // there.
    QTest::qWait(100);
    QVERIFY(form.isVisible());
    form.refuseClose = false;
    QVERIFY(winmsg::postMessage(name, QStringLiteral("WM_SETAP"), 0));
    QTRY_VERIFY(!form.isVisible());
}

// TEST as the first parameter puts localhost at the head of the list and reads the [TESTAPServer]
// section instead of [APServer]. Without TEST and without a file there is no server, and then no
// broker either.
void TestBaseForm::serverListOfTheFirstWindow_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QByteArray>("config");    // empty: no QVTACFG.ini
    QTest::addColumn<QStringList>("servers");  // empty: no broker
    const QByteArray both = "[APServer]\r\nAPServer1=prod\r\n[TESTAPServer]\r\nAPServer1=t1\r\n";
    QTest::newRow("no file, no test") << params({}) << QByteArray() << QStringList{};
    QTest::newRow("TEST, no file")
        << six(uniqueClass("sob")) << QByteArray() << QStringList{u"localhost"_s};
    QTest::newRow("production") << params({u"x"_s}) << both << QStringList{u"prod"_s};
    QTest::newRow("TEST") << six(uniqueClass("sob")) << both
                          << QStringList{u"localhost"_s, u"t1"_s};
}

// The first window builds the broker "SOB" and points the connections of every existing
// window at it; a later window builds none.
void TestBaseForm::serverListOfTheFirstWindow() {
    QFETCH(QStringList, parameters);
    QFETCH(QByteArray, config);
    QFETCH(QStringList, servers);
    QDir().mkpath(systemdir::path());
    // Removes what an earlier row may have left, since a failed check ends the test before the
    // removal at its end.
    QFile::remove(serverlist::configPath());
    if (!config.isEmpty()) {
        QFile f(serverlist::configPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
    }
    QWidget dataModule;  // a window that exists before the first base form
    auto* connection = new THMIDASConnection(&dataModule);
    // A computer name set beforehand shows whether the form changed the connection: the broker
    // clears it, and without a broker it stays.
    connection->setComputerName(u"fixed"_s);
    TfmBase form(parameters);
    auto* sob = form.findChild<TSimpleObjectBroker*>(u"SOB"_s, Qt::FindDirectChildrenOnly);
    // A broker is built exactly when there is at least one server to offer.
    QCOMPARE(sob != nullptr, !servers.isEmpty());
    if (sob) {
        QStringList names;
        for (const TServerItem& item : sob->Servers()) names << item.ComputerName;
        // The order counts as well as the names, so localhost has to come before the servers from
        // the file.
        QCOMPARE(names, servers);
        QVERIFY(sob->LoadBalanced());
        QCOMPARE(connection->ObjectBroker(), sob);
        QVERIFY(connection->UseBroker());
        QVERIFY(connection->ComputerName().isEmpty());
    } else {
        QCOMPARE(connection->ComputerName(), u"fixed"_s);
        QVERIFY(!connection->ObjectBroker());
    }
    TfmBase second(parameters);
    QVERIFY(!second.findChild<TSimpleObjectBroker*>(u"SOB"_s));
    QFile::remove(serverlist::configPath());
}

// Written out instead of QTEST_MAIN because the tests need a TApplication: its notify() is what
// catches the exceptions that errorEscapingEventLoggedAndShown() throws from timers.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestBaseForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_BaseForm.moc"
