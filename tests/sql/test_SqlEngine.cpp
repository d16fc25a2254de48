// The engine class on both engines: transaction state from the engine's handle, error kinds,
// the connection-lost probe, the server name, and the fresh databases of the test fixture (each test its own, a second
// connection sees the same one).
#include "SqlTestDb.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TSqlDataBase.h"

#include <QSqlDriver>

class TestSqlEngine : public QObject {
    Q_OBJECT
private slots:
    void freshDatabase_data() { sqltest::addEngineRows(); }
    void freshDatabase() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase a = fresh.connect();
        QSqlDatabase b = fresh.connect();
        QVERIFY2(a.isOpen() && b.isOpen(), qPrintable(fresh.error()));
        QSqlQuery qa(a);
        QVERIFY(qa.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)")));
        QVERIFY(qa.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        QSqlQuery qb(b);
        QVERIFY(qb.exec(QStringLiteral("SELECT count(*) FROM t")));
        QVERIFY(qb.next());
        QCOMPARE(qb.value(0).toInt(), 1);
    }

    void transactionState_data() { sqltest::addEngineRows(); }
    void transactionState() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        const TSqlEngine sql(db);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)")));
        QCOMPARE(sql.transactionState(db), TTransactionState::Idle);
        // BEGIN sent as SQL: Qt does not know, the engine does.
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QCOMPARE(sql.transactionState(db), TTransactionState::Active);
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO missing VALUES (1)")));
        QCOMPARE(sql.transactionState(db),
                 fresh.isPostgres() ? TTransactionState::Failed : TTransactionState::Active);
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(sql.transactionState(db), TTransactionState::Idle);

        // A forward-only query left unread (its rows still pending on PostgreSQL) is not a
        // transaction; the interface starts one, and one open before is still known.
        TSqlDataBase tx(db, sql);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)")));
        for (bool inside : {false, true}) {
            if (inside) QVERIFY(tx.StartTransaction());
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            QVERIFY(rows.exec(QStringLiteral("SELECT k FROM t")));
            QVERIFY(rows.next());
            QCOMPARE(sql.transactionState(db),
                     inside ? TTransactionState::Active : TTransactionState::Idle);
            if (!inside) {
                QVERIFY(tx.StartTransaction());
                QVERIFY(tx.InTransaction());
            }
            if (fresh.isPostgres()) QVERIFY(!rows.next());  // the rest was discarded
            QVERIFY(tx.Rollback());
            QCOMPARE(sql.transactionState(db), TTransactionState::Idle);
        }
    }

    // Reads together: on SQLite one state of the database for all of them, no transaction left
    // behind; a transaction already open is neither ended nor committed by it.
    void readSnapshot_data() { sqltest::addEngineRows(); }
    void readSnapshot() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        QSqlDatabase other = fresh.connect();
        const TSqlEngine sql(db);
        QSqlQuery q(db);
        // As the register keeps its file: a writer does not wait for the readers.
        if (!fresh.isPostgres()) QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        const auto count = [&] {
            QSqlQuery c(db);
            return c.exec(QStringLiteral("SELECT count(*) FROM t")) && c.next() ? c.value(0).toInt()
                                                                            : -1;
        };
        {
            const TReadSnapshot snapshot(db);
            QCOMPARE(count(), 1);
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("INSERT INTO t VALUES (2)")));
            // SQLite: still the state of the first read; PostgreSQL reads each statement anew.
            QCOMPARE(count(), fresh.isPostgres() ? 2 : 1);
        }
        QCOMPARE(sql.transactionState(db), TTransactionState::Idle);
        QCOMPARE(count(), 2);

        TSqlDataBase tx(db, sql);
        QVERIFY(tx.StartTransaction());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
        { const TReadSnapshot snapshot(db); QCOMPARE(count(), 3); }
        QCOMPARE(sql.transactionState(db), TTransactionState::Active);
        QVERIFY(tx.Rollback());
        QCOMPARE(count(), 2);
    }

    void errorKinds_data() { sqltest::addEngineRows(); }
    void errorKinds() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        const TSqlEngine sql(db);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE p (k INTEGER PRIMARY KEY)")));
        QVERIFY(q.exec(
            QStringLiteral("CREATE TABLE c (k INTEGER PRIMARY KEY, p INTEGER REFERENCES p(k), "
                           "n VARCHAR(5) NOT NULL, v INTEGER CHECK (v > 0))")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO p VALUES (1)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO c VALUES (1, 1, 'a', 1)")));
        const struct {
            const char* sql;
            TSqlErrorKind kind;
        } cases[] = {
            {"INSERT INTO c VALUES (1, 1, 'b', 1)", TSqlErrorKind::DuplicateKey},
            {"INSERT INTO c VALUES (2, 9, 'b', 1)", TSqlErrorKind::ForeignKey},
            {"INSERT INTO c VALUES (3, 1, NULL, 1)", TSqlErrorKind::NotNull},
            {"INSERT INTO c VALUES (4, 1, 'b', -1)", TSqlErrorKind::Check},
            {"SELEKT 1", TSqlErrorKind::Other},
        };
        for (const auto& c : cases) {
            QVERIFY2(!q.exec(QString::fromUtf8(c.sql)), c.sql);
            QVERIFY2(sql.classify(q.lastError()) == c.kind, c.sql);
            const TServerStatus st = sql.failure(q.lastError(), QStringLiteral("x"));
            QVERIFY(!st.ok);
            QVERIFY(!st.nativeCode.isEmpty());
            QVERIFY(!st.nativeText.isEmpty());
        }
    }

    // The one connection-lost probe: an open connection answers; a closed one, or one whose
    // server process was ended by another connection, does not, and says why.
    void lostConnection_data() { sqltest::addEngineRows(); }
    void lostConnection() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        const TSqlEngine sql(db);
        QVERIFY(sql.answers(db));
        QVERIFY(!sql.connectionBroken(db));
        if (fresh.isPostgres()) {
            QSqlDatabase other = fresh.connect();
            QSqlQuery pid(db);
            QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
            QVERIFY(QSqlQuery(other).exec(
                QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toInt())));
            pid.finish();
            QSqlError error;
            QVERIFY(!sql.answers(db, &error));
            QCOMPARE(sql.classify(error), TSqlErrorKind::ConnectionLost);
            QVERIFY(sql.connectionBroken(db));
            QVERIFY(!sql.connectionText(db).isEmpty());
        }
        db.close();
        QVERIFY(!sql.answers(db));
        QVERIFY(sql.connectionBroken(db));
    }

    void serverName_data() { sqltest::addEngineRows(); }
    void serverName() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        const TSqlEngine sql(db);
        const QString expected = fresh.isPostgres()
                                     ? fresh.hostName() + u':' + QString::number(fresh.port())
                                     : QFileInfo(fresh.databaseName()).absoluteFilePath();
        QCOMPARE(sql.serverName(db), expected);
        db.close();
        QCOMPARE(sql.serverName(db), QString());
    }
};

QTEST_GUILESS_MAIN(TestSqlEngine)
#include "test_SqlEngine.moc"
