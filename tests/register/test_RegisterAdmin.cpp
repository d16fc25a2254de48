// The administrator's commands on a server that wants a password: the cluster asks this test's
// own administrator role for one (scram-sha-256 in pg_hba.conf, for that role alone).
// register init asks for it on the terminal (a pseudo-terminal made by script(1)) and, from a
// pipe, says where a script puts it instead.
#include "RegisterKit.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRegisterAdmin : public QObject {
    Q_OBJECT
private slots:
    void passwordAskedOnTheTerminal() {
        kit::Engine e(sqltest::kPostgres);
        QVERIFY2(e.ok(), qPrintable(e.error()));
        const QString admin = kit::runClerk(u"pwadmin"_s);
        QString hbaFile;
        QByteArray hba;
        {
            QSqlDatabase su = e.connect();
            QSqlQuery q(su);
            QVERIFY2(q.exec(u"CREATE ROLE %1 LOGIN CREATEROLE PASSWORD 'ADMINPW'"_s.arg(admin)),
                     qPrintable(q.lastError().text()));
            QVERIFY(q.exec(u"SELECT current_database()"_s) && q.next());
            const QString db = q.value(0).toString();
            QVERIFY(q.exec(u"ALTER DATABASE \"%1\" OWNER TO %2"_s.arg(db, admin)));
            QVERIFY(q.exec(u"ALTER SCHEMA public OWNER TO %1"_s.arg(admin)));
            QVERIFY(q.exec(u"SHOW hba_file"_s) && q.next());
            hbaFile = q.value(0).toString();
            QFile f(hbaFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            hba = f.readAll();
            f.close();
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(u"host all %1 all scram-sha-256\nlocal all %1 scram-sha-256\n"_s.arg(admin)
                        .toUtf8() +
                    hba);
            f.close();
            QVERIFY(q.exec(u"SELECT pg_reload_conf()"_s));
        }
        const auto restore = qScopeGuard([&] {
            QFile f(hbaFile);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(hba);
            f.close();
            QSqlDatabase su = e.connect();
            QSqlQuery(su).exec(u"SELECT pg_reload_conf()"_s);
        });
        QTest::qWait(300);  // the reload reaches the postmaster's children
        const QString where = e.whereAs(admin);

        const kit::CliResult piped = kit::cli({u"register"_s, u"init"_s, u"--db"_s, where});
        QCOMPARE(piped.exitCode, 2);
        QVERIFY2(
            piped.err.startsWith(u"伺服器要求 %1 的密碼：請在終端機執行"_s.arg(admin).toUtf8()),
            piped.err.constData());

        // On a terminal: the prompt, the password typed, the register made.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString command = u"'%1' register init --db '%2'"_s.arg(kit::cliPath(), where);
        p.start(u"script"_s, {u"-qfec"_s, command, u"/dev/null"_s});
        QVERIFY(p.waitForStarted());
        QByteArray shown;
        const QByteArray prompt = u"%1 在伺服器上的密碼: "_s.arg(admin).toUtf8();
        for (int i = 0; i < 100 && !shown.contains(prompt); ++i) {
            p.waitForReadyRead(100);
            shown += p.readAll();
        }
        QVERIFY2(shown.contains(prompt), shown.constData());
        p.write("ADMINPW\n");
        QVERIFY(p.waitForFinished(60000));
        shown += p.readAll();
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(shown.contains(u"已更新為版本"_s.toUtf8()), shown.constData());
        QVERIFY2(!shown.contains("ADMINPW"), shown.constData());
    }
};

QTEST_GUILESS_MAIN(TestRegisterAdmin)
#include "test_RegisterAdmin.moc"
