// A framework window bound to a master and a detail core, driven by keyboard and mouse on both
// engines: adding, modifying, cancelling and deleting records with the navigator's questions,
// the two-step query with prefix conditions (hostile values included), the must-key-in check,
// carried values, role rights, the close question, packet edges and a record another user
// changed first.
#include "GoodsWindow.h"
#include "OwnCluster.h"
#include "SqlTestDb.h"
#include "WindowInput.h"
#include "framework/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QStringList params() {
    return {QStringLiteral("/opt/rpt/rpt1106"), QStringLiteral("GOODS"),
            QStringLiteral("商品資料")};
}

// The fresh database with the schema, the window over it and a second user's connection.
struct Bench {
    sqltest::FreshDatabase& fresh;
    // The window is given this connection's name, not the handle, so it must be registered before
    // the window is made.
    QSqlDatabase db;     // the window's connection
    QSqlDatabase other;  // a second user
    std::unique_ptr<TfmGoods> win;

    // With the default of 0 the five sample goods are loaded at once, as deleteAnsweredCancel()
    // checks; packetEdges() passes 2.
    explicit Bench(sqltest::FreshDatabase& f, int packet = 0) : fresh(f) {
        db = fresh.connect();
        other = fresh.connect();
        // Leaves win null on failure, which ready() turns into false. The schema and the sample
        // goods go in through the second connection, so the window has no part in making them.
        if (!db.isValid() || !other.isValid() || !goods::createSchema(other)) return;
        goods::addSampleGoods(other);
        win = std::make_unique<TfmGoods>(db.connectionName(), params());
        // Must come before Open(), or the first fetch would not use this packet size.
        win->master->setPacketRecords(packet);
        win->master->Open();
        win->show();
        QApplication::setActiveWindow(win.get());
    }
    // Tests win first, so a failed set-up is reported and not dereferenced.
    bool ready() const { return win && QTest::qWaitForWindowActive(win.get()); }

    void click(TButtonID id) { QTest::mouseClick(win->NAV->GetButton(id), Qt::LeftButton); }
    void type(QWidget* w, const QString& text) { wintest::type(w, text); }
    // The row of the goods table as the second user reads it (empty without one).
    QStringList row(const QString& code) {
        QSqlQuery q(other);
        q.prepare(QStringLiteral("SELECT name, maker, regdate FROM goods WHERE code = ?"));
        q.addBindValue(code);
        // No row and a failed query both give an empty list; callers use value(0), which then
        // yields an empty string where an index would be out of range.
        if (!q.exec() || !q.next()) return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }
    // A table name cannot be a bound value, so it is joined to the text; the callers pass fixed
    // names. If the query fails, next() is false and the result is -1, distinct from an empty
    // table.
    int count(const QString& table) {
        QSqlQuery q(other);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Reads the loaded records by index without moving the current one, so the controls are not
    // disturbed. Records in packets not yet fetched would be missing; the default packet of 0
    // avoids that.
    QStringList codes() {
        QStringList list;
        for (int i = 0; i < win->master->RecordCount(); ++i)
            list << win->master->TextAt(i, u"code"_qs);
        return list;
    }
};

using wintest::shownTexts;

}  // namespace

