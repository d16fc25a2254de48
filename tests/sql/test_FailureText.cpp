// The one wording of failures: each form a failure reaches the program in reads as the user is
// meant to read it, and the engines' own errors keep their code and their lost-connection answer.
#include "SqlTestDb.h"

#include "framework/data/FailureText.h"
#include "framework/data/QelUSER.h"
#include "platform/data/AppServer.h"
#include "platform/data/DataMessages.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TClientDataSet.h"

#include <QTest>

#include <cerrno>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Builds failures by hand in one data-driven test and provokes real ones on a database in the
// other, comparing the text FailureMessage gives for each. The table covers the separate overloads
// and the context templates. The engine test first repeats a primary key, then, on PostgreSQL
// alone, ends the session under an open connection.
class TestFailureText : public QObject {
    Q_OBJECT

private slots:
    void forms_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString dup = datamsg::duplicateKeyInsert();
        // The database text wins over the driver text, and its outer blanks and line break go.
        // Code "1" is absent from the expected words, since a bare QSqlError gives words only.
        QTest::newRow("engine error: the database's words, trimmed")
            << FailureMessage(QSqlError(u"driver"_s, u" no such table: x \n"_s,
                                        QSqlError::StatementError, u"1"_s))
            << u"no such table: x"_s;
        QTest::newRow("engine error: the driver's words when the database said nothing")
            << FailureMessage(
                   QSqlError(u" Unable to fetch row "_s, QString(), QSqlError::StatementError))
            << u"Unable to fetch row"_s;
        QTest::newRow("data-set error with the engine's text")
            << FailureMessage(EDatabaseError(dup, u"23505"_s, u"duplicate key value"_s))
            << dup + u": duplicate key value"_s;
        QTest::newRow("data-set error of its own") << FailureMessage(EDatabaseError(dup)) << dup;
        QTest::newRow("a refused record (kin of the data-set error)")
            << FailureMessage(EReconcileError(9729, dup, u"2067"_s, u"UNIQUE failed"_s))
            << dup + u": UNIQUE failed"_s;
        QTest::newRow("framework error")
            << FailureMessage(EUserRole(u"沒有新增權限"_s)) << u"沒有新增權限"_s;
        QTest::newRow("other exception")
            << FailureMessage(std::runtime_error("out of range")) << u"out of range"_s;
        // The status carries code 57P01, yet the expected text holds just the message and the
        // engine's words, joined by ": ".
        QTest::newRow("server object's answer")
            << FailureMessage(TServerStatus::failure(datamsg::connectionLost(), u"57P01"_s,
                                                     u"terminating connection"_s))
            << datamsg::connectionLost() + u": terminating connection"_s;
        QTest::newRow("disk full")
            << FailureMessage(TFailureCause::osError(ENOSPC)) << u"磁碟已滿"_s;
        QTest::newRow("no permission")
            << FailureMessage(TFailureCause::osError(EACCES)) << u"沒有權限"_s;
        QTest::newRow("in a context") << FailureMessage(EDatabaseError(dup), u"資料庫作業失敗: %1")
                                      << u"資料庫作業失敗: "_s + dup;
        // Neither a path nor the cause is read again for place markers.
        QTest::newRow("context of two places, a marker in the first")
            << FailureMessage(TFailureCause::osError(EACCES), u"無法開啟登記資料庫 %1: %2",
                              u"/tmp/%1%2.db"_s)
            << u"無法開啟登記資料庫 /tmp/%1%2.db: 沒有權限"_s;
        // The engine's words hold a "%1" of their own, which must come out literally. Filling the
        // template in repeated passes could take it for a place still open.
        QTest::newRow("a marker in the cause")
            << FailureMessage(TFailureCause::engineText(u"near \"%1\": syntax error"_s),
                              u"資料庫作業失敗: %1")
            << u"資料庫作業失敗: near \"%1\": syntax error"_s;
    }
    // The messages were already built while forms_data filled its rows, so this slot only compares
    // strings.
    void forms() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(message, expected);
    }

    // A refused statement names the engine's code after its words; a lost connection (the
    // server ended it) reads as the data side's lost connection, whatever the engine said.
    void engineErrors_data() { sqltest::addEngineRows(); }
    void engineErrors() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        QVERIFY2(db.isValid(), qPrintable(fresh.error()));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (k INTEGER PRIMARY KEY)"_s));
        QVERIFY(q.exec(u"INSERT INTO t VALUES (1)"_s));
        // Repeating key 1 must fail; this leaves in q the error that the checks below read.
        QVERIFY(!q.exec(u"INSERT INTO t VALUES (1)"_s));
        // For the same duplicate key PostgreSQL reports an SQLSTATE and SQLite its extended result
        // code, so the expected suffix is " [23505]" or " [1555]".
        const QString code = fresh.isPostgres() ? u"23505"_s : u"1555"_s;
        const QString words = FailureMessage(q.lastError());
        // Without a "[" in the plain words, the bracketed code expected next can only come from
        // the overload that takes the query.
        QVERIFY2(!words.isEmpty() && !words.contains(u'['), qPrintable(words));
        QCOMPARE(FailureMessage(q, u"資料庫作業失敗: %1"),
                 u"資料庫作業失敗: "_s + words + u" ["_s + code + u']');
        QCOMPARE(FailureMessage(TFailureCause::statement(q.lastError())), FailureMessage(q));
        if (!fresh.isPostgres()) return;

        // A second session does the ending, because a backend that terminates itself would fail
        // its own query and kill.exec could not succeed.
        QSqlDatabase other = fresh.connect();
        QSqlQuery pid(db);
        QVERIFY(pid.exec(u"SELECT pg_backend_pid()"_s) && pid.next());
        QSqlQuery kill(other);
        QVERIFY(kill.exec(u"SELECT pg_terminate_backend(%1)"_s.arg(pid.value(0).toInt())));
        QSqlQuery after(db);
        // The client learns of the ended session when it next uses it, so this statement must fail
        // to supply the error.
        QVERIFY(!after.exec(u"SELECT 1"_s));
        const TSqlEngine sqlEngine(db);
        const QString lost =
            FailureMessage(sqlEngine.failure(after.lastError(), datamsg::statementFailed()));
        // statementFailed() was handed in as the message, but the lost connection must replace it.
        // Only the start is compared, as the engine's own words may follow.
        QVERIFY2(lost.startsWith(datamsg::connectionLost()), qPrintable(lost));
    }
};

QTEST_GUILESS_MAIN(TestFailureText)
#include "test_FailureText.moc"
