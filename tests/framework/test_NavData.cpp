// The navigator's data side: button states after data, editing and active changes, the data
// modes, the twelve data actions with their questions, the two-step query, role rights that
// stay removed, the before-step writing pending input, and the error path.
#include "framework/MessageBoxes.h"
#include "framework/QelNav.h"
#include "support/FakeNavTarget.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// A navigator wired to a fake target, with mode changes and finished actions collected in lists.
// The navigator owns the target; t is a plain pointer for setting it up and reading its log. The
// callbacks capture this, so a Bound must stay where it was built.
struct Bound {
    THCoreNavigator nav;
    FakeNavTarget* t;
    QList<TDBMode> modes;
    QList<TButtonID> done;
    explicit Bound(FakeNavTarget* target = new FakeNavTarget) : t(target) {
        // Starts with all buttons shown, so a button missing later was taken away by a rights
        // change.
        nav.setVisibleButtons(nbAllButtons);
        nav.OnDBModeChange = [this](QObject*, TDBMode m) { modes.append(m); };
        nav.OnDone = [this](QObject*, TButtonID id) { done.append(id); };
        // Attached last, after the callbacks are in place. Ownership passes to the navigator here,
        // so t must not be deleted by a test.
        nav.setDataTarget(std::unique_ptr<INavDataTarget>(t));
    }
    // Asks for the button's own state. Qt's isEnabled() turns false for a child of a disabled
    // parent, but the tests expect Help to stay on while the navigator is disabled.
    bool on(TButtonID id) const { return nav.GetButton(id)->OwnEnabled(); }
};

// A focused data-aware control with input not yet in its field.
class PendingEdit : public QLineEdit, public IPendingInput {
public:
    // Counts the calls, so a test can tell one write per step from none or several.
    int written = 0;
    void WritePendingInput() override { ++written; }
};

}  // namespace

// Most tests click a button and then compare three traces: the target's log of operations, the
// list of modes, and the button states.
class TestNavData : public QObject {
    Q_OBJECT
private slots:
    void init() {
        MessageService::setScripted(true);
        MessageService::takeShown();
    }
    void statesAfterMoves();
    void emptyAndReadOnlyData();
    void modifyThenSave_data();
    void modifyThenSave();
    void deleteAnsweredCancel();
    void deleteAnsweredOk();
    void cancelAsksAboutUnsavedChanges();
    void addSendsRemainAndCopyCopies();
    void twoStepQuery();
    void queryCancelledIgnoresErrors();
    void enterQueryWithUnsentChangesAsks();
    void userRightsStayRemoved();
    void errorRestoresStatesAndReachesCaller();
    void beforeStepWritesPendingInput();
    void withoutCoreMovesTheDataSet();
};

void TestNavData::statesAfterMoves() {
    Bound b;
    // On the first record right after opening: BOF set.
    QVERIFY(!b.on(tbbPrior) && !b.on(tbbFirst) && b.on(tbbNext) && b.on(tbbLast));
    QVERIFY(b.on(tbbAdd) && b.on(tbbModify) && b.on(tbbDelete) && b.on(tbbCopyRecord));
    // OK and Cancel wait for an edit and ExecQuery for an open query; browsing offers neither.
    QVERIFY(!b.on(tbbOK) && !b.on(tbbCancel) && b.on(tbbEnterQuery) && !b.on(tbbExecQuery));
    QVERIFY(b.on(tbbHelp) && b.on(tbbClose));
    // The fake starts with three rows, so one step lands on the middle one, where both directions
    // are open.
    b.nav.ClickButton(tbbNext);
    QVERIFY(b.on(tbbPrior) && b.on(tbbFirst) && b.on(tbbNext));
    b.nav.ClickButton(tbbLast);
    QVERIFY(b.on(tbbPrior) && !b.on(tbbNext) && !b.on(tbbLast));
    QCOMPARE(b.t->log, QStringList({u"Next"_qs, u"Last"_qs}));
    QCOMPARE(b.done, QList<TButtonID>({tbbNext, tbbLast}));
    // A disabled navigator: nothing usable, help stays.
    b.nav.setEnabled(false);
    QVERIFY(!b.on(tbbPrior) && !b.on(tbbAdd) && !b.on(tbbClose) && b.on(tbbHelp));
    // Has to come before the closed data set is checked: in a disabled navigator Close is off too,
    // and the loop below would fail on it.
    b.nav.setEnabled(true);
    // The data set closed: only help and close.
    b.t->active = false;
    // Setting the field alone tells the navigator nothing; the notification makes it work out the
    // button states again.
    b.t->fire(TNavChange::Active);
    for (int i = 0; i < NavButtonCount; ++i)
        QCOMPARE(b.on(TButtonID(i)), i == tbbHelp || i == tbbClose);
}

