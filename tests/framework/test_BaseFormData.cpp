// The base form's data handlers: the messages of each navigator action, the data-mode panel,
// the close confirmation with unsaved data, the move repeated at the edge of a packet, the
// disconnection timer, the query style in read-only mode and the connection display.
#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/QelHCtrls.h"
#include "framework/QelStyleSet.h"
#include "framework/data/QelRemoteServer.h"
#include "support/FakeNavTarget.h"

#include <QApplication>
#include <QTest>

#include <unistd.h>

// Drives a TfmBase form by clicking its navigator's buttons, then compares captions, control
// styles, the timer and the recorded data calls with the expected values. BoundForm ties a form to
// a FakeNavTarget, which the tests script through a raw pointer before a click and read
// afterwards. Message boxes go through MessageService in scripted mode, so an answer has to be
// queued before the click or close that asks for it. That service and the form's static settings
// are shared by the tests, so init() clears the messages before each run.
class TAnsweringConnection : public THMIDASConnection {
    Q_OBJECT
public:
    using THMIDASConnection::THMIDASConnection;
    // Differs from the computer name set in connectionDisplay, so the title shows which of the two
    // sources was used.
    Q_INVOKABLE QString GetServerName() { return QStringLiteral("127.0.0.1:5432"); }
};

// The query-condition builder as a control publishes it.
class TQueryScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Operation READ Operation)
public:
    explicit TQueryScript(int op, QObject* parent) : QObject(parent), m_op(op) {}
    int Operation() const { return m_op; }

private:
    int m_op;
};

class TQueryEdit : public THMaskEdit {
    Q_OBJECT
    Q_PROPERTY(QObject* SQLScript READ SQLScript)
public:
    // The script is a child of the edit and is deleted with it.
    TQueryEdit(int op, QWidget* parent)
        : THMaskEdit(parent), m_script(new TQueryScript(op, this)) {}
    QObject* SQLScript() const { return m_script; }

private:
    QObject* m_script;
};

namespace {

// The program path comes first, so the first entry of rest is parameter 1 and sits at index 1.
QStringList params(const QStringList& rest) {
    return QStringList{QStringLiteral("/opt/rpt/rpt1106")} + rest;
}

struct BoundForm {
    TfmBase form;
    FakeNavTarget* t;
    // The default argument is evaluated at each call, so every BoundForm gets a target of its own.
    explicit BoundForm(const QStringList& p = params({}), FakeNavTarget* target = new FakeNavTarget)
        : form(p), t(target) {
        form.NAV->setVisibleButtons(nbAllButtons);
        // The navigator takes ownership here; t only borrows the target and must not be deleted by
        // a test.
        form.NAV->setDataTarget(std::unique_ptr<INavDataTarget>(t));
    }
    QString msg() const { return form.panMsg->Caption(); }
    QString mode() const { return form.panDBMode->Caption(); }
};

}  // namespace

class TestBaseFormData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The process id keeps test programs running at the same time from sharing one block. It
        // is set before the first form is built.
        TfmBase::setSharedMemoryName(QStringLiteral("Tavilo Data Test Mem %1").arg(::getpid()));
    }
    void init() {
        MessageService::setScripted(true);
        // The returned list is dropped on purpose: this empties what an earlier test left, so
        // counts start at zero.
        MessageService::takeShown();
    }
    void messagesAndModePanel();
    void queryMessages();
    void modePanelEmptyWithoutOpenCore();
    void closeWithUnsavedChangesAsks();
    void priorAndNextAtPacketEdges();
    void disconnectionTimer_data();
    void disconnectionTimer();
    void readOnlyQueryStyles();
    void connectionDisplay();
};

void TestBaseFormData::messagesAndModePanel() {
    BoundForm b;
    QCOMPARE(b.mode(), u"瀏覽"_qs);
    b.form.NAV->ClickButton(tbbModify);
    QCOMPARE(b.mode(), u"修改"_qs);
    QCOMPARE(b.msg(), u"請輸入修改的資料"_qs);
    b.form.NAV->ClickButton(tbbOK);
    QCOMPARE(b.mode(), u"瀏覽"_qs);
    QCOMPARE(b.msg(), u"資料儲存完成"_qs);
    b.form.NAV->ClickButton(tbbAdd);
    QCOMPARE(b.mode(), u"新增"_qs);
    QCOMPARE(b.msg(), u"請輸入新增的資料"_qs);
    // A save that leaves changes behind (the server refused a row).
    b.t->failOn = [t = b.t](const QString& op) {
        // The hook sees each operation's name. Setting pending during the send leaves a change
        // unsaved, which turns the OK click's message into the failure text.
        if (op == QLatin1String("SendRemain1")) t->pending = true;
    };
    b.form.NAV->ClickButton(tbbOK);
    QCOMPARE(b.msg(), u"資料儲存失敗"_qs);
    b.t->failOn = {};
    b.form.NAV->ClickButton(tbbNext);
    QCOMPARE(b.msg(), QString());
    // Delete shows no mode while the question is open.
    QString modeDuringQuestion;
    // The click returns only after the question is answered, so the panel has to be read from
    // inside this callback.
    MessageService::setOnShown([&](const ShownMessage&) { modeDuringQuestion = b.mode(); });
    MessageService::queueAnswer(mrCancel);
    b.form.NAV->ClickButton(tbbDelete);
    // The callback refers to locals of this test, so it must be removed before they go out of
    // scope.
    MessageService::setOnShown({});
    QCOMPARE(modeDuringQuestion, QString());
    QCOMPARE(b.mode(), u"瀏覽"_qs);
}

