// The client data set on a provider of the SQL application server, on both engines: packets on
// demand (also while other statements run), the change log applied in one call, the refusals
// and their codes, CancelUpdates, bound values only, and the server's transactions.
#include "SqlTestDb.h"
#include "platform/data/DataMessages.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TSqlAppServer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlRecord>

namespace {

// Fixture registers the table under this name and open() sets the same name on its data sets. The
// two must agree, because a name unknown to the server makes Open() throw, as otherRefusals
// checks.
const QString kProvider = QStringLiteral("pT");

// A table t(k key, name, n, u unique) with rows k = 1 … rows, name "r<k>", n = k, u "u<k>", and
// the server over a connection of its own.
struct Fixture {
    explicit Fixture(sqltest::FreshDatabase& database, int rows = 12,
                     const QString& registered = QStringLiteral("t"))
        : fresh(database) {
        db = fresh.connect();
        QSqlQuery q(db);
        ok =
            q.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, name VARCHAR(60), "
                                  "n INTEGER, u VARCHAR(10) UNIQUE)"));
        for (int k = 1; ok && k <= rows; ++k)
            ok = q.exec(QStringLiteral("INSERT INTO t VALUES (%1, 'r%1', %1, 'u%1')").arg(k));
        server = std::make_unique<TSqlAppServer>(db, 300);
        server->RegisterProvider(kProvider, registered, {QStringLiteral("k")});
    }
    std::unique_ptr<TClientDataSet> open(int packetRecords = -1, const QString& sql = {}) {
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetAppServer(server.get());
        ds->SetProviderName(kProvider);
        ds->SetPacketRecords(packetRecords);
        if (!sql.isEmpty()) {
            server->provider(kProvider)->DataRequest(QVariantList{4096, 4097, sql});
            ds->Params().ParseSQL(sql);
        }
        return ds;
    }
    // A value of the table as a second connection sees it (null when the row is gone).
    QVariant valueSeenByOther(const QString& column, int k) {
        if (!other.isOpen()) other = fresh.connect();
        QSqlQuery q(other);
        q.prepare(QStringLiteral("SELECT %1 FROM t WHERE k = ?").arg(column));
        q.addBindValue(k);
        if (!q.exec() || !q.next()) return {};
        return q.value(0);
    }
    int countSeenByOther() {
        if (!other.isOpen()) other = fresh.connect();
        QSqlQuery q(other);
        return q.exec(QStringLiteral("SELECT count(*) FROM t")) && q.next() ? q.value(0).toInt()
                                                                            : -1;
    }
    bool execOther(const QString& sql) {
        if (!other.isOpen()) other = fresh.connect();
        return QSqlQuery(other).exec(sql);
    }

    // Kept as a reference because the second connection is made later, on demand. The database
    // object must therefore outlive the fixture.
    sqltest::FreshDatabase& fresh;
    QSqlDatabase db;
    // Starts out as an invalid connection, for which isOpen() is false. That is what triggers the
    // connect in the helpers.
    QSqlDatabase other;
    // Declared after db, so it is destroyed before the connection it works on.
    std::unique_ptr<TSqlAppServer> server;
    bool ok = false;
};

// Writes into the current row without posting: the data set must be in Edit() or Append() before,
// and the caller posts afterwards. An empty QVariant sets the field to NULL.
void setField(TDataSet& ds, const char* name, const QVariant& v) {
    ds.FieldByName(QString::fromLatin1(name))->SetValue(v);
}

// Adds a row to the data set and its change log; the database sees it at ApplyUpdates(). n is left
// unset. Key 100 gets the name "new100".
void appendRow(TDataSet& ds, int k, const QString& u) {
    ds.Append();
    setField(ds, "k", k);
    setField(ds, "name", QStringLiteral("new%1").arg(k));
    setField(ds, "u", u);
    ds.Post();
}

// Moves to the row with key k and tells whether it was there. Tests use it both to position before
// an edit and to show that a row has gone.
bool locate(TDataSet& ds, int k) {
    return ds.Locate(QStringLiteral("k"), {k});
}

// What a reconcile handler saw of one refused change, kept so that the checks can run after
// ApplyUpdates() has returned.
struct Refusal {
    int k;
    int code;
    QString nativeCode;
};

}  // namespace

class TestClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void packetsOnDemand_data() { sqltest::addEngineRows(); }
    void packetsOnDemand() {
        SQLTEST_FRESH(fresh);
        Fixture f(fresh);
        QVERIFY(f.ok);
        // Twelve rows in packets of 5 arrive as 5, 5 and 2.
        auto ds = f.open(5);
        ds->Open();
        QCOMPARE(ds->RecordCount(), 5);
        QVERIFY(!ds->AllFetched());
        // Other statements on the same connection between packets lose no rows.
        QSqlQuery q(f.db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE other (x INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO other VALUES (1)")));
        QList<int> keys;
        while (!ds->Eof()) {
            keys << ds->FieldByName(QStringLiteral("k"))->AsInteger();
            // The sixth key is the first row of the second packet. A count of 10 here shows that
            // moving past row 5 fetched one packet and not the whole rest.
            if (keys.size() == 6) QCOMPARE(ds->RecordCount(), 10);
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM other")));
            ds->Next();
        }
        // A row lost or read twice where two packets meet would change this count.
        QCOMPARE(keys.size(), 12);
        QCOMPARE(keys.last(), 12);
        QVERIFY(ds->AllFetched());
        QCOMPARE(f.server->dataBase()->InTransaction(), false);  // nothing held while browsing

        // Packets on request only, with the SQL hand-over and a bound parameter.
        auto byRequest = f.open(5, QStringLiteral("SELECT * FROM t WHERE n > :n"));
        // With fetching on demand off, reaching the last row loads nothing more. Last() below
        // stays within the 5 rows already there, and GetNextPacket() has to be called for the
        // others.
        byRequest->SetFetchOnDemand(false);
        // n equals k, so n > 3 selects keys 4 to 12, nine rows: 5 at Open() and 4 with the next
        // packet.
        byRequest->Params().ParamByName(QStringLiteral("n")).Value = 3;
        byRequest->Open();
        QCOMPARE(byRequest->RecordCount(), 5);
        byRequest->Last();
        QCOMPARE(byRequest->RecordCount(), 5);
        QCOMPARE(byRequest->GetNextPacket(), 4);
        // GetNextPacket() returns the number of rows it added; past the end that is 0 and the row
        // count stays at 9.
        QCOMPARE(byRequest->GetNextPacket(), 0);
        QCOMPARE(byRequest->RecordCount(), 9);

        // Rows without the key columns cannot be paged by key: they come at once.
        auto noKey = f.open(5, QStringLiteral("SELECT name, n FROM t WHERE n > :n"));
        // n > 2 selects ten rows. They are all there after Open() in spite of the packet size of
        // 5.
        noKey->Params().ParamByName(QStringLiteral("n")).Value = 2;
        noKey->Open();
        QCOMPARE(noKey->RecordCount(), 10);
        QVERIFY(noKey->AllFetched());

        // A hand-over of two statements is refused as a whole.
        auto two = f.open(-1, QStringLiteral("SELECT * FROM t; DROP TABLE t"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, two->Open());
        // Counting through the second connection shows that the DROP was not carried out either:
        // had it run, the query would fail and give -1.
        QCOMPARE(f.countSeenByOther(), 12);

        // SQL with an order of its own is read at once, in its order.
        auto ordered = f.open(5, QStringLiteral("SELECT k, name FROM t ORDER BY k DESC"));
        ordered->Open();
        // The key is among the columns here, yet the packet size of 5 does not apply. Paging by
        // ascending key would contradict the DESC order, and the first row being 12 shows that
        // this order was kept.
        QCOMPARE(ordered->RecordCount(), 12);
        QCOMPARE(ordered->FieldByName(QStringLiteral("k"))->AsInteger(), 12);
    }

    // The provider registered with the table's name in another case than the engine keeps it
    // (an unquoted name is folded to lower case on PostgreSQL) finds the table all the same.
    void applyChangeLog_data() {
        // Two engines times two spellings of the table name make four runs, so this test fills its
        // own data table instead of calling addEngineRows().
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("registered");
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres})
            for (const char* name : {"t", "T"})
                QTest::addRow("%s %s", qPrintable(engine), name)
                    << engine << QString::fromLatin1(name);
    }
    void applyChangeLog() {
        SQLTEST_FRESH(fresh);
        QFETCH(QString, registered);
        Fixture f(fresh, 12, registered);
        QVERIFY(f.ok);
        auto ds = f.open(5);
        ds->Open();
        QVERIFY(locate(*ds, 2));
        ds->Edit();
        setField(*ds, "name", QStringLiteral("edited"));
        // A null QVariant, so that the update has to store NULL and not 0 or an empty value.
        setField(*ds, "n", QVariant());
        ds->Post();
        QVERIFY(locate(*ds, 3));
        // A deletion goes into the change log at once, without a Post().
        ds->Delete();
        for (int k = 100; k < 100 + 130; ++k)  // more than one batch
            appendRow(*ds, k, QStringLiteral("v%1").arg(k));
        // The log counts changed rows, not fields: one edit of two fields, one deletion and 130
        // new rows make 132.
        QCOMPARE(ds->ChangeCount(), 132);
        int events = 0;
        // The handler is called for refused changes, so a count of 0 shows that none was. It
        // captures a local by reference and stays installed for the second apply below, which is
        // still within that variable's life.
        ds->OnReconcileError = [&](auto*, auto&, auto, auto&) { ++events; };
        // The result is the number of refused changes, and -1 sets no limit on them. With 0 the
        // first refusal would undo the whole apply, as refusals shows.
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(events, 0);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 2).toString(),
                 QStringLiteral("edited"));
        // Null because NULL was stored: the row still exists, as its name just above shows. The
        // next check is null because row 3, whose name was r3, is gone.
        QVERIFY(f.valueSeenByOther(QStringLiteral("n"), 2).isNull());
        QVERIFY(f.valueSeenByOther(QStringLiteral("name"), 3).isNull());
        // 229 is the last of the appended keys (100 + 130 - 1), so this looks at the end of the
        // final batch.
        QCOMPARE(f.valueSeenByOther(QStringLiteral("u"), 229).toString(), QStringLiteral("v229"));
        QCOMPARE(f.countSeenByOther(), 12 - 1 + 130);

        // The applied rows are the new fetched state: edited again, found by the new values.
        QVERIFY(locate(*ds, 2));
        ds->Edit();
        // The row was fetched as r2 with n = 2 but is now stored as "edited" with NULL. The second
        // apply can find it only if the data set took over the applied values as its fetched
        // state; otherwise the row would look changed by another user.
        setField(*ds, "n", 5);
        ds->Post();
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(f.valueSeenByOther(QStringLiteral("n"), 2).toInt(), 5);
    }

    void refusals_data() { sqltest::addEngineRows(); }
    // Eight changes are logged first, then the second connection alters three of the rows
    // concerned, then one apply sends everything. Six are refused; the new row 50 and the edit of
    // row 6 go in.
    void refusals() {
        SQLTEST_FRESH(fresh);
        Fixture f(fresh);
        QVERIFY(f.ok);
        // All rows are loaded before the second connection writes, so the data set holds outdated
        // values of rows 4, 5 and 8 when it applies.
        auto ds = f.open(-1);
        ds->Open();
        // The data set accepts a second row with key 1. The clash is noticed when the engine
        // refuses the insert.
        appendRow(*ds, 1, QStringLiteral("x1"));  // key exists: 9729
        appendRow(*ds, 50, QStringLiteral("x50"));
        appendRow(*ds, 51, QStringLiteral("u7"));  // unique value exists: 9729
        QVERIFY(locate(*ds, 2));
        ds->Edit();
        // u3 belongs to row 3, so the unique constraint is broken by an update and not by an
        // insert, which has a code of its own.
        setField(*ds, "u", QStringLiteral("u3"));  // 9996
        ds->Post();
        QVERIFY(locate(*ds, 4));
        ds->Edit();
        setField(*ds, "name", QStringLiteral("mine"));  // changed by the other user: 1
        ds->Post();
        QVERIFY(locate(*ds, 5));
        ds->Delete();  // deleted by the other user: 1
        QVERIFY(locate(*ds, 6));
        ds->Edit();
        setField(*ds, "name", QStringLiteral("fine"));
        ds->Post();
        QVERIFY(locate(*ds, 8));
        ds->Delete();  // changed by the other user before: 1
        // These must run after Open() and before ApplyUpdates(): earlier, the data set would have
        // fetched the new values; later, there would be no conflict.
        QVERIFY(f.execOther(QStringLiteral("UPDATE t SET name = 'theirs' WHERE k = 4")));
        QVERIFY(f.execOther(QStringLiteral("DELETE FROM t WHERE k = 5")));
        QVERIFY(f.execOther(QStringLiteral("UPDATE t SET n = NULL WHERE k = 8")));

        QList<Refusal> seen;
        QStringList messages;
        ds->OnReconcileError = [&](TClientDataSet* d, const EReconcileError& e, TUpdateKind kind,
                                   TReconcileAction&) {
            // For a deletion the key is not read from the data set; -1 marks it instead. Both
            // deletions thus share one mark.
            const int k = kind == ukDelete ? -1 : d->FieldByName(QStringLiteral("k"))->AsInteger();
            seen << Refusal{k, e.ErrorCode(), e.nativeCode()};
            messages << e.message();
        };
        // The handler leaves the action as it finds it, so the refused changes remain in the log.
        QCOMPARE(ds->ApplyUpdates(-1), 6);
        QCOMPARE(seen.size(), 6);
        // Both deletions would fall on the same map key and hide one another, which is why they
        // are counted separately.
        QMap<int, int> codes;  // k (deletes: -1, counted) → code
        int deletes = 0;
        for (const Refusal& r : std::as_const(seen)) {
            if (r.k < 0) {
                ++deletes;
                QCOMPARE(r.code, 1);
                continue;
            }
            codes[r.k] = r.code;
            // A broken key or unique constraint is reported by the engine and brings its native
            // code. Code 1 is not required to have one.
            if (r.code != 1) QVERIFY(!r.nativeCode.isEmpty());
        }
        QCOMPARE(deletes, 2);
        // Comparing the whole map also shows that rows 50 and 6 were not reported.
        QCOMPARE(codes, (QMap<int, int>{{1, 9729}, {51, 9729}, {2, 9996}, {4, 1}}));
        QVERIFY(messages.contains(datamsg::duplicateKeyInsert()));
        QVERIFY(messages.contains(datamsg::duplicateKeyUpdate()));
        QVERIFY(messages.contains(datamsg::changedByOtherUser()));

        // The others went in; the other user's values are still there; the refused stay logged.
        QCOMPARE(f.valueSeenByOther(QStringLiteral("u"), 50).toString(), QStringLiteral("x50"));
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 6).toString(), QStringLiteral("fine"));
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 4).toString(),
                 QStringLiteral("theirs"));
        // The second user set only n to NULL, so a name still reading r8 shows that the refused
        // deletion left the row in place.
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 8).toString(), QStringLiteral("r8"));
        QCOMPARE(f.valueSeenByOther(QStringLiteral("u"), 2).toString(), QStringLiteral("u2"));
        // Of the 8 logged changes the 2 that were stored have left the log and the 6 refused
        // remain.
        QCOMPARE(ds->ChangeCount(), 6);

        // With a limit of 0 errors nothing of the apply is kept.
        ds->CancelUpdates();
        appendRow(*ds, 60, QStringLiteral("x60"));
        appendRow(*ds, 1, QStringLiteral("x61"));
        // Row 60 is valid and comes before the failing key 1. With a limit of 0 it is nevertheless
        // taken back, so the second connection must not see it.
        QCOMPARE(ds->ApplyUpdates(0), 1);
        QVERIFY(f.valueSeenByOther(QStringLiteral("u"), 60).isNull());
        // Both rows are still logged, the valid one too, because nothing of it was kept in the
        // database.
        QCOMPARE(ds->ChangeCount(), 2);

        // A reconcile handler that cancels drops the change and restores the row.
        ds->CancelUpdates();
        QVERIFY(locate(*ds, 2));
        ds->Edit();
        setField(*ds, "u", QStringLiteral("u3"));
        ds->Post();
        // The action is passed by reference, so assigning to it is how a handler decides. It
        // replaces the handler above.
        ds->OnReconcileError = [](TClientDataSet*, const EReconcileError&, TUpdateKind,
                                  TReconcileAction& action) { action = raCancel; };
        // The refusal is still counted although the handler then drops the change: the result
        // tells what was refused, not what is left in the log.
        QCOMPARE(ds->ApplyUpdates(-1), 1);
        QCOMPARE(ds->ChangeCount(), 0);
        QVERIFY(locate(*ds, 2));
        QCOMPARE(ds->FieldByName(QStringLiteral("u"))->AsString(), QStringLiteral("u2"));
    }

    // A row another user changed (or deleted) first, by the reconcile action: merged (the
    // default for code 1), refreshed, or skipped; then what a second apply and CancelUpdates do.
    void reconcileActions_data() {
        // action, otherDeletes and ownDelete set up a conflict on row 4; the columns after them
        // hold what is expected. actionSeen is the action the data set had preset before the
        // handler changed anything.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("action");  // -1: as the data set sets it
        QTest::addColumn<bool>("otherDeletes");
        QTest::addColumn<bool>("ownDelete");
        QTest::addColumn<int>("actionSeen");
        QTest::addColumn<QString>("nameAfter");  // the row's name after the apply ("": gone)
        QTest::addColumn<int>("nAfter");
        QTest::addColumn<int>("changesAfter");
        QTest::addColumn<QString>("storedAfterSecond");  // "": no row
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres}) {
            const QByteArray e = engine.toLatin1() + ' ';
            // Both sides changed the name, but only the other user changed n. The merge keeps the
            // own "mine", takes over n = 40 and leaves one change logged, which the second apply
            // stores.
            QTest::newRow(QByteArray(e + "merge").constData())
                << engine << -1 << false << false << int(raMerge) << u"mine"_qs << 40 << 1
                << u"mine"_qs;
            // A refresh gives up the own edit: the row shows "theirs" and 40 and the log is empty,
            // so the second apply has nothing to send.
            QTest::newRow(QByteArray(e + "refresh").constData())
                << engine << int(raRefresh) << false << false << int(raMerge) << u"theirs"_qs << 40
                << 0 << u"theirs"_qs;
            // Skipping changes nothing locally. n stays at the fetched 4, the edit stays logged,
            // and the second apply is refused again.
            QTest::newRow(QByteArray(e + "skip").constData())
                << engine << int(raSkip) << false << false << int(raMerge) << u"mine"_qs << 4 << 1
                << u"theirs"_qs;
            // With the stored row gone there is nothing to take over, so n stays 4 and the edit
            // stays logged. The second apply fails too, as no row is there to update.
            QTest::newRow(QByteArray(e + "merge, row gone").constData())
                << engine << -1 << true << false << int(raMerge) << u"mine"_qs << 4 << 1
                << QString();
            // Refreshing from a row that no longer exists removes it from the data set along with
            // its change.
            QTest::newRow(QByteArray(e + "refresh, row gone").constData())
                << engine << int(raRefresh) << true << false << int(raMerge) << QString() << 0 << 0
                << QString();
            // Here the own change is the deletion. The row stays hidden and the change logged, and
            // the second apply deletes the row in its new state.
            QTest::newRow(QByteArray(e + "delete merged").constData())
                << engine << -1 << false << true << int(raMerge) << QString() << 0 << 1
                << QString();
        }
    }
    void reconcileActions() {
        QFETCH(int, action);
        QFETCH(bool, otherDeletes);
        QFETCH(bool, ownDelete);
        QFETCH(int, actionSeen);
        QFETCH(QString, nameAfter);
        QFETCH(int, nAfter);
        QFETCH(int, changesAfter);
        QFETCH(QString, storedAfterSecond);
        SQLTEST_FRESH(fresh);
        Fixture f(fresh, 6);
        QVERIFY(f.ok);
        auto ds = f.open(-1);
        ds->Open();
        QVERIFY(locate(*ds, 4));
        if (ownDelete) {
            ds->Delete();
        } else {
            ds->Edit();
            setField(*ds, "name", QStringLiteral("mine"));
            ds->Post();
        }
        // The other user's update touches name, which was edited here too, and n, which was not.
        // That tells a merge by field apart from one that takes a whole row from one side.
        QVERIFY(f.execOther(
            otherDeletes ? QStringLiteral("DELETE FROM t WHERE k = 4")
                         : QStringLiteral("UPDATE t SET name = 'theirs', n = 40 WHERE k = 4")));
        int seen = -1, events = 0;
        ds->OnReconcileError = [&](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                   TReconcileAction& a) {
            ++events;
            // A failed QCOMPARE in here leaves just the lambda. seen then stays -1 and the
            // comparison after the apply fails as well.
            QCOMPARE(e.ErrorCode(), updcode::ChangedByOther);
            // The preset action has to be read before the next line may overwrite it.
            seen = int(a);
            if (action >= 0) a = TReconcileAction(action);
        };
        // One refusal is counted whatever the action, even when a refresh leaves no change behind.
        QCOMPARE(ds->ApplyUpdates(-1), 1);
        QCOMPARE(events, 1);
        QCOMPARE(seen, actionSeen);
        QCOMPARE(ds->ChangeCount(), changesAfter);
        // Checks whether the row is present and also moves to it, which the field checks below
        // need.
        QCOMPARE(locate(*ds, 4), !nameAfter.isEmpty());
        if (!nameAfter.isEmpty()) {
            QCOMPARE(ds->FieldByName(u"name"_qs)->AsString(), nameAfter);
            QCOMPARE(ds->FieldByName(u"n"_qs)->AsInteger(), nAfter);  // not typed: as stored
        }
        // A second apply: a merged change goes in knowingly; a skipped one is refused again.
        ds->OnReconcileError = [](TClientDataSet*, const EReconcileError&, TUpdateKind,
                                  TReconcileAction& a) { a = raSkip; };
        const bool second = ds->ApplyUpdates(-1) == 0;
        // Traced by case: after skip the second apply fails; after a merge with the row gone it
        // fails, since one change is left for a missing row; after a refresh with the row gone the
        // log is empty and it succeeds.
        QCOMPARE(second, action != raSkip && !(otherDeletes && changesAfter > 0));
        QCOMPARE(f.valueSeenByOther(u"name"_qs, 4).toString(), storedAfterSecond);
        // Cancel after a merge: the row as stored now.
        if (!second && !otherDeletes) {
            ds->CancelUpdates();
            QVERIFY(locate(*ds, 4));
            QCOMPARE(ds->FieldByName(u"name"_qs)->AsString(),
                     action == raSkip ? u"r4"_qs : u"theirs"_qs);
        }
    }

    // An apply inside a transaction that is rolled back: UndoLastApply puts its changes back
    // (an edit, a deletion, a new row), and the next apply sends them again.
    void undoLastApply_data() { sqltest::addEngineRows(); }
    void undoLastApply() {
        SQLTEST_FRESH(fresh);
        Fixture f(fresh, 4);
        QVERIFY(f.ok);
        auto ds = f.open(-1);
        ds->Open();
        QVERIFY(locate(*ds, 2));
        ds->Edit();
        setField(*ds, "name", QStringLiteral("edited"));
        ds->Post();
        QVERIFY(locate(*ds, 3));
        ds->Delete();
        appendRow(*ds, 9, QStringLiteral("x9"));
        IDataBase* tx = f.server->dataBase();
        // The transaction is opened by the test, on the server's own connection. ApplyUpdates()
        // has to work inside it without committing, or the Rollback() below would take nothing
        // back.
        QVERIFY(tx->StartTransaction());
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        // The log is emptied by the apply although the transaction is still undecided. After the
        // rollback the log and the database therefore disagree until the undo.
        QCOMPARE(ds->ChangeCount(), 0);
        QVERIFY(tx->Rollback());
        // This restores the data set alone; the database was put back by Rollback(), which has to
        // come with it.
        ds->UndoLastApply();
        QCOMPARE(ds->ChangeCount(), 3);
        // Four rows, less the deleted row 3, plus the new row 9.
        QCOMPARE(ds->RecordCount(), 4);
        QVERIFY(locate(*ds, 2));
        QCOMPARE(ds->FieldByName(u"name"_qs)->AsString(), u"edited"_qs);
        QCOMPARE(ds->UpdateStatus(), usModified);
        QVERIFY(!locate(*ds, 3));
        // If a second undo put the changes back again, the log would no longer count 3.
        ds->UndoLastApply();  // once only
        QCOMPARE(ds->ChangeCount(), 3);
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(f.valueSeenByOther(u"name"_qs, 2).toString(), u"edited"_qs);
        QVERIFY(f.valueSeenByOther(u"name"_qs, 3).isNull());
        QCOMPARE(f.valueSeenByOther(u"u"_qs, 9).toString(), u"x9"_qs);
        // After a commit the applied state stays: a later undo has nothing to put back.
        ds->ForgetLastApply();
        ds->UndoLastApply();
        QCOMPARE(ds->ChangeCount(), 0);
        ds->CancelUpdates();
        QCOMPARE(ds->RecordCount(), 4);
    }

    void otherRefusals_data() { sqltest::addEngineRows(); }
    // Constraint failures other than duplicates, then a provider that cannot write and one that
    // does not exist.
    void otherRefusals() {
        SQLTEST_FRESH(fresh);
        Fixture f(fresh, 3);
        QVERIFY(f.ok);
        QSqlQuery q(f.db);
        // SQLite checks REFERENCES only where foreign keys are switched on for the connection, so
        // the first case below depends on how the connection was set up.
        QVERIFY(
            q.exec(QStringLiteral("CREATE TABLE c (id INTEGER PRIMARY KEY, "
                                  "k INTEGER NOT NULL REFERENCES t(k), v INTEGER CHECK (v > 0))")));
        f.server->RegisterProvider(QStringLiteral("pC"), QStringLiteral("c"),
                                   {QStringLiteral("id")});
        // A second provider on the same table t, but with an empty list of key columns.
        f.server->RegisterProvider(QStringLiteral("pRO"), QStringLiteral("t"), {});
        TClientDataSet c;
        c.SetAppServer(f.server.get());
        c.SetProviderName(QStringLiteral("pC"));
        c.Open();
        // The expected outcomes: 99 is not a key of t, which has 1 to 3; k is missing; -5 breaks v
        // > 0; the last row is valid, marked by code 0.
        const struct {
            int id;
            QVariant k, v;
            int code;
        } rows[] = {
            {1, 99, 1, updcode::ForeignKey},
            {2, QVariant(), 1, updcode::NotNull},
            {3, 1, -5, updcode::Check},
            {4, 1, 1, 0},
        };
        for (const auto& r : rows) {
            c.Append();
            setField(c, "id", r.id);
            setField(c, "k", r.k);
            setField(c, "v", r.v);
            c.Post();
        }
        QMap<int, int> codes;
        c.OnReconcileError = [&](TClientDataSet* d, const EReconcileError& e, TUpdateKind,
                                 TReconcileAction&) {
            // For a refused insert the handler can read the new row's fields, which is how the
            // codes are matched to rows.
            codes[d->FieldByName(QStringLiteral("id"))->AsInteger()] = e.ErrorCode();
            QVERIFY(!e.nativeCode().isEmpty());
            QVERIFY(!e.nativeText().isEmpty());
        };
        QCOMPARE(c.ApplyUpdates(-1), 3);
        for (const auto& r : rows)
            if (r.code) QCOMPARE(codes.value(r.id), r.code);
        // Three entries mean that the valid row 4 was not reported.
        QCOMPARE(codes.size(), 3);

        // A provider without key columns is read-only: every change refused with a clear message.
        TClientDataSet ro;
        ro.SetAppServer(f.server.get());
        ro.SetProviderName(QStringLiteral("pRO"));
        ro.Open();
        // The data set lets the row be edited and posted. The missing key matters when the change
        // is applied.
        ro.Edit();
        setField(ro, "name", QStringLiteral("x"));
        ro.Post();
        QString message;
        ro.OnReconcileError = [&](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                  TReconcileAction&) { message = e.message(); };
        QCOMPARE(ro.ApplyUpdates(-1), 1);
        QCOMPARE(message, datamsg::providerReadOnly(QStringLiteral("pRO")));
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 1).toString(), QStringLiteral("r1"));

        // An unknown provider is an error at open.
        TClientDataSet missing;
        missing.SetAppServer(f.server.get());
        missing.SetProviderName(QStringLiteral("nope"));
        // Setting the unknown name passes without complaint; the provider is looked up at Open().
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, missing.Open());
    }

    // New rows without their key get it from the engine (and the other defaults with it), so
    // that they can be edited and deleted afterwards.
    void generatedKeys_data() { sqltest::addEngineRows(); }
    void generatedKeys() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        // SQLite assigns a missing value to an INTEGER PRIMARY KEY by itself, while PostgreSQL
        // needs SERIAL for that.
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("CREATE TABLE g (k %1 PRIMARY KEY, name VARCHAR(20), "
                           "state VARCHAR(5) DEFAULT 'new')")
                .arg(fresh.isPostgres() ? QStringLiteral("SERIAL") : QStringLiteral("INTEGER"))));
        TSqlAppServer server(db);
        server.RegisterProvider(QStringLiteral("pG"), QStringLiteral("g"), {QStringLiteral("k")});
        TClientDataSet ds;
        ds.SetAppServer(&server);
        ds.SetProviderName(QStringLiteral("pG"));
        ds.Open();
        // Neither k nor state is set, so both have to come from the engine.
        for (const char* name : {"a", "b", "c"}) {
            ds.Append();
            setField(ds, "name", QString::fromLatin1(name));
            ds.Post();
        }
        QCOMPARE(ds.ApplyUpdates(-1), 0);
        QStringList rows;
        // The data set is not reopened after the apply, so the keys and the default read here were
        // brought back by the apply itself.
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << ds.FieldByName(QStringLiteral("k"))->AsString() + u'=' +
                        ds.FieldByName(QStringLiteral("state"))->AsString();
        QCOMPARE(rows, (QStringList{QStringLiteral("1=new"), QStringLiteral("2=new"),
                                    QStringLiteral("3=new")}));
        // Finding row 2 works only because the generated key reached the data set; the update and
        // the deletion that follow need it in the same way.
        QVERIFY(locate(ds, 2));
        ds.Edit();
        setField(ds, "state", QStringLiteral("done"));
        ds.Post();
        QVERIFY(locate(ds, 3));
        ds.Delete();
        QCOMPARE(ds.ApplyUpdates(-1), 0);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT k, state FROM g ORDER BY k")));
        QStringList stored;
        while (q.next()) stored << q.value(0).toString() + u'=' + q.value(1).toString();
        QCOMPARE(stored, (QStringList{QStringLiteral("1=new"), QStringLiteral("2=done")}));
    }

    // New rows appended at once or field by field, before and after the apply: the record
    // shows what the data set keeps (an empty text is no null), a row edited back to its values
    // is no change, and a value a field refuses appends nothing.
    void appendedRows_data() { sqltest::addEngineRows(); }
    void appendedRows() {
        SQLTEST_FRESH(fresh);
        Fixture fx(fresh, 0);
        QVERIFY(fx.ok);
        auto ds = fx.open();
        ds->Open();
        int validated = 0;
        ds->FieldByName(QStringLiteral("u"))->OnValidate = [&](TField*) { ++validated; };
        // By the fields' positions: k, name, n, u; an invalid value leaves the field null.
        ds->AppendRecord({1, QString::fromLatin1("", 0), QVariant(), QStringLiteral("u1")});
        ds->AppendRecord({2, QStringLiteral("名稱"), QStringLiteral("7"), QStringLiteral("u2")});
        appendRow(*ds, 3, QStringLiteral("u3"));
        QCOMPARE(validated, 3);  // each row's u, however appended
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->RecordCount(), 3);
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("new3"));
        QVERIFY(locate(*ds, 1));
        QVERIFY(!ds->FieldByName(QStringLiteral("name"))->IsNull());
        QVERIFY(ds->FieldByName(QStringLiteral("n"))->IsNull());
        QVERIFY(locate(*ds, 2));
        QCOMPARE(ds->FieldByName(QStringLiteral("n"))->Value(), QVariant(7));
        // A value the field cannot take: nothing appended, the data set still inserting.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 ds->AppendRecord({4, QStringLiteral("x"), QStringLiteral("七")}));
        QCOMPARE(ds->State(), dsInsert);
        ds->Cancel();
        QCOMPARE(ds->RecordCount(), 3);
        QCOMPARE(ds->ChangeCount(), 3);

        // Edited and edited back before the apply: still one new row each.
        QVERIFY(locate(*ds, 2));
        ds->Edit();
        setField(*ds, "name", QStringLiteral("別的"));
        ds->Post();
        ds->Edit();
        setField(*ds, "name", QStringLiteral("名稱"));
        ds->Post();
        QCOMPARE(ds->UpdateStatus(), usInserted);
        QCOMPARE(ds->ApplyUpdates(0), 0);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(fx.valueSeenByOther(QStringLiteral("name"), 2).toString(), QStringLiteral("名稱"));
        QVERIFY(!fx.valueSeenByOther(QStringLiteral("name"), 1).isNull());
        QCOMPARE(fx.valueSeenByOther(QStringLiteral("name"), 1).toString(), QString());
        QVERIFY(fx.valueSeenByOther(QStringLiteral("n"), 1).isNull());

        // After the apply: a change and its undoing by hand leave nothing to send.
        QVERIFY(locate(*ds, 1));
        ds->Edit();
        setField(*ds, "n", 5);
        ds->Post();
        QCOMPARE(ds->UpdateStatus(), usModified);
        ds->Edit();
        setField(*ds, "n", QVariant());
        ds->Post();
        QCOMPARE(ds->UpdateStatus(), usUnmodified);
        QCOMPARE(ds->ChangeCount(), 0);
        QVERIFY(locate(*ds, 3));
        ds->Edit();
        setField(*ds, "n", 9);
        ds->Post();
        QCOMPARE(ds->ApplyUpdates(0), 0);
        QCOMPARE(fx.valueSeenByOther(QStringLiteral("n"), 3), QVariant(9));
        ds->Close();
        ds->Open();
        QCOMPARE(ds->RecordCount(), 3);
    }

    void cancelUpdates_data() { sqltest::addEngineRows(); }
    void cancelUpdates() {
        SQLTEST_FRESH(fresh);
        Fixture f(fresh, 6);
        QVERIFY(f.ok);
        auto ds = f.open(5);
        ds->Open();
        // Walks from the first row to the end, which also fetches the second packet (5 + 1 rows).
        // It leaves the data set at its end, so a test must locate a row before editing.
        const auto snapshot = [&] {
            QStringList rows;
            for (ds->First(); !ds->Eof(); ds->Next())
                rows << ds->FieldByName(QStringLiteral("k"))->AsString() + u'=' +
                            ds->FieldByName(QStringLiteral("name"))->AsString();
            return rows;
        };
        const QStringList fetched = snapshot();
        QCOMPARE(fetched.size(), 6);
        QVERIFY(locate(*ds, 1));
        ds->Edit();
        setField(*ds, "name", QStringLiteral("changed"));
        ds->Post();
        QVERIFY(locate(*ds, 4));
        ds->Delete();
        appendRow(*ds, 70, QStringLiteral("x70"));
        // Makes sure the three changes were visible at all; otherwise the equal snapshots below
        // would prove nothing.
        QVERIFY(snapshot() != fetched);
        ds->CancelUpdates();
        QCOMPARE(ds->ChangeCount(), 0);
        // The comparison covers the order as well: the deleted row 4 must be back in its old place
        // and the appended row 70 gone.
        QCOMPARE(snapshot(), fetched);
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 1).toString(), QStringLiteral("r1"));
    }

    void boundValuesOnly_data() { sqltest::addEngineRows(); }
    void boundValuesOnly() {
        SQLTEST_FRESH(fresh);
        // Starts from an empty table, so the row counts below match the number of texts.
        Fixture f(fresh, 0);
        QVERIFY(f.ok);
        // Quotes, comment marks, backslashes, semicolons and placeholder signs would change or
        // break a statement if a value were put into its text. Bound values must come back
        // unchanged.
        const QStringList hostile = {
            QStringLiteral("O'Brien"),
            QStringLiteral("x'); DROP TABLE t; --"),
            QStringLiteral("back\\slash\\'"),
            QStringLiteral("semi;colon"),
            QStringLiteral("/* comment */ -- line"),
            QStringLiteral("100% a_b"),
            QStringLiteral("\"double\" ``"),
            QStringLiteral(":name ::cast ?"),
            QStringLiteral("許功蓋餐枯"),  // Big5 trail bytes 0x5C
            QStringLiteral("臺灣 台灣 \u20AC"),
        };
        auto ds = f.open();
        ds->Open();
        for (int i = 0; i < hostile.size(); ++i) {
            ds->Append();
            setField(*ds, "k", i + 1);
            setField(*ds, "name", hostile[i]);
            setField(*ds, "u", QStringLiteral("u%1").arg(i));
            ds->Post();
        }
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        // Found again by each value as a bound parameter, also after an edit found by it.
        for (int i = 0; i < hostile.size(); ++i) {
            // The text goes out as a parameter of a query and must come back as the single match,
            // then the row is edited through the same query. This covers reading, searching and
            // updating with the value.
            auto found = f.open(-1, QStringLiteral("SELECT * FROM t WHERE name = :v"));
            found->Params().ParamByName(QStringLiteral("v")).Value = hostile[i];
            found->Open();
            QCOMPARE(found->RecordCount(), 1);
            QCOMPARE(found->FieldByName(QStringLiteral("name"))->AsString(), hostile[i]);
            found->Edit();
            setField(*found, "n", i);
            found->Post();
            QCOMPARE(found->ApplyUpdates(-1), 0);
        }
        // An equal count shows that the table still exists and no row was lost or added.
        QCOMPARE(f.countSeenByOther(), hostile.size());
        // Keys start at 1 and i at 0, so key 9 is the text at index 8 and received n = 8.
        QCOMPARE(f.valueSeenByOther(QStringLiteral("n"), 9).toInt(), 8);

        // A NUL is refused with a clear message on both engines, and nothing else is lost.
        ds->Append();
        setField(*ds, "k", 99);
        // QString counts its characters, so the NUL stays inside the text instead of ending it.
        // PostgreSQL text cannot hold one, so a common refusal keeps the two engines alike.
        setField(*ds, "name", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
        ds->Post();
        int code = 0;
        QString message;
        ds->OnReconcileError = [&](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                   TReconcileAction&) {
            code = e.ErrorCode();
            message = e.message();
        };
        QCOMPARE(ds->ApplyUpdates(-1), 1);
        QCOMPARE(code, updcode::NulCharacter);
        QCOMPARE(message, datamsg::nulCharacter(QStringLiteral("name")));
        QCOMPARE(f.countSeenByOther(), hostile.size());
        auto nul = f.open(-1, QStringLiteral("SELECT * FROM t WHERE name = :v"));
        // For a parameter there is no change to reconcile, so the same character makes Open()
        // throw.
        nul->Params().ParamByName(QStringLiteral("v")).Value = QString(QChar(0));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, nul->Open());
    }

    // Every column type reads back as the driver itself gives it (PostgreSQL's rows come through
    // libpq as text, and SQLite's kept statements are stepped by the engine itself from their
    // second open on, so this checks those readings against QtSql's own).
    void typesAsTheDriverReadsThem_data() { sqltest::addEngineRows(); }
    void typesAsTheDriverReadsThem() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        const bool pg = fresh.isPostgres();
        QSqlQuery q(db);
        // TIMESTAMPTZ and BYTEA are PostgreSQL types. On SQLite the tz column is left out and the
        // bytes go into a BLOB; the insert and the named select leave tz out in the same way.
        QVERIFY(q.exec(
            QStringLiteral("CREATE TABLE ty (k INTEGER PRIMARY KEY, b BOOLEAN, s SMALLINT, "
                           "i BIGINT, r REAL, d DOUBLE PRECISION, m NUMERIC(10,2), dt DATE, "
                           "tm TIME, ts TIMESTAMP, %1 bl %2, tx TEXT, vc VARCHAR(5), ch CHAR(3))")
                .arg(pg ? QStringLiteral("tz TIMESTAMPTZ,") : QString(),
                     pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"))));
        const QString tz = pg ? QStringLiteral("'2024-02-29 23:59:58.5+08', ") : QString();
        const QString blob =
            pg ? QStringLiteral("'\\x00ff5c27'::bytea") : QStringLiteral("x'00ff5c27'");
        // -32768 is the lowest 16-bit integer, and 9007199254740993 is 2^53 + 1, which a double
        // cannot hold: a reading that went through one would be off by 1.
        const QString insert = QStringLiteral(
                                   "INSERT INTO ty VALUES (1, %1, -32768, 9007199254740993, 1.5, "
                                   "-2.25e-300, 12345678.91, '2024-02-29', '23:59:58.123', "
                                   "'2024-02-29 23:59:58.125', %2%3, ") +
                               QStringLiteral("'許功蓋\t''', 'ab', 'x')");
        // The three texts are filled in by a single arg() call, so a percent sign in one of them
        // would not be taken for a marker.
        QVERIFY2(q.exec(insert.arg(pg ? QStringLiteral("true") : QStringLiteral("1"), tz, blob)),
                 qPrintable(q.lastError().text()));
        // Apart from its key this row is all NULL, to check that null is told apart from zero and
        // empty, which the third row holds.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO ty (k) VALUES (2)")));
        // Empty bytes and text, negative and zero numbers.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO ty (k, s, i, r, bl, tx) VALUES (3, 0, -1, 0, "
                                      "%1, '')")
                           .arg(pg ? QStringLiteral("''::bytea") : QStringLiteral("x''"))));
        // The server lives outside the loop while the data sets are made anew in each run, so
        // statements it keeps are still there at the next open.
        TSqlAppServer server(db);
        server.RegisterProvider(QStringLiteral("pTy"), QStringLiteral("ty"), {QStringLiteral("k")});
        // The table's own SQL (never kept: "*"), then a select naming its columns with a value
        // bound, opened again and again (kept, and on SQLite read by the engine itself).
        const QString named =
            QStringLiteral("SELECT k, b, s, i, r, d, m, dt, tm, ts, %1bl, tx, vc, ch FROM ty WHERE "
                           "k >= :lo")
                .arg(pg ? QStringLiteral("tz, ") : QString());
        // Runs 0 and 1 use the table's own SQL and runs 2 to 7 the named columns. Even runs read
        // everything at once, odd ones row by row, so both ways of paging meet both kinds of SQL.
        for (int run = 0; run < 8; ++run) {
            const int packet = run % 2 ? 1 : -1;
            const bool byName = run >= 2;
            TClientDataSet ds;
            ds.SetAppServer(&server);
            ds.SetProviderName(QStringLiteral("pTy"));
            ds.SetPacketRecords(packet);
            if (byName) {
                server.provider(QStringLiteral("pTy"))->DataRequest(QVariantList{4096, 4097, named});
                ds.Params().ParseSQL(named);
                // The lowest key is 1, so the condition keeps all three rows.
                ds.Params().ParamByName(QStringLiteral("lo")).Value = 1;
            }
            ds.Open();
            // The driver's reading for comparison. section() cuts the named SQL before " FROM" and
            // mid(7) drops "SELECT ", leaving the column list. ORDER BY k makes both sides walk
            // the rows in the same order.
            QVERIFY(q.exec(QStringLiteral("SELECT %1 FROM ty ORDER BY k")
                               .arg(byName ? named.section(QStringLiteral(" FROM"), 0, 0).mid(7)
                                           : QStringLiteral("*"))));
            int rows = 0;
            for (; q.next(); ++rows, ds.Next()) {
                QVERIFY(!ds.Eof());
                for (int c = 0; c < q.record().count(); ++c) {
                    QVariant want = q.value(c);
                    // QPSQL gives a non-negative int8 as unsigned; the data set keeps it signed.
                    if (want.typeId() == QMetaType::ULongLong) want = want.toLongLong();
                    // Fields are taken by position, so both selects must list their columns in the
                    // same order.
                    const QVariant got = ds.Fields(c)->Value();
                    const QString what = q.record().fieldName(c) + QStringLiteral(" run ") +
                                         QString::number(run) + u' ' + got.toString() + u'/' +
                                         want.toString() + u' ' +
                                         QString::fromLatin1(got.typeName()) + u'/' +
                                         QString::fromLatin1(want.typeName());
                    // Nullness is compared first, because two null values need no further
                    // comparison of content or type.
                    QVERIFY2(got.isNull() == want.isNull(), qPrintable(what));
                    if (want.isNull()) continue;
                    // Date-times are compared as points in time, so two values that express the
                    // same moment in different time zones count as equal.
                    if (want.typeId() == QMetaType::QDateTime)
                        QVERIFY2(got.toDateTime().toMSecsSinceEpoch() ==
                                     want.toDateTime().toMSecsSinceEpoch(),
                                 qPrintable(what));
                    else
                        QVERIFY2(got == want && got.typeId() == want.typeId(), qPrintable(what));
                }
            }
            QCOMPARE(rows, 3);
            // Both sides must end together: a surplus row in the data set would show here, a
            // missing one in the check at the top of the loop.
            QVERIFY(ds.Eof());
        }
    }

    // Two users read the same row; the other changes one column (by a microsecond, a cent, the
    // last bit of a real), then this user's change of that column is refused with code 1; a
    // change of another column only is not refused (the unchanged values compare exactly).
    void otherUserChangeOfEveryKind_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QVariant>("mine");
        struct Kind {
            const char *name, *type, *stored, *theirs;
            QVariant mine;
            bool postgresOnly;
        };
        const Kind kinds[] = {
            {"numeric", "NUMERIC(10,2)", "1.50", "2.50", 3.75, false},
            {"numeric cent", "NUMERIC(10,2)", "1.50", "1.51", 3.75, false},
            {"numeric long", "NUMERIC", "0.10000000000000000001", "0.1", 0.5, true},
            {"real", "REAL", "0.1", "0.2", 0.3, false},
            {"double", "DOUBLE PRECISION", "0.1", "0.30000000000000004", 0.3, false},
            {"timestamp", "TIMESTAMP", "'2027-01-03 10:00:00.123456'",
             "'2027-01-03 10:00:00.123457'", QDateTime(QDate(2027, 1, 4), QTime(9, 0)), false},
            {"timestamptz", "TIMESTAMPTZ", "'2027-01-03 10:00:00.5+08'",
             "'2027-01-03 10:00:00.500001+08'", QDateTime(QDate(2027, 1, 4), QTime(9, 0)), false},
            {"time", "TIME", "'10:00:00.123456'", "'10:00:00.123457'", QTime(9, 0), false},
            {"date", "DATE", "'2027-01-03'", "'2027-01-04'", QDate(2027, 2, 1), false},
            {"varchar", "VARCHAR(10)", "'a'", "'b'", QStringLiteral("c"), false},
            {"integer", "INTEGER", "1", "2", 3, false},
        };
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres})
            for (const Kind& k : kinds) {
                if (k.postgresOnly && engine != sqltest::kPostgres) continue;
                QTest::addRow("%s %s", qPrintable(engine), k.name)
                    << engine << QString::fromLatin1(k.type) << QString::fromLatin1(k.stored)
                    << QString::fromLatin1(k.theirs) << k.mine;
            }
    }
    void otherUserChangeOfEveryKind() {
        SQLTEST_FRESH(fresh);
        QFETCH(QString, type);
        QFETCH(QString, stored);
        QFETCH(QString, theirs);
        QFETCH(QVariant, mine);
        QSqlDatabase db = fresh.connect();
        QSqlDatabase other = fresh.connect();
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE kinds (k INTEGER PRIMARY KEY, v %1, "
                                       "w VARCHAR(10))")
                            .arg(type)),
                 qPrintable(q.lastError().text()));
        for (int k = 1; k <= 2; ++k)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO kinds VALUES (%1, %2, 'w')").arg(k).arg(stored)));
        TSqlAppServer server(db, 300);
        server.RegisterProvider(kProvider, QStringLiteral("kinds"), {QStringLiteral("k")});
        const auto openSet = [&] {
            auto ds = std::make_unique<TClientDataSet>();
            ds->SetAppServer(&server);
            ds->SetProviderName(kProvider);
            ds->Open();
            return ds;
        };
        const auto edit = [](TClientDataSet& ds, int k, const char* field, const QVariant& v) {
            QVERIFY(locate(ds, k));
            ds.Edit();
            ds.FieldByName(QString::fromLatin1(field))->SetValue(v);
            ds.Post();
        };
        QList<int> codes;
        const auto reconcile = [&codes](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                        TReconcileAction&) { codes << e.ErrorCode(); };

        // Nobody else changed anything: the values read compare equal, nothing is refused.
        auto alone = openSet();
        alone->OnReconcileError = reconcile;
        edit(*alone, 2, "w", QStringLiteral("x"));
        QCOMPARE(alone->ApplyUpdates(-1), 0);
        edit(*alone, 2, "w", QStringLiteral("y"));
        QCOMPARE(alone->ApplyUpdates(-1), 0);  // the applied row found again by its values
        QCOMPARE(codes, QList<int>());

        auto ds = openSet();
        ds->OnReconcileError = reconcile;
        QVERIFY(QSqlQuery(other).exec(
            QStringLiteral("UPDATE kinds SET v = %1 WHERE k = 1").arg(theirs)));
        edit(*ds, 1, "v", ds->FieldByName(QStringLiteral("v"))->Convert(mine));
        QCOMPARE(ds->ApplyUpdates(-1), 1);
        QCOMPARE(codes, QList<int>{updcode::ChangedByOther});
        QSqlQuery seen(other);
        QVERIFY(seen.exec(QStringLiteral("SELECT v = %1 FROM kinds WHERE k = 1")
                                  .arg(fresh.isPostgres()
                                           ? QStringLiteral("CAST(%1 AS %2)").arg(theirs, type)
                                           : theirs)));
        QVERIFY(seen.next());
        QVERIFY2(seen.value(0).toBool(), "the other user's value is kept");
        seen.finish();  // no read lock left on SQLite
        // Read again on the refusal: the second apply overwrites knowingly.
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(codes.size(), 1);
        QVERIFY(seen.exec(QStringLiteral("SELECT v = %1 FROM kinds WHERE k = 1").arg(theirs)));
        QVERIFY(seen.next());
        QVERIFY2(!seen.value(0).toBool(), "this user's value is stored");
    }

    // Rows another connection holds: the apply ends at the first lock wait run out (one wait in
    // all, not one per row and pass), with one error; nothing of it is kept, all stays pending.
    void busyWaitIsBounded_data() { sqltest::addEngineRows(); }
    void busyWaitIsBounded() {
        SQLTEST_FRESH(fresh);
        Fixture f(fresh, 4);
        QVERIFY(f.ok);
        auto ds = f.open();
        ds->Open();
        for (int k = 1; k <= 3; ++k) {
            QVERIFY(locate(*ds, k));
            ds->Edit();
            setField(*ds, "name", QStringLiteral("mine%1").arg(k));
            ds->Post();
        }
        appendRow(*ds, 9, QStringLiteral("u9"));
        QVERIFY(f.execOther(fresh.isPostgres() ? QStringLiteral("BEGIN")
                                               : QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(f.execOther(QStringLiteral("UPDATE t SET n = 0 WHERE k <= 3")));
        QList<int> codes;
        QString message;
        ds->OnReconcileError = [&](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                   TReconcileAction&) {
            codes << e.ErrorCode();
            message = e.message();
        };
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(ds->ApplyUpdates(-1), 4);
        // One lock wait is 300 ms here; one per row and pass took five (1,500 ms) and more.
        QVERIFY2(waited.elapsed() < 1200, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(codes, QList<int>{updcode::Busy});
        QCOMPARE(message, datamsg::databaseBusy());
        QCOMPARE(ds->ChangeCount(), 4);
        QVERIFY(!f.server->dataBase()->InTransaction());
        QVERIFY(f.execOther(QStringLiteral("ROLLBACK")));
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 9), QVariant());
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 1).toString(), QStringLiteral("mine1"));
        QCOMPARE(f.valueSeenByOther(QStringLiteral("name"), 9).toString(), QStringLiteral("new9"));
    }
};

// Runs the tests on a core application without a GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestClientDataSet)
#include "test_ClientDataSet.moc"
