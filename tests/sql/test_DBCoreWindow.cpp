// The goods window bound to data cores (the client query over the application server's
// providers), driven by keyboard and mouse on both engines: add, save and read back from a
// second connection; modify and cancel with the question; delete answered Cancel; the two-step
// query with prefixes (hostile values and letter case included); the must-key-in check; the
// carried value; role rights; the close question; packet edges; a record another user changed
// first; the parts grid on the master's record.
#include "GoodsCoreWindow.h"
#include "GoodsWindow.h"
#include "OwnCluster.h"
#include "SqlTestDb.h"
#include "WindowInput.h"

#include "framework/MessageBoxes.h"
#include "framework/data/gui/DataMessageBoxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSqlError>
#include <QTest>

#include <unistd.h>

namespace {

QStringList params() {
    return {QStringLiteral("/opt/rpt/rpt1106"), QStringLiteral("GOODS"),
            QStringLiteral("商品資料")};
}

using wintest::shownTexts;

// What a test works with: the window on its own connection and `other`, a second connection that
// sees only what the window has really committed. `win` is declared last, so it is destroyed
// first, while `other` and the database behind `fresh` still exist.
struct Bench {
    sqltest::FreshDatabase& fresh;
    QSqlDatabase other;  // a second user
    std::unique_ptr<TfmGoodsCore> win;

    // `packet` is how many records the window fetches at a time. The default of 5 brings all five
    // sample goods at once; packetEdges passes 2 to see the fetches happen.
    explicit Bench(sqltest::FreshDatabase& f, int packet = 5) : fresh(f) {
        other = fresh.connect();
        // Returning here leaves `win` null. A constructor can't fail a Qt test, so ready() reports
        // it and BENCH stops the test with the database's error.
        if (!other.isValid() || !goods::createSchema(other)) return;
        goods::addSampleGoods(other);
        QSqlQuery q(other);
        // Two parts for A001, one for A002 and none for the other goods: partsFollowTheMaster
        // counts on 2 and then 1, and deleteAnsweredCancel on a record without parts.
        q.exec(QStringLiteral("INSERT INTO goods_part VALUES ('A001', 1, '瓶蓋')"));
        q.exec(QStringLiteral("INSERT INTO goods_part VALUES ('A001', 2, '標籤')"));
        q.exec(QStringLiteral("INSERT INTO goods_part VALUES ('A002', 1, '紙盒')"));
        // The window is given a function that opens connections, not a connection. It holds `f` by
        // reference, so the FreshDatabase must outlive the window; BENCH declares `fresh` before
        // the bench for that.
        win = std::make_unique<TfmGoodsCore>(
            [&f](QString* error) {
                QSqlDatabase db = f.connect();
                if (!db.isOpen()) *error = f.error();
                return db;
            },
            params());
        // Set before open(), so that the first fetch already has this size.
        win->master.setPacketRecords(packet);
        win->open();
        win->show();
        // Simulated keys and focus checks depend on the window being the active one; ready() waits
        // until it is.
        QApplication::setActiveWindow(win.get());
    }
    bool ready() const { return win && QTest::qWaitForWindowActive(win.get()); }