void TestNavData::emptyAndReadOnlyData() {
    Bound b(new FakeNavTarget(0));
    // Adding needs no current record, while modifying, deleting and copying do.
    QVERIFY(b.on(tbbAdd) && !b.on(tbbModify) && !b.on(tbbDelete) && !b.on(tbbCopyRecord));
    auto* ro = new FakeNavTarget(2);
    // Set before the target is attached, so the first button states already take it into account.
    ro->canModify = false;
    Bound c(ro);
    // Entering a query is refused as well, not just the three editing actions; moving and closing
    // stay possible.
    QVERIFY(!c.on(tbbAdd) && !c.on(tbbModify) && !c.on(tbbDelete) && !c.on(tbbEnterQuery));
    QVERIFY(c.on(tbbNext) && c.on(tbbClose));
}

void TestNavData::modifyThenSave_data() {
    QTest::addColumn<bool>("master");
    QTest::addColumn<QString>("save");
    // With the flag false the save goes out as TransactSave, with it true as a plain Save. The
    // rest of the sequence is the same for both rows.
    QTest::newRow("master core") << false << u"TransactSave"_qs;
    QTest::newRow("detail core") << true << u"Save"_qs;
}

void TestNavData::modifyThenSave() {
    QFETCH(bool, master);
    QFETCH(QString, save);
    Bound b;
    b.t->master = master;
    // Moves off the first record, so First and Prior are enabled beforehand and their switching
    // off is due to the edit. It also lets Prior be seen coming back after the save.
    b.nav.ClickButton(tbbNext);
    b.nav.ClickButton(tbbModify);
    QCOMPARE(b.nav.DBMode(), dmModify);
    for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete, tbbAdd, tbbClose})
        QVERIFY2(!b.on(id), qPrintable(THCoreNavigator::ButtonCaption(id)));
    QVERIFY(b.on(tbbOK) && b.on(tbbCancel) && !b.on(tbbEnterQuery));
    b.nav.ClickButton(tbbOK);
    QCOMPARE(b.nav.DBMode(), dmBrowse);
    QCOMPARE(b.modes, QList<TDBMode>({dmModify, dmBrowse}));
    // Post comes before the save, so the edited record is in the data set by the time it is sent.
    QCOMPARE(b.t->log, QStringList({u"Next"_qs, u"Edit"_qs, u"Post"_qs, save, u"SendRemain1"_qs}));
    QVERIFY(b.on(tbbPrior) && b.on(tbbNext) && !b.on(tbbOK));
}

void TestNavData::deleteAnsweredCancel() {
    Bound b;
    // Queued before the click, since ClickButton runs through the question to the end before it
    // returns.
    MessageService::queueAnswer(mrCancel);
    b.nav.ClickButton(tbbDelete);
    const QList<ShownMessage> shown = MessageService::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"你確定要刪除資料?"_qs);
    QCOMPARE(shown[0].buttons, btn(mbOK) | btn(mbCancel));
    QCOMPARE(b.t->rows.size(), 3);
    QVERIFY(!b.t->log.contains(u"TransactDelete"_qs));
    // The mode turns to dmDelete before the question is asked, and goes back to browsing even when
    // the answer is Cancel. OnDone is reported for the refused action too.
    QCOMPARE(b.modes, QList<TDBMode>({dmDelete, dmBrowse}));
    QCOMPARE(b.done, QList<TButtonID>({tbbDelete}));
}