// The bench is declared after the database and so destroyed before it. BENCH(b) passes no packet,
// as ## removes the comma, and a failed set-up returns from the test with the database's error.
#define BENCH(b, ...)              \
    SQLTEST_FRESH(fresh);          \
    Bench b(fresh, ##__VA_ARGS__); \
    QVERIFY2(b.ready(), qPrintable(fresh.error()))

// A slot with a _data partner runs once per engine; databaseGoesAway and screenshots have none and
// run once.
class TestDBWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The process id keeps parallel runs apart in shared memory.
        TfmBase::setSharedMemoryName(QStringLiteral("Tavilo DB Window Mem %1").arg(::getpid()));
    }
    // Before each data row: answers come from the queue, and texts left by an earlier row are
    // thrown away.
    void init() {
        MessageService::setScripted(true);
        MessageService::takeShown();
    }
    // Runs after failed rows as well, so no handler for shown messages carries over into the next
    // one.
    void cleanup() { MessageService::setOnShown({}); }

    void addTypeSave_data() { sqltest::addEngineRows(); }
    void addTypeSave();
    void modifyCancelAsks_data() { sqltest::addEngineRows(); }
    void modifyCancelAsks();
    void deleteAnsweredCancel_data() { sqltest::addEngineRows(); }
    void deleteAnsweredCancel();
    void queryByPrefixes_data() { sqltest::addEngineRows(); }
    void queryByPrefixes();
    void mustKeyinBlocksSave_data() { sqltest::addEngineRows(); }
    void mustKeyinBlocksSave();
    void remainAndRights_data() { sqltest::addEngineRows(); }
    void remainAndRights();
    void closeWithUnsavedAsks_data() { sqltest::addEngineRows(); }
    void closeWithUnsavedAsks();
    void packetEdges_data() { sqltest::addEngineRows(); }
    void packetEdges();
    void otherUserChangedFirst_data() { sqltest::addEngineRows(); }
    void otherUserChangedFirst();
    void detailRowsSavedWithMaster_data() { sqltest::addEngineRows(); }
    void detailRowsSavedWithMaster();
    void databaseGoesAway();
    // Pictures of the window in browse, edit and query modes, into RPT_SHOT_DIR when set.
    void screenshots();
};

void TestDBWindow::addTypeSave() {
    BENCH(b);
    // Adds with the mouse from start to finish, each step going through the navigator's buttons.
    b.click(tbbAdd);
    QCOMPARE(b.win->panDBMode->Caption(), u"新增"_qs);
    b.type(b.win->edCode, u"d010"_qs);  // upper case by the control
    b.type(b.win->edName, u"芒果乾"_qs);
    b.type(b.win->edMaker, u"丁廠"_qs);
    b.type(b.win->edDate, u"1130229"_qs);
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.row(u"D010"_qs),
             (QStringList{u"芒果乾"_qs, u"丁廠"_qs, u"1130229"_qs}));  // the mask keeps no literals
    QCOMPARE(b.win->panDBMode->Caption(), u"瀏覽"_qs);
    // A saved record must leave nothing pending, or closing the window would ask about unsaved
    // data.
    QVERIFY(!b.win->master->HasPendingChanges());
}

void TestDBWindow::modifyCancelAsks() {
    BENCH(b);
    b.click(tbbModify);
    QCOMPARE(b.win->panDBMode->Caption(), u"修改"_qs);
    // Selects the old name so that the typing replaces it and does not add to it.
    b.win->edName->selectAll();
    b.type(b.win->edName, u"改過的"_qs);
    // Answered No: the typed value stays.
    MessageService::queueAnswer(mrNo);
    b.click(tbbCancel);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::CancelQuestion()});
    QCOMPARE(b.win->edName->Text(), u"改過的"_qs);
    // Answered Yes: the record as it was.
    MessageService::queueAnswer(mrYes);
    b.click(tbbCancel);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::CancelQuestion()});
    QCOMPARE(b.win->edName->Text(), u"蘋果汁"_qs);
    // Read by the second user: neither the edit nor the cancel reached the database.
    QCOMPARE(b.row(u"A001"_qs).value(0), u"蘋果汁"_qs);
    QCOMPARE(b.win->NAV->DBMode(), dmBrowse);
}

void TestDBWindow::deleteAnsweredCancel() {
    BENCH(b);
    // Forgets the modes passed through while opening, so the list compared below holds this delete
    // alone.
    b.win->modes.clear();
    MessageService::queueAnswer(mrCancel);
    b.click(tbbDelete);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::DeleteQuestion()});
    QCOMPARE(b.count(u"goods"_qs), 5);
    QCOMPARE(b.win->master->RecordCount(), 5);
    // Delete mode is entered before the question and left again when it is refused; the record
    // stays both in the window and in the table.
    QCOMPARE(b.win->modes, (QList<TDBMode>{dmDelete, dmBrowse}));
    // Answered OK: the record goes from the database.
    b.click(tbbNext);
    MessageService::queueAnswer(mrOk);
    b.click(tbbDelete);
    QCOMPARE(b.count(u"goods"_qs), 4);
    // One Next from A001 made A002 the current record, so that is the one that must be gone.
    QVERIFY(b.row(u"A002"_qs).isEmpty());
}