    void click(TButtonID id) { QTest::mouseClick(win->NAV->GetButton(id), Qt::LeftButton); }
    void type(QWidget* w, const QString& text) { wintest::type(w, text); }
    void retype(THDBEdit* e, const QString& text) { wintest::retype(e, text); }
    // Reads the stored name through the second connection. The result is empty both when no such
    // record exists and when the query fails.
    QString name(const QString& code) {
        QSqlQuery q(other);
        q.prepare(QStringLiteral("SELECT name FROM goods WHERE code = ?"));
        q.addBindValue(code);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // Gives -1 when the query fails, so that a failure can't pass for a count of 0.
    int count(const QString& sql) {
        QSqlQuery q(other);
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    // Lists the codes in the data set's own order by walking it from first to last. The walk moves
    // the current record, so the controls are held meanwhile and the position is put back before
    // they are released; otherwise the edits would follow each step.
    QStringList codes() {
        TDataSet* d = win->master.DataSet();
        QStringList list;
        const int at = d->RecNo();
        d->DisableControls();
        for (d->First(); !d->Eof(); d->Next()) list << d->FieldByName(u"code"_qs)->Text();
        // An empty data set has no record to return to.
        if (at > 0) d->SetRecNo(at);
        d->EnableControls();
        return list;
    }
};

}  // namespace

// A macro and not a function because QVERIFY2 returns from the function it stands in, which must
// be the test itself. `##__VA_ARGS__` drops the comma when no packet size is given, so BENCH(b)
// and BENCH(b, 2) both work.
#define BENCH(b, ...)              \
    SQLTEST_FRESH(fresh);          \
    Bench b(fresh, ##__VA_ARGS__); \
    QVERIFY2(b.ready(), qPrintable(fresh.error()))

class TestDBCoreWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The process id keeps the name distinct between test programs running at the same time.
        TfmBase::setSharedMemoryName(
            QStringLiteral("Tavilo DB Core Window Mem %1").arg(::getpid()));
        InstallDataMessageBoxes();
    }
    // Runs before each test and each of its data rows. Message boxes take their answers from
    // queueAnswer() instead of waiting for a user, and takeShown() drops messages left by the row
    // before, so that shownTexts() reports just this one's.
    void init() {
        MessageService::setScripted(true);
        MessageService::takeShown();
    }

    void addTypeSave_data() { sqltest::addEngineRows(); }
    void addTypeSave();
    void modifyCancelAsks_data() { sqltest::addEngineRows(); }
    void modifyCancelAsks();
    void deleteAnsweredCancel_data() { sqltest::addEngineRows(); }
    void deleteAnsweredCancel();
    void queryByPrefixes_data();
    void queryByPrefixes();
    void failedQueryReleasesControls_data() { sqltest::addEngineRows(); }
    void failedQueryReleasesControls();
    void queryKeepsItsOrder_data() { sqltest::addEngineRows(); }
    void queryKeepsItsOrder();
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
    void partsFollowTheMaster_data() { sqltest::addEngineRows(); }
    void partsFollowTheMaster();
    // Has no engine rows: it stops and starts a PostgreSQL server of its own, which the databases
    // used by the other tests must not suffer.
    void databaseGoesAway();
    // Pictures of the window in browse, edit and query modes, into RPT_SHOT_DIR when set.
    void screenshots();
};

void TestDBCoreWindow::addTypeSave() {
    BENCH(b);
    b.win->edCode->setFocus();
    QTest::keyClick(b.win->edCode, Qt::Key_F9);  // the add button's hot key
    QCOMPARE(b.win->NAV->DBMode(), dmAdd);
    QCOMPARE(b.win->panDBMode->Caption(), u"新增"_qs);
    // Typed in lower case and looked up below as D010: the code edit turns letters into capitals,
    // which other tests switch off with ecNormal.
    b.type(b.win->edCode, u"d010"_qs);
    b.type(b.win->edName, u"芒果乾"_qs);
    b.type(b.win->edMaker, u"丁廠"_qs);
    b.type(b.win->edDate, u"1130229"_qs);
    // The key is pressed inside the date edit, which has not been left yet. The count below
    // includes regdate, so it also proves that the text of the field still being edited reaches
    // the row.
    QTest::keyClick(b.win->edDate, Qt::Key_F4);  // save
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.name(u"D010"_qs), u"芒果乾"_qs);
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM goods WHERE code = 'D010' AND maker = '丁廠' AND "
                     "regdate = '1130229'"_qs),
             1);
    QCOMPARE(b.win->panDBMode->Caption(), u"瀏覽"_qs);
    QVERIFY(!b.win->master.HasPendingChanges());
}

void TestDBCoreWindow::modifyCancelAsks() {
    BENCH(b);
    b.click(tbbModify);
    QCOMPARE(b.win->panDBMode->Caption(), u"修改"_qs);
    b.retype(b.win->edName, u"改過的"_qs);
    // Puts the typed text into the record before Cancel is pressed, so that there is a change to
    // ask about.
    b.win->edName->WritePendingInput();
    // Answers are queued before the click, because the question is asked and answered while the
    // click is being handled.
    MessageService::queueAnswer(mrNo);
    b.click(tbbCancel);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::CancelQuestion()});
    // After No the typed text is still there; after Yes below, the stored name returns. The
    // database keeps its value throughout, since nothing was saved.
    QCOMPARE(b.win->edName->Text(), u"改過的"_qs);
    MessageService::queueAnswer(mrYes);
    b.click(tbbCancel);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::CancelQuestion()});
    QCOMPARE(b.win->edName->Text(), u"蘋果汁"_qs);
    QCOMPARE(b.name(u"A001"_qs), u"蘋果汁"_qs);
    QCOMPARE(b.win->NAV->DBMode(), dmBrowse);
}