void TestBaseFormData::queryMessages() {
    BoundForm b;
    b.form.NAV->ClickButton(tbbEnterQuery);
    QCOMPARE(b.mode(), u"查詢"_qs);
    QCOMPARE(b.msg(), u"請輸入查詢欄位資料"_qs);
    QString during;
    // Used here as a probe, not to fail anything: it copies the message shown while the conditions
    // are applied, which the click has replaced by the time it returns.
    b.t->failOn = [&](const QString& op) {
        if (op == QLatin1String("ApplyQueryConditions")) during = b.msg();
    };
    b.form.NAV->ClickButton(tbbExecQuery);
    QCOMPARE(during, u"資料查詢中"_qs);
    QCOMPARE(b.msg(), u"查詢結果如下"_qs);
    b.t->rows.clear();
    // An empty result stands at its beginning and its end at once, so both flags go with the
    // cleared rows.
    b.t->bof = b.t->eof = true;
    b.form.NAV->ClickButton(tbbEnterQuery);
    b.form.NAV->ClickButton(tbbExecQuery);
    QCOMPARE(b.msg(), u"查詢無符合條件資料!"_qs);
}

void TestBaseFormData::modePanelEmptyWithoutOpenCore() {
    auto* t = new FakeNavTarget;
    // Cleared before binding, so the form never sees a core. The second case below has a core but
    // is made inactive after binding, hence the explicit ShowDBMode() call.
    t->core = false;
    BoundForm b(params({}), t);
    b.form.ShowDBMode();
    QCOMPARE(b.mode(), QString());
    BoundForm c;
    c.t->active = false;
    c.form.ShowDBMode();
    QCOMPARE(c.mode(), QString());
}

void TestBaseFormData::closeWithUnsavedChangesAsks() {
    BoundForm b;
    b.form.show();
    b.form.NAV->ClickButton(tbbModify);
    MessageService::queueAnswer(mrNo);
    QVERIFY(!b.form.close());
    QVERIFY(b.form.isVisible());
    // Taking the list also empties it, so the count at the end of the test starts again from here.
    const QList<ShownMessage> shown = MessageService::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"資料尚未儲存,確定結束？"_qs);
    QCOMPARE(shown[0].buttons, mbYesNo);
    MessageService::queueAnswer(mrYes);
    QVERIFY(b.form.close());
    // No core: no question.
    TfmBase plain(params({}));
    plain.show();
    QVERIFY(plain.close());
    // The one message is the question answered with Yes; closing the plain form added none.
    QVERIFY(MessageService::takeShown().size() == 1);
}

void TestBaseFormData::priorAndNextAtPacketEdges() {
    BoundForm b;
    // Moves to record 2; the log is then cleared so that this step is not counted.
    b.form.NAV->ClickButton(tbbNext);
    b.t->log.clear();
    // From record 2 to record 1: Prior is pressed once more, which sets BOF.
    b.form.NAV->ClickButton(tbbPrior);
    QCOMPARE(b.t->log, QStringList({u"Prior"_qs, u"Prior"_qs}));
    QVERIFY(!b.form.NAV->GetButton(tbbPrior)->OwnEnabled());
    // Next to the last fetched record: the next packet is fetched, no second Next.
    b.t->morePackets = {{4, u"r4"_qs}};
    b.t->log.clear();
    b.form.NAV->ClickButton(tbbNext);
    b.form.NAV->ClickButton(tbbNext);
    // Three records are fetched at first. The first click goes from 1 to 2 and fetches nothing;
    // the second reaches 3, the last one held, and brings in the packet with record 4.
    QCOMPARE(b.t->log, QStringList({u"Next"_qs, u"Next"_qs, u"FetchNextPacket"_qs}));
    QCOMPARE(b.t->RecordCount(), 4);
    QVERIFY(b.form.NAV->GetButton(tbbNext)->OwnEnabled());
    // At the real end: Next once more, which sets EOF and disables it.
    b.t->log.clear();
    // Reaches record 4. The fetch brings no further packet, so Next is repeated, and a fetch is
    // tried after that one too.
    b.form.NAV->ClickButton(tbbNext);
    QCOMPARE(b.t->log,
             QStringList({u"Next"_qs, u"FetchNextPacket"_qs, u"Next"_qs, u"FetchNextPacket"_qs}));
    QVERIFY(!b.form.NAV->GetButton(tbbNext)->OwnEnabled());
}