void TestDBWindow::queryByPrefixes() {
    // Fetched here because this test does without BENCH: it builds a database and a window for
    // each case inside one engine row.
    QFETCH(QString, engine);
    // One query: the prefixes typed into code and name, where an empty string leaves the field
    // blank, and the codes that must be found, in order.
    struct Case {
        QString code, name;
        QStringList expected;
    };
    const QList<Case> cases = {
        {u"A"_qs, QString(), {u"A001"_qs, u"A002"_qs}},
        {QString(), u"Apple"_qs, {u"B001"_qs}},  // case-sensitive: "apple" does not match
        {u"A"_qs, u"a"_qs, {u"A002"_qs}},
        {u"C_"_qs, u"100%"_qs, {u"C_01"_qs}},
        {u"C%"_qs, QString(), {}},           // % matches itself only
        {QString(), u"' OR '1'='1"_qs, {}},  // a typed quote is a value
        {QString(), u"x'); DROP TABLE goods; --"_qs, {}},
    };
    // Each turn starts anew, so neither the condition nor the mode of the last case can affect the
    // next. A failed check returns from the function, and the cases after it do not run.
    for (const Case& c : cases) {
        sqltest::FreshDatabase fresh(engine);
        QVERIFY2(fresh.ok(), qPrintable(fresh.error()));
        Bench b(fresh);
        QVERIFY2(b.ready(), qPrintable(fresh.error()));
        // Without this the control would upper-case the code prefix; here it is to be used as
        // typed.
        b.win->edCode->setCharCase(ecNormal);
        b.click(tbbEnterQuery);
        QCOMPARE(b.win->panDBMode->Caption(), u"查詢"_qs);
        // The current record's name must be gone from the control, or it would act as a second
        // condition.
        QCOMPARE(b.win->edName->Text(), QString());
        b.type(b.win->edCode, c.code);
        b.type(b.win->edName, c.name);
        b.click(tbbExecQuery);
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(b.codes(), c.expected);
        // The text with DROP TABLE must end up as a value: the table is still there with its five
        // rows.
        QCOMPARE(b.count(u"goods"_qs), 5);
        QCOMPARE(b.win->panDBMode->Caption(), u"瀏覽"_qs);
    }
}

void TestDBWindow::mustKeyinBlocksSave() {
    BENCH(b);
    b.click(tbbAdd);
    b.type(b.win->edCode, u"E001"_qs);
    // Code and maker are filled in and the name is left empty, so the name is the one thing the
    // save can object to.
    b.type(b.win->edMaker, u"戊廠"_qs);
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList{u"品名不可為空白！！"_qs});
    // Waits for the focus, which may move only after the click has been handled.
    QTRY_COMPARE(QApplication::focusWidget(), b.win->edName);
    // The refused record must not have reached the table, not even without its name.
    QVERIFY(b.row(u"E001"_qs).isEmpty());
    QCOMPARE(b.win->edCode->Text(), u"E001"_qs);
    b.type(b.win->edName, u"補上"_qs);
    // The same record is saved once the name is there; the code typed earlier was kept.
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.row(u"E001"_qs).value(0), u"補上"_qs);
}