void TestNavData::deleteAnsweredOk() {
    Bound b;
    MessageService::queueAnswer(mrOk);
    b.nav.ClickButton(tbbDelete);
    QCOMPARE(b.t->rows.size(), 2);
    QCOMPARE(b.t->log, QStringList({u"TransactDelete"_qs}));
    QCOMPARE(b.modes, QList<TDBMode>({dmDelete, dmBrowse}));
    QCOMPARE(MessageService::takeShown().size(), 1);
    // Without the question.
    b.nav.setConfirmDelete(false);
    // With this flag set the deletion is logged as Delete instead of TransactDelete, the same
    // split as for saving.
    b.t->master = true;
    b.nav.ClickButton(tbbDelete);
    QCOMPARE(b.t->rows.size(), 1);
    QVERIFY(MessageService::takeShown().isEmpty());
    QCOMPARE(b.t->log.last(), u"Delete"_qs);
}

void TestNavData::cancelAsksAboutUnsavedChanges() {
    Bound b;
    b.nav.ClickButton(tbbModify);
    // No must leave everything as it was: still dmModify and no cancel sent to the target.
    MessageService::queueAnswer(mrNo);
    b.nav.ClickButton(tbbCancel);
    QList<ShownMessage> shown = MessageService::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"資料尚未存檔,是否確定取消?"_qs);
    QCOMPARE(shown[0].buttons, mbYesNo);
    QCOMPARE(b.nav.DBMode(), dmModify);
    QVERIFY(!b.t->log.contains(u"TransactCancel"_qs));
    MessageService::queueAnswer(mrYes);
    b.nav.ClickButton(tbbCancel);
    // mid(1) skips the Edit entry logged when Modify was clicked.
    QCOMPARE(b.t->log.mid(1), QStringList({u"TransactCancel"_qs, u"Cancel"_qs}));
    QCOMPARE(b.nav.DBMode(), dmBrowse);
    // Nothing unsaved: no question.
    MessageService::takeShown();
    // Cancel is disabled while browsing, so it is enabled by hand to let the click reach the
    // action.
    b.nav.GetButton(tbbCancel)->setEnabled(true);
    b.nav.ClickButton(tbbCancel);
    QVERIFY(MessageService::takeShown().isEmpty());
}

void TestNavData::addSendsRemainAndCopyCopies() {
    Bound b;
    b.nav.ClickButton(tbbAdd);
    QCOMPARE(b.nav.DBMode(), dmAdd);
    QCOMPARE(b.t->log, QStringList({u"Insert"_qs, u"SendRemain2"_qs}));
    // No answer is queued. Should the question come up, scripted mode picks the first button, Yes,
    // and the cancel goes through.
    b.nav.ClickButton(tbbCancel);
    QCOMPARE(b.nav.DBMode(), dmBrowse);
    b.t->log.clear();
    // One known row replaces the fake's own data, so the copied values can be compared exactly.
    // The cursor is set again because the list has changed under it.
    b.t->rows = {{7, u"seven"_qs}};
    b.t->cur = 0;
    b.nav.ClickButton(tbbCopyRecord);
    QCOMPARE(b.nav.DBMode(), dmAdd);
    // Copying writes the old record's values into the inserted one and, unlike Add, sends no
    // SendRemain2.
    QCOMPARE(b.t->log, QStringList({u"Insert"_qs, u"WriteRecord"_qs}));
    QCOMPARE(b.t->rows.value(0), QVariantList({7, u"seven"_qs}));
    QCOMPARE(b.t->rows.size(), 2);
}