void TestDBCoreWindow::deleteAnsweredCancel() {
    BENCH(b);
    // Drops the mode changes made while the window opened, so that the list compared below holds
    // only those of the delete.
    b.win->modes.clear();
    MessageService::queueAnswer(mrCancel);
    b.click(tbbDelete);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::DeleteQuestion()});
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM goods"_qs), 5);
    // The delete mode is entered before the question is answered, and Cancel leads back to
    // browsing, so handlers of the mode change see both steps.
    QCOMPARE(b.win->modes, (QList<TDBMode>{dmDelete, dmBrowse}));
    b.click(tbbNext);
    b.click(tbbNext);
    b.click(tbbNext);  // B002, which has no parts
    QCOMPARE(b.win->edCode->Text(), u"B002"_qs);
    MessageService::queueAnswer(mrOk);
    b.click(tbbDelete);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::DeleteQuestion()});
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM goods"_qs), 4);
    QVERIFY(b.name(u"B002"_qs).isEmpty());
}

// Each case is made once per engine, since the two differ in how they match text. An empty code or
// name means nothing is typed in that field, so it sets no condition.
void TestDBCoreWindow::queryByPrefixes_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres}) {
        const QByteArray e = engine.toLatin1();
        QTest::newRow(QByteArray(e + " code").constData())
            << engine << u"A"_qs << QString() << QStringList{u"A001"_qs, u"A002"_qs};
        // Only B001 is expected for "Apple", and the next case finds A002 with a small "a": letter
        // case counts on both engines, although SQLite's LIKE ignores it for ASCII letters by
        // default.
        QTest::newRow(QByteArray(e + " case").constData())
            << engine << QString() << u"Apple"_qs << QStringList{u"B001"_qs};
        // Code "A" alone gives A001 and A002; the name prefix narrows that to A002, so the
        // conditions of two fields must both hold.
        QTest::newRow(QByteArray(e + " two").constData())
            << engine << u"A"_qs << u"a"_qs << QStringList{u"A002"_qs};
        // The characters `_` and `%` are to be matched as themselves. This case alone would not
        // prove it, as C_01 also fits `C_` read as a pattern; the next one does, since `C%` as a
        // pattern would find C_01 but is expected to find nothing.
        QTest::newRow(QByteArray(e + " wildcards").constData())
            << engine << u"C_"_qs << u"100%"_qs << QStringList{u"C_01"_qs};
        QTest::newRow(QByteArray(e + " percent").constData())
            << engine << u"C%"_qs << QString() << QStringList{};
        // Typed SQL has to stay a plain value: no name starts with this text, so no record is
        // found. Were the quote to end the value, the OR would match every record.
        QTest::newRow(QByteArray(e + " quote").constData())
            << engine << QString() << u"' OR '1'='1"_qs << QStringList{};
        QTest::newRow(QByteArray(e + " drop").constData())
            << engine << QString() << u"x'); DROP TABLE goods; --"_qs << QStringList{};
    }
}

void TestDBCoreWindow::queryByPrefixes() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    BENCH(b);
    // Without this the edit would change the case of typed letters; the code has to reach the
    // query as the data row gives it.
    b.win->edCode->setCharCase(ecNormal);
    b.click(tbbEnterQuery);
    QCOMPARE(b.win->panDBMode->Caption(), u"查詢"_qs);
    // Query mode starts with blank fields, not with the values of the record shown before.
    QCOMPARE(b.win->edName->Text(), QString());
    b.type(b.win->edCode, code);
    b.type(b.win->edName, name);
    b.click(tbbExecQuery);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.codes(), expected);
    // The full count shows that the query only narrowed what the window shows and that the table
    // survived the hostile values.
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM goods"_qs), 5);
    QCOMPARE(b.win->panDBMode->Caption(), u"瀏覽"_qs);
}

