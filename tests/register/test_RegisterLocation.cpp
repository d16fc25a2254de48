// Where the register lives: WHERE forms, a password refused, the server list of QVTACFG.ini,
// the user's own connection settings on top.
#include "register/RegisterLocation.h"
#include "register/RegisterSettings.h"

#include "platform/os/SystemDir.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rpt::reg;
using namespace Qt::StringLiterals;

class TestRegisterLocation : public QObject {
    Q_OBJECT
private slots:
    void where_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");  // display(), or a piece of the error
        QTest::newRow("file") << u"/tmp/r.sqlite"_s << true << u"/tmp/r.sqlite"_s;
        QTest::newRow("uri") << u"postgresql://clerk1@db1:5433/reg"_s << true << u"db1:5433/reg"_s;
        QTest::newRow("hosts") << u"postgresql://db1:5432,db2,[::1]:6000/reg?sslmode=require"_s
                               << true << u"db1:5432,db2,::1:6000/reg"_s;
        QTest::newRow("service") << u"service=agency"_s << true << u"service=agency"_s;
        QTest::newRow("password in user info")
            << u"postgresql://clerk1:secret@db1/reg"_s << false << u"密碼"_s;
        QTest::newRow("password parameter")
            << u"postgres://db1/reg?password=secret"_s << false << u"密碼"_s;
        QTest::newRow("passfile parameter")
            << u"postgres://db1/reg?passfile=/x"_s << false << u"密碼"_s;
        QTest::newRow("unknown option")
            << u"postgresql://db1/reg?options=-c%20x%3Dy"_s << false << u"無法解讀"_s;
        QTest::newRow("bad port") << u"postgresql://db1:99999/reg"_s << false << u"無法解讀"_s;
        QTest::newRow("service with more") << u"service=a host=evil"_s << false << u"無法解讀"_s;
        // Patroni's REST endpoints beside the hosts, one per host.
        QTest::newRow("patroni endpoints")
            << u"postgresql://db1:5432,db2:5432/reg?patroni=db1:8008,https://db2:8008"_s << true
            << u"db1:5432,db2:5432/reg"_s;
        QTest::newRow("patroni count")
            << u"postgresql://db1,db2/reg?patroni=db1:8008"_s << false << u"REST"_s;
        QTest::newRow("patroni path")
            << u"postgresql://db1/reg?patroni=db1:8008/x%3Fy"_s << false << u"無法解讀"_s;
        QTest::newRow("patroni scheme")
            << u"postgresql://db1/reg?patroni=file:///etc/passwd"_s << false << u"無法解讀"_s;
        QTest::newRow("leader wait") << u"postgresql://db1/reg?leader_wait=x"_s << false
                                     << u"無法解讀"_s;
    }
    void where() {
        QFETCH(QString, where);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        const Result<Location> loc = parseWhere(where);
        QCOMPARE(loc.ok(), ok);
        if (ok)
            QCOMPARE(loc->display(), shown);
        else
            QVERIFY2(loc.message().contains(shown), qPrintable(loc.message()));
    }

    void serverList() {
        const QString sys = qEnvironmentVariable(systemdir::kEnvVar);
        QDir().mkpath(sys);
        const QString cfg = sys + u"/QVTACFG.ini"_s;
        QFile::remove(cfg);
        Location none = defaultLocation();
        QCOMPARE(none.engine, Engine::Sqlite);
        QCOMPARE(none.sqlitePath, defaultSqlitePath());

        QFile f(cfg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "[apserver]\r\nAPServer1=db1\r\nAPServer3=db2:5433\r\nAPServer31=db9\r\n[Register]\r\n"
            "Database=agency\r\n");
        f.close();
        const Location loc = defaultLocation();
        QCOMPARE(loc.engine, Engine::Postgres);
        QCOMPARE(loc.display(), u"db1,db2:5433/agency"_s);
        QVERIFY(!loc.hasRestEndpoints());

        // Each host's Patroni endpoint under the same key of [Patroni].
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[APServer]\r\nAPServer1=db1:5432\r\nAPServer2=db2:5432\r\n[Patroni]\r\n"
                "APServer1=db1:8008\r\nAPServer2=db2:8008\r\n[Register]\r\nLeaderWait=60\r\n");
        f.close();
        const Location ha = defaultLocation();
        QCOMPARE(ha.hosts.size(), 2);
        QCOMPARE(ha.hosts[1].rest, u"db2:8008"_s);
        QCOMPARE(ha.leaderWaitSeconds, 60);
        QFile::remove(cfg);
    }

    // data.ini's settings fill in what WHERE leaves open; WHERE's own values win; a refused file
    // stops a PostgreSQL register and leaves an SQLite one alone.
    void userSettings_data() {
        QTest::addColumn<QString>("where");  // empty: no --db and a server list without hosts
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("result");  // user|service|options, or "refused"
        QTest::newRow("user and time-out")
            << u"postgresql://db1/reg"_s << u"UserName=chen\nConnectTimeout=9"_s
            << u"chen||connect_timeout=9"_s;
        QTest::newRow("the URI's user wins")
            << u"postgresql://lin@db1/reg?connect_timeout=3"_s << u"UserName=chen"_s
            << u"lin||connect_timeout=3"_s;
        QTest::newRow("pass file and SSL mode")
            << u"postgresql://db1/reg"_s << u"PassFile=/home/chen/.pgpass\nSslMode=verify-full"_s
            << u"||connect_timeout=5,passfile='/home/chen/.pgpass',sslmode=verify-full"_s;
        QTest::newRow("service without hosts") << QString() << u"Service=agency\nUserName=wu"_s
                                               << u"wu|agency|connect_timeout=5"_s;
        QTest::newRow("no service: the user's own file") << QString() << u"UserName=wu"_s
                                                         << u"sqlite"_s;
        QTest::newRow("password key refused")
            << u"postgresql://db1/reg"_s << u"UserName=chen\nPassword=x"_s << u"refused"_s;
        QTest::newRow("password key, SQLite register") << u"/tmp/r.sqlite"_s << u"Password=x"_s
                                                       << u"sqlite"_s;
    }
    void userSettings() {
        QFETCH(QString, where);
        QFETCH(QString, ini);
        QFETCH(QString, result);
        const QString sys = qEnvironmentVariable(systemdir::kEnvVar);
        QDir().mkpath(sys);
        QFile::remove(sys + u"/QVTACFG.ini"_s);
        const QString file = QDir::temp().filePath(u"rpt-settings-%1.ini"_s.arg(QCoreApplication::applicationPid()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((u"[Database]\n"_s + ini + u"\n"_s).toUtf8());
        f.close();
        qputenv("RPT1106_DATA_SETTINGS", QFile::encodeName(file));
        const Result<Location> loc = registerLocation(where);
        qunsetenv("RPT1106_DATA_SETTINGS");
        QFile::remove(file);
        if (result == u"refused"_s) {
            QVERIFY(!loc);
            QVERIFY2(loc.message().contains(u"不可存放密碼"_s), qPrintable(loc.message()));
            return;
        }
        QVERIFY2(loc, qPrintable(loc.message()));
        if (result == u"sqlite"_s) {
            QCOMPARE(loc->engine, Engine::Sqlite);
            return;
        }
        QCOMPARE(loc->engine, Engine::Postgres);
        QCOMPARE(loc->user + u'|' + loc->service + u'|' + loc->options.join(u','), result);
    }
};

QTEST_GUILESS_MAIN(TestRegisterLocation)
#include "test_RegisterLocation.moc"