void TestDBWindow::remainAndRights() {
    BENCH(b);
    b.click(tbbAdd);
    b.type(b.win->edCode, u"F001"_qs);
    b.type(b.win->edName, u"一"_qs);
    b.type(b.win->edMaker, u"己廠"_qs);
    b.click(tbbOK);
    // The maker is carried into the next new record; the others start empty.
    b.click(tbbAdd);
    QCOMPARE(b.win->edMaker->Text(), u"己廠"_qs);
    QCOMPARE(b.win->edName->Text(), QString());
    // What this Cancel shows is not checked; no later step in the test reads the list, and init()
    // clears it before the next row.
    b.click(tbbCancel);
    // A role without the add right hides add and copy; a later role with every right does
    // not bring them back.
    b.win->master->setUser(TNavRights{false, true, true, true});
    QVERIFY(!(b.win->NAV->VisibleButtons() & nbButton(tbbAdd)));
    // Copying makes a new record too, so it goes together with the add right, while modify stays.
    QVERIFY(!(b.win->NAV->VisibleButtons() & nbButton(tbbCopyRecord)));
    QVERIFY(b.win->NAV->VisibleButtons() & nbButton(tbbModify));
    b.win->master->setUser(TNavRights{});
    QVERIFY(!(b.win->NAV->VisibleButtons() & nbButton(tbbAdd)));
    QVERIFY(!b.win->NAV->GetButton(tbbAdd)->isVisible());
    // Its hot key does nothing either.
    QTest::keyClick(b.win->edName, Qt::Key_F9);
    // Still browsing: a hidden button must not be reachable by its key.
    QCOMPARE(b.win->NAV->DBMode(), dmBrowse);
}

void TestDBWindow::closeWithUnsavedAsks() {
    BENCH(b);
    b.click(tbbModify);
    b.win->edName->selectAll();
    b.type(b.win->edName, u"未存"_qs);
    // Unlike the core window's test, nothing is posted here: a record still being edited must be
    // enough to bring up the question.
    b.win->edName->WritePendingInput();
    MessageService::queueAnswer(mrNo);
    // A refused close returns false and leaves the window open with its text.
    QVERIFY(!b.win->close());
    QCOMPARE(shownTexts(), QStringList{u"資料尚未儲存,確定結束？"_qs});
    QVERIFY(b.win->isVisible());
    QCOMPARE(b.win->edName->Text(), u"未存"_qs);
    MessageService::queueAnswer(mrYes);
    QVERIFY(b.win->close());
    // Closing after Yes throws the edit away; the second user still reads the old name.
    QCOMPARE(b.row(u"A001"_qs).value(0), u"蘋果汁"_qs);
}

void TestDBWindow::packetEdges() {
    // Two records per packet over five goods, so three fetches load them all: 2, then 4, then 5.
    BENCH(b, 2);
    TSqlTableCore* m = b.win->master;
    QCOMPARE(m->RecordCount(), 2);
    // Next onto the last record of the packet fetches the next packet.
    b.click(tbbNext);
    QCOMPARE(m->RecNo(), 2);
    QCOMPARE(m->RecordCount(), 4);
    // From record 2 to 4, the last one loaded, which brings in the final packet with the one
    // record left.
    b.click(tbbNext);
    b.click(tbbNext);
    QCOMPARE(m->RecNo(), 4);
    QCOMPARE(m->RecordCount(), 5);
    b.click(tbbNext);
    // At the end of the data Next is pressed once more and the bar reaches the end.
    QCOMPARE(m->RecNo(), 5);
    QVERIFY(m->IsEOF());
    QVERIFY(!b.win->NAV->GetButton(tbbNext)->isEnabled());
    // Prior onto record 1 is pressed again, which reaches the beginning.
    b.click(tbbFirst);
    b.click(tbbNext);
    b.click(tbbPrior);
    QCOMPARE(m->RecNo(), 1);
    QVERIFY(m->IsBOF());
    QVERIFY(!b.win->NAV->GetButton(tbbPrior)->isEnabled());
    QCOMPARE(b.win->edCode->Text(), u"A001"_qs);
}