// A query the engine refuses (its table gone meanwhile) is reported, and the controls held
// while it ran follow the data set again: opened anew, it shows in them.
void TestDBCoreWindow::failedQueryReleasesControls() {
    BENCH(b);
    b.click(tbbEnterQuery);
    b.type(b.win->edCode, u"A002"_qs);
    // Renamed through the second connection after query mode was entered, so that it is the
    // execution of the query which fails, not the entry.
    QVERIFY(QSqlQuery(b.other).exec(u"ALTER TABLE goods RENAME TO goods_away"_qs));
    b.click(tbbExecQuery);
    QCOMPARE(shownTexts().size(), 1);
    TDataSet* d = b.win->master.DataSet();
    QVERIFY(!d->Active());
    QVERIFY(!d->ControlsDisabled());
    QVERIFY(QSqlQuery(b.other).exec(u"ALTER TABLE goods_away RENAME TO goods"_qs));
    // The SQL still carries the condition typed before the failure, so opening it again finds A002
    // alone. The edits showing that record prove that the controls were released.
    b.win->master.Open();
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.codes(), QStringList{u"A002"_qs});
    QCOMPARE(b.win->edCode->Text(), u"A002"_qs);
    QCOMPARE(b.win->edName->Text(), b.name(u"A002"_qs));
}

// SQL with an order and no WHERE: the typed condition goes before the order, which holds, also
// when the query is made again from its own text; a query the engine refuses, started by the
// hot key, is shown as a message.
void TestDBCoreWindow::queryKeepsItsOrder() {
    BENCH(b);
    b.win->master.Close();
    b.win->master.setSQL(u"SELECT code, name, maker, regdate, qty FROM goods ORDER BY code DESC"_qs);
    b.win->master.Open();
    b.win->edCode->setCharCase(ecNormal);
    // The second run starts from the SQL the first one left. Four lines both times means the old
    // condition is replaced; were it added again, the text would grow with each query.
    for (int run = 0; run < 2; ++run) {
        b.click(tbbEnterQuery);
        b.type(b.win->edCode, u"A"_qs);
        b.click(tbbExecQuery);
        QCOMPARE(shownTexts(), QStringList());
        // The order is descending, so A002 comes before A001. In ascending order the same two
        // records would come the other way round.
        QCOMPARE(b.codes(), (QStringList{u"A002"_qs, u"A001"_qs}));
        // No query parameter and no handler for it: one empty line all the same, after the
        // condition and before the order.
        const QStringList sql = b.win->master.SQL();
        QCOMPARE(sql.size(), 4);
        QCOMPARE(sql[2], QString());
        QCOMPARE(sql[3], u"ORDER BY code DESC"_qs);
    }
    // With both: the parameter's line and the handler's text, each a line.
    b.win->NAV->setQueryParam(u" AND qty >= 0"_qs);
    // The handler assigns its whole string, yet the line from setQueryParam() is still expected
    // below: the two are kept apart, and the handler can't overwrite the parameter.
    b.win->NAV->OnQueryParam = [](QObject*, QString& p) { p = u" AND qty < 100000"_qs; };
    b.click(tbbEnterQuery);
    b.type(b.win->edCode, u"A"_qs);
    b.click(tbbExecQuery);
    QCOMPARE(shownTexts(), QStringList());
    // mid(2) skips the select line and the condition. With both texts given there are five lines,
    // and the empty one of the earlier runs is gone.
    QCOMPARE(b.win->master.SQL().mid(2),
             (QStringList{u" AND qty >= 0"_qs, u" AND qty < 100000"_qs, u"ORDER BY code DESC"_qs}));
    QCOMPARE(b.codes(), (QStringList{u"A002"_qs, u"A001"_qs}));
    b.win->NAV->setQueryParam(QString());
    b.win->NAV->OnQueryParam = nullptr;
    b.click(tbbEnterQuery);
    QVERIFY(QSqlQuery(b.other).exec(u"ALTER TABLE goods RENAME TO goods_away"_qs));
    QTest::keyClick(b.win->edCode, Qt::Key_F6);  // the hot key of the query's execution
    QCOMPARE(shownTexts().size(), 1);
    QVERIFY(!b.win->master.DataSet()->ControlsDisabled());
    QVERIFY(QSqlQuery(b.other).exec(u"ALTER TABLE goods_away RENAME TO goods"_qs));
}