// The conditions are typed into a record inserted for the purpose. The first click opens it; the
// second reads it, throws it away and reopens the data set.
void TestNavData::twoStepQuery() {
    Bound b;
    b.nav.ClickButton(tbbEnterQuery);
    QCOMPARE(b.nav.DBMode(), dmQuery);
    QCOMPARE(b.t->log, QStringList({u"DataSetInsert"_qs, u"BeginQuery"_qs}));
    QVERIFY(b.on(tbbExecQuery) && b.on(tbbCancel));
    QVERIFY(!b.on(tbbEnterQuery) && !b.on(tbbAdd) && !b.on(tbbOK));
    b.t->log.clear();
    b.nav.ClickButton(tbbExecQuery);
    // ApplyQueryConditions has to precede DataSetCancel, because cancelling discards the inserted
    // record that holds the conditions.
    QCOMPARE(b.t->log, QStringList({u"ApplyQueryConditions"_qs, u"DataSetCancel"_qs, u"EndQuery"_qs,
                                    u"Open"_qs}));
    // No QueryParam and no OnQueryParam: one empty line all the same.
    QCOMPARE(b.t->sql, QStringList({u"SELECT * FROM t WHERE 1=1"_qs, QString()}));
    QCOMPARE(b.nav.DBMode(), dmBrowse);
    QVERIFY(b.on(tbbEnterQuery) && !b.on(tbbExecQuery));
    // With both.
    b.nav.setQueryParam(u" AND K > 0"_qs);
    // The handler's text becomes a line of its own after QueryParam rather than replacing it,
    // which gives three lines.
    b.nav.OnQueryParam = [](QObject*, QString& p) { p = u" AND K < 9"_qs; };
    b.nav.ClickButton(tbbEnterQuery);
    b.nav.ClickButton(tbbExecQuery);
    // The second query starts again from the base statement: the empty line added by the first one
    // is gone.
    QCOMPARE(b.t->sql,
             QStringList({u"SELECT * FROM t WHERE 1=1"_qs, u" AND K > 0"_qs, u" AND K < 9"_qs}));
    QCOMPARE(b.modes, QList<TDBMode>({dmQuery, dmBrowse, dmQuery, dmBrowse}));
}

void TestNavData::queryCancelledIgnoresErrors() {
    Bound b;
    b.nav.ClickButton(tbbEnterQuery);
    // Makes one clean-up step fail while the query is being abandoned. The user is leaving the
    // query anyway, so the error must reach neither a message box nor the caller.
    b.t->failOn = [](const QString& op) {
        if (op == QLatin1String("EndQuery")) throw std::runtime_error("end");
    };
    b.nav.ClickButton(tbbCancel);
    QVERIFY(MessageService::takeShown().isEmpty());
    QCOMPARE(b.nav.DBMode(), dmBrowse);
    QVERIFY(b.on(tbbEnterQuery) && !b.on(tbbExecQuery));
    // mid(2) skips the two entries from entering the query. EndQuery threw and is not in the log,
    // yet the other steps were carried out.
    QCOMPARE(b.t->log.mid(2), QStringList({u"DataSetCancel"_qs, u"Cancel"_qs}));
}

void TestNavData::enterQueryWithUnsentChangesAsks() {
    Bound b;
    FakeNavTarget* t = b.t;
    t->pending = true;  // a save the server refused: changes held, browsing
    // Makes the navigator look at the target again now that it holds unsent changes.
    t->fire(TNavChange::Editing);
    MessageService::queueAnswer(mrNo);
    b.nav.ClickButton(tbbEnterQuery);
    QCOMPARE(MessageService::takeShown().value(0).text, u"資料尚未存檔,是否確定取消?"_qs);
    QCOMPARE(b.nav.DBMode(), dmBrowse);
    // The question comes before the first data operation, so after No the target has seen nothing.
    QVERIFY(t->log.isEmpty());
}

void TestNavData::userRightsStayRemoved() {
    Bound b;
    TNavRights noAdd;
    noAdd.add = false;
    // Losing the right to add takes Copy away too, since a copy inserts a record. OK and Cancel
    // remain, because Modify still needs them.
    b.t->changeUser(noAdd);
    TVisibleButtons v = b.nav.VisibleButtons();
    QVERIFY(!(v & nbButton(tbbAdd)) && !(v & nbButton(tbbCopyRecord)));
    QVERIFY(v & nbButton(tbbModify) && v & nbButton(tbbOK) && v & nbButton(tbbCancel));
    // The button object still exists and GetButton returns it; it has only lost its parent.
    QCOMPARE(b.nav.GetButton(tbbAdd)->parentWidget(), nullptr);
    // Hot key of a removed button does nothing.
    QVERIFY(!b.nav.HandleHotKey(vk::F9, {}));
    // Wider rights do not bring buttons back. The later steps therefore build on what is already
    // removed, and v must be read again after each change.
    b.t->changeUser(TNavRights{});
    v = b.nav.VisibleButtons();
    QVERIFY(!(v & nbButton(tbbAdd)) && !(v & nbButton(tbbCopyRecord)));
    // Query only: OK and the edit buttons go, cancel stays (query); then nothing at all.
    b.t->changeUser({false, false, false, true});
    v = b.nav.VisibleButtons();
    QVERIFY(!(v & nbButton(tbbOK)) && !(v & nbButton(tbbModify)) && !(v & nbButton(tbbDelete)));
    QVERIFY(v & nbButton(tbbCancel) && v & nbButton(tbbEnterQuery));
    b.t->changeUser({false, false, false, false});
    // With the query right gone as well, there is nothing left that Cancel could end.
    v = b.nav.VisibleButtons();
    QVERIFY(!(v & nbButton(tbbCancel)) && !(v & nbButton(tbbExecQuery)));
    QVERIFY(v & nbButton(tbbNext) && v & nbButton(tbbClose));
}

