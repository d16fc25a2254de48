// The SQL application server on both engines: its transaction interface (the engine's own
// state, rows visible to others only after Commit, gone after Rollback, a failure inside a
// transaction reported and a commit turned rollback reported as failure), a provider's apply
// inside the caller's transaction, the server's name, foreign keys on every connection, and a
// connection that cannot open.
#include "SqlTestDb.h"
#include "platform/data/DataMessages.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TSqlAppServer.h"

namespace {

int count(QSqlDatabase db, const QString& table = QStringLiteral("t")) {
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT count(*) FROM ") + table) && q.next() ? q.value(0).toInt()
                                                                               : -1;
}

// A server over db with the provider pT of the table t (keyed by k), and a client data set on
// that provider, not yet open.
struct OverT {
    explicit OverT(QSqlDatabase db) : server(db) {
        server.RegisterProvider(QStringLiteral("pT"), QStringLiteral("t"), {QStringLiteral("k")});
        ds.SetAppServer(&server);
        ds.SetProviderName(QStringLiteral("pT"));
    }
    TSqlAppServer server;
    TClientDataSet ds;
};

}  // namespace

class TestSqlAppServer : public QObject {
    Q_OBJECT
private slots:
    void transactions_data() { sqltest::addEngineRows(); }
    void transactions() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        QSqlDatabase other = fresh.connect();
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)")));
        TSqlAppServer server(db);
        IDataBase* tx = server.dataBase();
        QVERIFY(tx);
        QVERIFY(!tx->InTransaction());
        QVERIFY(!tx->Commit());  // none open
        QVERIFY(!tx->Rollback());

        QVERIFY(tx->StartTransaction());
        QVERIFY(tx->InTransaction());
        QVERIFY(!tx->StartTransaction());  // one at a time, on both engines
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        QCOMPARE(count(other), 0);
        QVERIFY(tx->Commit());
        QVERIFY(!tx->InTransaction());
        QCOMPARE(count(other), 1);

        QVERIFY(tx->StartTransaction());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (2)")));
        QVERIFY(tx->Rollback());
        QVERIFY(!tx->InTransaction());
        QCOMPARE(count(other), 1);

        // A BEGIN sent as SQL is known too.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN")));
        QVERIFY(tx->InTransaction());
        QVERIFY(tx->Rollback());

        // A statement that fails inside a transaction: PostgreSQL drops the whole transaction
        // and the commit says so; SQLite keeps the other statements.
        QVERIFY(tx->StartTransaction());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (3)")));
        QVERIFY(!QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        QVERIFY(tx->InTransaction());
        const TServerStatus st = tx->Commit();
        QVERIFY(!tx->InTransaction());
        if (fresh.isPostgres()) {
            QVERIFY(!st);
            QCOMPARE(st.message, datamsg::commitRolledBack());
            QCOMPARE(count(other), 1);
        } else {
            QVERIFY(st);
            QCOMPARE(count(other), 2);
        }
    }

    void applyInsideTransaction_data() { sqltest::addEngineRows(); }
    void applyInsideTransaction() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        QSqlDatabase other = fresh.connect();
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, name VARCHAR(20))")));
        OverT over(db);
        TSqlAppServer& server = over.server;
        TClientDataSet& ds = over.ds;
        ds.Open();
        for (int k : {1, 2, 1}) {
            ds.Append();
            ds.FieldByName(QStringLiteral("k"))->SetValue(k);
            ds.Post();
        }
        IDataBase* tx = server.dataBase();
        QVERIFY(tx->StartTransaction());
        QCOMPARE(ds.ApplyUpdates(-1), 1);  // the second k = 1
        // The refused row did not spoil the caller's transaction, even on PostgreSQL.
        QVERIFY(tx->InTransaction());
        QCOMPARE(count(other), 0);
        QVERIFY(tx->Commit());
        QCOMPARE(count(other), 2);

        // A refused apply inside the transaction undoes only itself.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM t")));
        QVERIFY(tx->StartTransaction());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (10, 'kept')")));
        ds.CancelUpdates();
        for (int k : {11, 10}) {
            ds.Append();
            ds.FieldByName(QStringLiteral("k"))->SetValue(k);
            ds.Post();
        }
        QCOMPARE(ds.ApplyUpdates(0), 1);
        QVERIFY(tx->Commit());
        QCOMPARE(count(other), 1);

        // Inside a transaction that a failed statement spoiled (PostgreSQL), every change is
        // refused with that reason, not reported as applied.
        ds.CancelUpdates();
        ds.Append();
        ds.FieldByName(QStringLiteral("k"))->SetValue(20);
        ds.Post();
        QVERIFY(tx->StartTransaction());
        QVERIFY(!QSqlQuery(db).exec(QStringLiteral("INSERT INTO missing VALUES (1)")));
        QString message;
        ds.OnReconcileError = [&](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                  TReconcileAction&) { message = e.message(); };
        if (fresh.isPostgres()) {
            QCOMPARE(ds.ApplyUpdates(-1), 1);
            QCOMPARE(message, datamsg::failedTransaction());
            QVERIFY(!tx->Commit());
        } else {
            QCOMPARE(ds.ApplyUpdates(-1), 0);
            QVERIFY(tx->Commit());
        }
    }

    // The provider keeps its table's description and prepared statements for the connection:
    // after the connection is opened again they are made anew, and an apply after a refused one
    // (the careful pass) still finds its rows.
    void applyAfterReopen_data() { sqltest::addEngineRows(); }
    void applyAfterReopen() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        QSqlDatabase other = fresh.connect();
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, name VARCHAR(20))")));
        OverT over(db);
        TClientDataSet& ds = over.ds;
        ds.Open();
        const auto append = [&](int k) {
            ds.Append();
            ds.FieldByName(QStringLiteral("k"))->SetValue(k);
            ds.FieldByName(QStringLiteral("name"))->SetValue(QStringLiteral("n%1").arg(k));
            ds.Post();
        };
        append(1);
        QCOMPARE(ds.ApplyUpdates(-1), 0);
        db.close();
        QVERIFY(db.open());
        append(2);
        append(3);
        QCOMPARE(ds.ApplyUpdates(-1), 0);
        append(3);  // refused: the fast pass fails, the careful one names the row
        append(4);
        QCOMPARE(ds.ApplyUpdates(-1), 1);
        append(5);
        QCOMPARE(ds.ApplyUpdates(-1), 1);  // the refused row is still in the log
        QCOMPARE(count(other), 5);
    }

    // A server that ends the connection: reading and applying say so, nothing hangs or crashes.
    void connectionLost_data() { sqltest::addEngineRows(); }
    void connectionLost() {
        SQLTEST_FRESH(fresh);
        if (!fresh.isPostgres()) QSKIP("an embedded database has no connection to lose");
        QSqlDatabase db = fresh.connect();
        QSqlDatabase other = fresh.connect();
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)")));
        OverT over(db);
        TSqlAppServer& server = over.server;
        TClientDataSet& ds = over.ds;
        ds.SetPacketRecords(5);
        ds.Open();
        ds.Append();
        ds.FieldByName(QStringLiteral("k"))->SetValue(1);
        ds.Post();
        QSqlQuery pid(db);
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        QVERIFY(QSqlQuery(other).exec(
            QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toInt())));
        pid.finish();
        int code = 0;
        ds.OnReconcileError = [&](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                  TReconcileAction&) { code = e.ErrorCode(); };
        QCOMPARE(ds.ApplyUpdates(-1), 1);
        QCOMPARE(code, updcode::ConnectionLost);
        QCOMPARE(ds.ChangeCount(), 1);
        TClientDataSet again;
        again.SetAppServer(&server);
        again.SetProviderName(QStringLiteral("pT"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, again.Open());
        QVERIFY(!server.dataBase()->InTransaction());
        QCOMPARE(count(other), 0);
    }

    void serverNameAndSettings_data() { sqltest::addEngineRows(); }
    void serverNameAndSettings() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = QSqlDatabase::addDatabase(fresh.driverName(), QStringLiteral("own"));
        fresh.configure(db);
        QVERIFY(TSqlAppServer::OpenDatabase(db, 200));
        {
            TSqlAppServer server(db);
            const QString expected = fresh.isPostgres()
                                         ? fresh.hostName() + u':' + QString::number(fresh.port())
                                         : QFileInfo(fresh.databaseName()).absoluteFilePath();
            QCOMPARE(server.GetServerName(), expected);
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE p (k INTEGER PRIMARY KEY)")));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE c (k INTEGER REFERENCES p(k))")));
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO c VALUES (1)")));  // foreign keys on
            q.finish();
            db.close();
            QCOMPARE(server.GetServerName(), QString());
            QVERIFY(!server.dataBase()->InTransaction());
            QVERIFY(!server.dataBase()->StartTransaction());
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("own"));

        // A connection that cannot open says so in the system's words, the engine's text beside.
        {
            QSqlDatabase bad = QSqlDatabase::addDatabase(fresh.driverName(), QStringLiteral("bad"));
            fresh.configure(bad);
            if (fresh.isPostgres())
                bad.setDatabaseName(QStringLiteral("no_such_database"));
            else
                bad.setDatabaseName(QStringLiteral("/no/such/folder/x.sqlite"));
            const TServerStatus st = TSqlAppServer::OpenDatabase(bad);
            QVERIFY(!st);
            QCOMPARE(st.message, datamsg::cannotConnect());
            QVERIFY(!st.nativeText.isEmpty());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bad"));
    }
};

QTEST_GUILESS_MAIN(TestSqlAppServer)
#include "test_SqlAppServer.moc"