void TestDBCoreWindow::mustKeyinBlocksSave() {
    BENCH(b);
    b.click(tbbAdd);
    b.type(b.win->edCode, u"E001"_qs);
    b.type(b.win->edMaker, u"戊廠"_qs);
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList{u"品名不可為空白！！"_qs});
    // The focus may move only after the event loop has run, so this polls instead of comparing
    // once.
    QTRY_COMPARE(QApplication::focusWidget(), b.win->edName);
    QVERIFY(b.name(u"E001"_qs).isEmpty());
    // The refused save leaves the record in add mode with its text, so filling in the name and
    // pressing OK again is enough.
    QCOMPARE(b.win->edCode->Text(), u"E001"_qs);
    b.type(b.win->edName, u"補上"_qs);
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.name(u"E001"_qs), u"補上"_qs);
}

void TestDBCoreWindow::remainAndRights() {
    BENCH(b);
    b.click(tbbAdd);
    b.type(b.win->edCode, u"F001"_qs);
    b.type(b.win->edName, u"一"_qs);
    b.type(b.win->edMaker, u"己廠"_qs);
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList());
    b.click(tbbAdd);
    // The maker is carried from the record just saved into the next new one; the name is not.
    QCOMPARE(b.win->edMaker->Text(), u"己廠"_qs);
    QCOMPARE(b.win->edName->Text(), QString());
    b.click(tbbCancel);
    // Empties the list of shown messages; whether this Cancel asked anything is not checked here.
    shownTexts();
    b.win->user.setRights(urModify | urDelete | urQuery);
    QVERIFY(!(b.win->NAV->VisibleButtons() & nbButton(tbbAdd)));
    QVERIFY(!(b.win->NAV->VisibleButtons() & nbButton(tbbCopyRecord)));
    QVERIFY(b.win->NAV->VisibleButtons() & nbButton(tbbModify));
    // Rights only take buttons away: giving all of them back does not show Add again. The hot key
    // follows the button, so F9, which starts an add in addTypeSave, leaves the window browsing.
    b.win->user.setRights(urAll);
    QVERIFY(!(b.win->NAV->VisibleButtons() & nbButton(tbbAdd)));
    QVERIFY(!b.win->NAV->GetButton(tbbAdd)->isVisible());
    QTest::keyClick(b.win->edName, Qt::Key_F9);
    QCOMPARE(b.win->NAV->DBMode(), dmBrowse);
}

void TestDBCoreWindow::closeWithUnsavedAsks() {
    BENCH(b);
    b.click(tbbModify);
    b.retype(b.win->edName, u"未存"_qs);
    b.win->edName->WritePendingInput();
    // Post() ends the editing of the record but does not send it to the database. The change is
    // then only pending, and closing must still ask about it.
    b.win->master.Post();
    MessageService::queueAnswer(mrNo);
    // close() returns false when the window refuses to close, as it does after No. After Yes it
    // closes and the change is dropped, so A001 keeps its stored name.
    QVERIFY(!b.win->close());
    QCOMPARE(shownTexts(), QStringList{u"資料尚未儲存,確定結束？"_qs});
    QVERIFY(b.win->isVisible());
    QCOMPARE(b.win->edName->Text(), u"未存"_qs);
    MessageService::queueAnswer(mrYes);
    QVERIFY(b.win->close());
    QCOMPARE(b.name(u"A001"_qs), u"蘋果汁"_qs);
}

void TestDBCoreWindow::packetEdges() {
    BENCH(b, 2);
    TDataSet* d = b.win->master.DataSet();
    // Five goods in packets of two: 2 records after opening, 4 after the next packet, and 5 once
    // Last has fetched the rest.
    QCOMPARE(d->RecordCount(), 2);
    b.click(tbbNext);
    QCOMPARE(d->RecNo(), 2);
    QCOMPARE(d->RecordCount(), 4);  // the next packet, fetched at the packet's last record
    b.click(tbbLast);
    QCOMPARE(d->RecordCount(), 5);
    b.click(tbbFirst);
    b.click(tbbNext);
    b.click(tbbPrior);  // onto record 1: pressed again, which reaches the beginning
    QCOMPARE(d->RecNo(), 1);
    QVERIFY(d->Bof());
    QVERIFY(!b.win->NAV->GetButton(tbbPrior)->isEnabled());
}