void TestNavData::errorRestoresStatesAndReachesCaller() {
    Bound b;
    b.nav.ClickButton(tbbModify);
    // Fails after Post has gone through, leaving the change in the data set but not sent.
    b.t->failOn = [](const QString& op) {
        if (op == QLatin1String("TransactSave")) throw std::runtime_error("refused");
    };
    // Taken while editing, with OK on and the move buttons off, so a plain reset to the browsing
    // states would be noticed.
    std::array<bool, NavButtonCount> before{};
    for (int i = 0; i < NavButtonCount; ++i) before[i] = b.on(TButtonID(i));
    // Drops the entry from the Modify click, so that only the failed OK is compared below.
    b.done.clear();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, b.nav.ClickButton(tbbOK));
    for (int i = 0; i < NavButtonCount; ++i) QCOMPARE(b.on(TButtonID(i)), before[i]);
    // OnDone is called even when the action throws.
    QCOMPARE(b.done, QList<TButtonID>({tbbOK}));
    // The mode is not rolled back; the data set was posted and is browsing.
    QCOMPARE(b.nav.DBMode(), dmBrowse);
    // The change is still held after the failed save. enterQueryWithUnsentChangesAsks() starts
    // from this same situation.
    QVERIFY(b.t->HasPendingChanges());
}

void TestNavData::beforeStepWritesPendingInput() {
    QWidget w;
    // Parented to the window, as the edit is, so both are deleted with it.
    auto* nav = new THCoreNavigator(&w);
    auto* edit = new PendingEdit;
    edit->setParent(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    edit->setFocus();
    // Activation and focus can arrive late, so this waits. Without a focused control the step
    // would have no pending input to write.
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QObject* exitSender = nullptr;
    nav->OnExit = [&](QObject* s) { exitSender = s; };
    nav->setDataTarget(std::make_unique<FakeNavTarget>());
    nav->ClickButton(tbbNext);
    QCOMPARE(edit->written, 1);
    // OnExit receives the control being left, not the navigator.
    QCOMPARE(exitSender, edit);
    QCOMPARE(nav->LastActiveControl(), edit);
    // BeforeActive may refuse: nothing moves.
    nav->BeforeActive = [](QObject*, TButtonID, bool& can) { can = false; };
    // The cast holds because the target attached above is a FakeNavTarget; the navigator still
    // owns it.
    auto* t = static_cast<FakeNavTarget*>(nav->DataTarget());
    t->log.clear();
    nav->ClickButton(tbbNext);
    QVERIFY(t->log.isEmpty());
}

void TestNavData::withoutCoreMovesTheDataSet() {
    auto* t = new FakeNavTarget;
    // Set before attaching. Without a core, a move changes the data set's cursor directly, from 0
    // to 1 below.
    t->core = false;
    Bound b(t);
    QVERIFY(b.on(tbbNext) && !b.on(tbbOK) && b.on(tbbEnterQuery));
    b.nav.ClickButton(tbbNext);
    QCOMPARE(t->cur, 1);
    // A user on a bare data source changes nothing.
    t->changeUser({false, false, false, false});
    // The same all-false rights remove buttons in userRightsStayRemoved(); here the full set must
    // survive.
    QCOMPARE(b.nav.VisibleButtons(), nbAllButtons);
}

QTEST_MAIN(TestNavData)
#include "test_NavData.moc"
