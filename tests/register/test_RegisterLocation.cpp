// Where the register lives: WHERE forms, a password refused, the server list of QVTACFG.ini.
#include "register/RegisterLocation.h"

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
        QString error;
        const std::optional<Location> loc = parseWhere(where, &error);
        QCOMPARE(loc.has_value(), ok);
        if (ok)
            QCOMPARE(loc->display(), shown);
        else
            QVERIFY2(error.contains(shown), qPrintable(error));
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
};

QTEST_GUILESS_MAIN(TestRegisterLocation)
#include "test_RegisterLocation.moc"