void TestDBCoreWindow::otherUserChangedFirst() {
    BENCH(b);
    QSqlQuery q(b.other);
    // Done after the window has read A001, so the original values it holds for that record are
    // already out of date when it saves.
    QVERIFY(q.exec(QStringLiteral("UPDATE goods SET name = '別人改的' WHERE code = 'A001'")));
    b.click(tbbModify);
    b.retype(b.win->edName, u"我改的"_qs);
    b.click(tbbOK);
    const QStringList shown = shownTexts();
    // Only the start of the message is compared, as more text follows it. value(0) gives an empty
    // string when nothing was shown, so the check fails instead of reading past the list.
    QVERIFY2(shown.value(0).startsWith(u"資料已被其他使用者異動,資料無法更新,"_qs),
             qPrintable(shown.join(u" | "_qs)));
    QCOMPARE(b.name(u"A001"_qs), u"別人改的"_qs);
    QCOMPARE(b.win->edName->Text(), u"我改的"_qs);
    QVERIFY(b.win->master.HasPendingChanges());
    // The record's original values were read again: a second save applies the typed values
    // knowingly.
    b.click(tbbOK);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.name(u"A001"_qs), u"我改的"_qs);
    QVERIFY(!b.win->master.HasPendingChanges());

    // Once more, then Cancel: the other user's values are shown, the other fields as stored.
    QVERIFY(
        q.exec(QStringLiteral("UPDATE goods SET name = '又改了', maker = '戊廠' "
                              "WHERE code = 'A001'")));
    b.click(tbbModify);
    b.retype(b.win->edName, u"再改"_qs);
    b.click(tbbOK);
    QVERIFY(shownTexts().value(0).startsWith(u"資料已被其他使用者異動,資料無法更新,"_qs));
    QCOMPARE(b.win->edName->Text(), u"再改"_qs);
    QCOMPARE(b.win->edMaker->Text(), u"戊廠"_qs);  // not typed: the stored value
    MessageService::queueAnswer(mrYes);
    b.click(tbbCancel);
    QCOMPARE(shownTexts(), QStringList{THCoreNavigator::CancelQuestion()});
    // Cancel goes back to the values read again after the refused save, not to those the window
    // had before this edit.
    QCOMPARE(b.win->edName->Text(), u"又改了"_qs);
    QVERIFY(!b.win->master.HasPendingChanges());
    QCOMPARE(b.name(u"A001"_qs), u"又改了"_qs);
}

void TestDBCoreWindow::partsFollowTheMaster() {
    BENCH(b);
    QCOMPARE(b.win->detail.DataSet()->RecordCount(), 2);
    QCOMPARE(b.win->edPart->Text(), u"瓶蓋"_qs);
    b.click(tbbNext);
    QCOMPARE(b.win->detail.DataSet()->RecordCount(), 1);
    QCOMPARE(b.win->edPart->Text(), u"紙盒"_qs);
    // Four panels while the detail has one record: the number of panels does not depend on how
    // many records there are.
    QCOMPARE(b.win->grid->PanelCount(), 4);
    // A part typed into the grid is saved with the master's save.
    b.click(tbbModify);
    // Only the sequence and the part are typed. The row is looked up below under A002, so its code
    // must come from the master's current record.
    b.win->detail.Insert();
    b.type(b.win->edSeq, u"2"_qs);
    b.type(b.win->edPart, u"吸管"_qs);
    QTest::keyClick(b.win->edPart, Qt::Key_F4);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM goods_part WHERE code = 'A002'"_qs), 2);
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM goods_part WHERE code = 'A002' AND seq = 2 AND "
                     "part = '吸管'"_qs),
             1);
}