void TestDBWindow::otherUserChangedFirst() {
    BENCH(b);
    // The update below comes after the window loaded its records, so the window saves against an
    // original name that no longer matches.
    QSqlQuery q(b.other);
    QVERIFY(q.exec(QStringLiteral("UPDATE goods SET name = '別人改的' WHERE code = 'A001'")));
    b.click(tbbModify);
    b.win->edName->selectAll();
    b.type(b.win->edName, u"我改的"_qs);
    b.click(tbbOK);
    // Kept in a variable because shownTexts() empties the list, and two messages are checked: the
    // conflict first, then the failed save with the core's name.
    const QStringList shown = shownTexts();
    QCOMPARE(shown.value(0), TSqlTableCore::ReconcileMessage());
    QCOMPARE(shown.value(1), u"資料異動失敗!!! (coreGoods)"_qs);
    // The first save must not win over the other user, and what was typed must not be lost from
    // the control.
    QCOMPARE(b.row(u"A001"_qs).value(0), u"別人改的"_qs);
    QCOMPARE(b.win->edName->Text(), u"我改的"_qs);
    // A second save applies the typed values knowingly.
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.row(u"A001"_qs).value(0), u"我改的"_qs);

    // Once more, then Cancel: the other user's values are shown.
    QVERIFY(q.exec(QStringLiteral("UPDATE goods SET name = '又改了' WHERE code = 'A001'")));
    b.click(tbbModify);
    b.win->edName->selectAll();
    b.type(b.win->edName, u"再改"_qs);
    b.click(tbbOK);
    // The update made since the last save brings the conflict up again: saving over it once does
    // not turn the check off.
    QCOMPARE(shownTexts().value(0), TSqlTableCore::ReconcileMessage());
    MessageService::queueAnswer(mrYes);
    b.click(tbbCancel);
    QCOMPARE(b.win->edName->Text(), u"又改了"_qs);
    // Cancel drops the refused change as well, so nothing is left that a later save could apply.
    QVERIFY(!b.win->master->HasPendingChanges());
}

// The parts are entered while their master is still unsaved, so one save has to store the new
// goods record and both part rows.
void TestDBWindow::detailRowsSavedWithMaster() {
    BENCH(b);
    b.click(tbbAdd);
    b.type(b.win->edCode, u"G001"_qs);
    b.type(b.win->edName, u"組合"_qs);
    b.win->edName->WritePendingInput();
    for (int i = 1; i <= 2; ++i) {
        // One part per turn: insert, fill in the number and name, then post, so that the row is
        // complete before the next Insert().
        b.win->detail->Insert();
        b.type(b.win->edSeq, QString::number(i));
        b.type(b.win->edPart, QStringLiteral("零件%1").arg(i));
        b.win->edPart->WritePendingInput();
        b.win->detail->Post();
    }
    // Four panels with just two parts entered: the panel count is the grid's own, not the number
    // of records.
    QCOMPARE(b.win->grid->PanelCount(), 4);
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList());
    // The sample goods come without parts in this file, so the table holds these two and nothing
    // else.
    QCOMPARE(b.count(u"goods_part"_qs), 2);
    // Deleting the master takes its parts along.
    MessageService::queueAnswer(mrOk);
    b.click(tbbDelete);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::DeleteQuestion()});
    // No parts may be left behind without their master.
    QCOMPARE(b.count(u"goods_part"_qs), 0);
    QVERIFY(b.row(u"G001"_qs).isEmpty());
}

namespace {

// Registers the connection under the given name and opens it. The local handle is gone on return,
// so callers fetch the connection by name and can remove it later. It stays registered even when
// open() fails.
bool openOn(const QString& name, int port, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setUserName(QStringLiteral("postgres"));
    db.setDatabaseName(database);
    // Keeps an attempt against a stopped server from waiting longer than five seconds.
    db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    return db.open();
}

}  // namespace