void TestBaseFormData::disconnectionTimer_data() {
    QTest::addColumn<QString>("param6");
    QTest::addColumn<bool>("rearmed");
    // The letters may stand inside the parameter, here from its second character; the last row
    // shows that case matters.
    QTest::newRow("RP inside") << u"XRPT1106"_qs << true;
    QTest::newRow("MC") << u"MCN9160"_qs << true;
    QTest::newRow("neither") << u"ABC"_qs << false;
    QTest::newRow("lower case") << u"rpt"_qs << false;
}

void TestBaseFormData::disconnectionTimer() {
    QFETCH(QString, param6);
    QFETCH(bool, rearmed);
    TfmBase::setDisconnectionInterval(50);
    BoundForm b(params({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, param6}));
    // The form was built with 50, so finding 600000 at the end proves that the interval is read
    // again when the timer is rearmed. The setting is static and stays for later forms.
    TfmBase::setDisconnectionInterval(600000);
    b.form.NAV->ClickButton(tbbModify);
    QVERIFY(!b.form.TimerBeDisConn->isActive());
    b.form.NAV->ClickButton(tbbOK);
    QCOMPARE(b.form.TimerBeDisConn->isActive(), rearmed);
    if (!rearmed) return;
    QCOMPARE(b.form.TimerBeDisConn->interval(), 600000);
}

void TestBaseFormData::readOnlyQueryStyles() {
    // The eighth parameter, R, makes the form read-only, so its controls start in the display
    // style.
    TfmBase form(params({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs, u"7"_qs, u"R"_qs}));
    // Operation 0 takes the query style. Operation 2, or having no script at all, keeps the
    // display style during query entry.
    auto* and_ = new TQueryEdit(0, form.panMain);
    auto* ignored = new TQueryEdit(2, form.panMain);
    auto* noScript = new THMaskEdit(form.panMain);
    // The edits were added after the form's constructor ran, so they have to be adopted
    // explicitly.
    form.AdoptControls();
    form.NAV->setDataTarget(std::make_unique<FakeNavTarget>());
    QCOMPARE(and_->StyleLink()->ControlType(), ctDisplay);
    form.NAV->ClickButton(tbbEnterQuery);
    QCOMPARE(and_->StyleLink()->ControlType(), ctInQuery);
    QCOMPARE(ignored->StyleLink()->ControlType(), ctDisplay);
    QCOMPARE(noScript->StyleLink()->ControlType(), ctDisplay);
    QCOMPARE(and_->Color(), vcl::clYellow);
    // A page built while query entry is on (shown the first time) takes the styles the
    // controls that existed then took; after the query a later page shows the display style.
    auto latePage = [&] {
        auto* page = new QWidget(form.panMain);
        auto* lateAnd = new TQueryEdit(0, page);
        auto* lateIgnored = new TQueryEdit(2, page);
        // Called after the page's edits exist, so that it finds them.
        form.AdoptControlsUnder(page);
        return std::pair{lateAnd, lateIgnored};
    };
    const auto [lateAnd, lateIgnored] = latePage();
    QCOMPARE(lateAnd->StyleLink()->ControlType(), ctInQuery);
    QCOMPARE(lateAnd->Color(), vcl::clYellow);
    QCOMPARE(lateIgnored->StyleLink()->ControlType(), ctDisplay);
    form.NAV->ClickButton(tbbExecQuery);
    QCOMPARE(and_->StyleLink()->ControlType(), ctDisplay);
    QCOMPARE(lateAnd->StyleLink()->ControlType(), ctDisplay);
    QCOMPARE(latePage().first->StyleLink()->ControlType(), ctDisplay);
    form.NAV->ClickButton(tbbEnterQuery);
    // Leaving query entry by Cancel has to restore the style just as running the query does.
    form.NAV->ClickButton(tbbCancel);
    QCOMPARE(and_->StyleLink()->ControlType(), ctDisplay);
}

void TestBaseFormData::connectionDisplay() {
    // Never handed to the form, which has to find the connection by itself. Declared first, it
    // outlives the form.
    QWidget module;                                  // a data module holding the connections
    auto* failing = new THMIDASConnection(&module);  // not connected: no server to ask
    failing->setComputerName(u"db-host-2"_qs);
    TfmBase form(params({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs, u"程式"_qs}));
    // Kept because showing the form appends the connection to its title; it is put back before the
    // second show so that only one suffix is expected.
    const QString caption = form.windowTitle();
    form.show();
    QCOMPARE(form.windowTitle(), caption + u"　連線AP：db-host-2"_qs);
    QCOMPARE(MessageService::applicationTitle(), u"程式 AP:db-host-2"_qs);
    form.hide();
    // Leaves the answering connection, added next, as the only one in the module.
    delete failing;
    (new TAnsweringConnection(&module))->setComputerName(u"db-host-2"_qs);
    form.setWindowTitle(caption);
    form.show();
    QCOMPARE(form.windowTitle(), caption + u"　連線AP：127.0.0.1:5432"_qs);
    QCOMPARE(MessageService::applicationTitle(), u"程式 AP:127.0.0.1:5432"_qs);
}

// Widgets need the QApplication this creates. The moc file is included below because the Q_OBJECT
// classes are defined in this source file.
QTEST_MAIN(TestBaseFormData)
#include "test_BaseFormData.moc"