// The cluster stops under the window: the next save says so and keeps what was typed; with the
// cluster back, the save goes through a new connection.
void TestDBCoreWindow::databaseGoesAway() {
    OwnCluster cluster;
    QVERIFY2(cluster.ok(), "the test's own PostgreSQL cluster did not start");
    int serial = 0;
    QStringList names;
    // Opens one connection per call, for the window as well as for the test. Each gets a new name,
    // away_1, away_2 and so on, because addDatabase() with a name in use replaces the connection
    // of that name. The names are kept for the clean-up at the end.
    auto connect = [&](QString* error) {
        const QString name = QStringLiteral("away_%1").arg(++serial);
        names << name;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(cluster.port());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("postgres"));
        // Limits how long an attempt to connect may wait, so that saving while the server is down
        // can't hang the test.
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        if (!db.open()) *error = db.lastError().text();
        return db;
    };
    {
        QString error;
        QSqlDatabase admin = connect(&error);
        QVERIFY2(admin.isOpen(), qPrintable(error));
        QVERIFY(goods::createSchema(admin));
        QVERIFY(goods::addGoods(admin, u"A001"_qs, u"蘋果汁"_qs));
        admin.close();
        auto win = std::make_unique<TfmGoodsCore>(connect, params());
        win->open();
        win->show();
        QApplication::setActiveWindow(win.get());
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        QTest::mouseClick(win->NAV->GetButton(tbbModify), Qt::LeftButton);
        win->edName->setFocus();
        win->edName->selectAll();
        QTest::keyClicks(win->edName, QStringLiteral("typed"));

        // Stopped with the name typed but not yet saved, so the save is the first thing to meet
        // the lost connection.
        QVERIFY(cluster.stop());
        QTest::mouseClick(win->NAV->GetButton(tbbOK), Qt::LeftButton);
        const QStringList shown = shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(u"與資料庫的連線已中斷\r錯誤訊息："_qs), qPrintable(shown[0]));
        QCOMPARE(win->edName->Text(), u"typed"_qs);
        QVERIFY(win->master.HasPendingChanges());
        // Still away: said again, nothing lost.
        QTest::mouseClick(win->NAV->GetButton(tbbOK), Qt::LeftButton);
        QCOMPARE(shownTexts().size(), 1);
        QCOMPARE(win->edName->Text(), u"typed"_qs);

        QVERIFY(cluster.start());
        // Nothing is typed again: the pending change from before the stop is what gets saved, so
        // it must have outlasted two failed saves.
        QTest::mouseClick(win->NAV->GetButton(tbbOK), Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList());
        QVERIFY(!win->master.HasPendingChanges());
        QCOMPARE(win->edName->Text(), u"typed"_qs);
        // Opened anew, since it was closed before the stop; it reads the name back apart from the
        // window's own connection.
        QVERIFY(admin.open());
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM goods WHERE code = 'A001'")) && q.next());
        QCOMPARE(q.value(0).toString(), u"typed"_qs);
        q.finish();
        admin.close();
        // The window goes before its connections are closed, as it still uses one of them.
        win.reset();
        // The `false` keeps database() from opening a closed connection just to hand it over.
        for (const QString& n : std::as_const(names)) QSqlDatabase::database(n, false).close();
    }
    for (const QString& n : std::as_const(names)) QSqlDatabase::removeDatabase(n);
}

void TestDBCoreWindow::screenshots() {
    const QString dir = qEnvironmentVariable("RPT_SHOT_DIR");
    if (dir.isEmpty()) QSKIP("RPT_SHOT_DIR not set");
    // Built by hand instead of with BENCH, as this test has no engine rows; the pictures are taken
    // on SQLite only.
    sqltest::FreshDatabase fresh(sqltest::kSqlite);
    Bench b(fresh);
    QVERIFY(b.ready());
    QVERIFY(b.win->grab().save(dir + QStringLiteral("/core_browse.png")));
    b.click(tbbModify);
    b.retype(b.win->edName, u"蘋果汁改"_qs);
    QVERIFY(b.win->grab().save(dir + QStringLiteral("/core_edit.png")));
    // The retyped name makes Cancel ask; Yes drops the change, so the query picture starts from a
    // window that is browsing again.
    MessageService::queueAnswer(mrYes);
    b.click(tbbCancel);
    b.click(tbbEnterQuery);
    b.type(b.win->edCode, u"A"_qs);
    QVERIFY(b.win->grab().save(dir + QStringLiteral("/core_query.png")));
}

QTEST_MAIN(TestDBCoreWindow)
#include "test_DBCoreWindow.moc"