// The cluster stops under the window: the next save says so and keeps what was typed; with the
// cluster back, the save goes through a new connection.
void TestDBWindow::databaseGoesAway() {
    // Started for this test alone, since stopping a shared server would break the others.
    OwnCluster cluster;
    QVERIFY2(cluster.ok(), "the test's own PostgreSQL cluster did not start");
    // One connection for the window and one for checking the result; the names outlive the inner
    // block, where the handles are, for the removal at the end.
    const QString app = QStringLiteral("away_app"), admin = QStringLiteral("away_admin");
    {
        QVERIFY(openOn(admin, cluster.port(), QStringLiteral("postgres")));
        QVERIFY(openOn(app, cluster.port(), QStringLiteral("postgres")));
        // A handle that lives inside the block, as removeDatabase() below needs it gone.
        QSqlDatabase adb = QSqlDatabase::database(admin);
        QVERIFY(goods::createSchema(adb));
        QVERIFY(goods::addGoods(adb, u"A001"_qs, u"蘋果汁"_qs));
        // Not in use during the outage; it is opened anew once the cluster runs again.
        adb.close();
        auto win = std::make_unique<TfmGoods>(app, params());
        win->master->Open();
        win->show();
        QApplication::setActiveWindow(win.get());
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        QTest::mouseClick(win->NAV->GetButton(tbbModify), Qt::LeftButton);
        win->edName->setFocus();
        win->edName->selectAll();
        // Typed but neither posted nor saved when the server goes away.
        QTest::keyClicks(win->edName, QStringLiteral("typed"));

        QVERIFY(cluster.stop());
        QTest::mouseClick(win->NAV->GetButton(tbbOK), Qt::LeftButton);
        // One message and no second one about a failed save, unlike a conflict with another user.
        QCOMPARE(shownTexts(), QStringList{TSqlTableCore::ConnectionLostMessage()});
        QCOMPARE(win->edName->Text(), u"typed"_qs);
        QVERIFY(win->master->HasPendingChanges());

        QVERIFY(cluster.start());
        // The same button again, with no reconnecting by the test; the change kept as pending is
        // now applied.
        QTest::mouseClick(win->NAV->GetButton(tbbOK), Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList());
        QVERIFY(!win->master->HasPendingChanges());
        QVERIFY(adb.open());
        QSqlQuery q(adb);
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM goods WHERE code = 'A001'")) && q.next());
        // Read over the other connection, which proves that the save reached the database and not
        // just the window.
        QCOMPARE(q.value(0).toString(), u"typed"_qs);
        // The window goes before its connection is closed under it.
        win.reset();
        // With false, a closed connection is handed over as it is and not opened first.
        QSqlDatabase::database(app, false).close();
        adb.close();
    }
    // Done outside the block, after the handles and the query are gone.
    QSqlDatabase::removeDatabase(app);
    QSqlDatabase::removeDatabase(admin);
}

void TestDBWindow::screenshots() {
    const QString dir = qEnvironmentVariable("RPT_SHOT_DIR");
    // An ordinary run skips this; with the variable set, a directory that does not exist makes
    // save() fail.
    if (dir.isEmpty()) QSKIP("RPT_SHOT_DIR not set");
    sqltest::FreshDatabase fresh(sqltest::kSqlite);
    Bench b(fresh);
    QVERIFY(b.ready());
    QSqlQuery q(b.other);
    // Both places marked %1 take the number, so the first turn inserts part 1 named 零件1. Four
    // parts are enough to fill the grid's four panels.
    for (int i = 1; i <= 4; ++i)
        q.exec(QStringLiteral("INSERT INTO goods_part VALUES ('A001', %1, '零件%1')").arg(i));
    // The parts were inserted behind the window's back; moving off A001 and back makes the detail
    // read them.
    b.win->master->Next();
    b.win->master->First();
    QVERIFY(b.win->grab().save(dir + QStringLiteral("/browse.png")));
    b.click(tbbModify);
    b.win->edName->selectAll();
    b.type(b.win->edName, u"蘋果汁改"_qs);
    QVERIFY(b.win->grab().save(dir + QStringLiteral("/edit.png")));
    // Cancel asks because the name was changed, and the window must be browsing before a query is
    // entered.
    MessageService::queueAnswer(mrYes);
    b.click(tbbCancel);
    b.click(tbbEnterQuery);
    b.type(b.win->edCode, u"A"_qs);
    // The query is not run, so the picture shows the prefix in an otherwise blank form.
    QVERIFY(b.win->grab().save(dir + QStringLiteral("/query.png")));
}

QTEST_MAIN(TestDBWindow)
#include "test_DBWindow.moc"
