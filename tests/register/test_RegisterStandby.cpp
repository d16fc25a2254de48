// Several hosts: a primary and a streaming standby, both in the server list of QVTACFG.ini.
// The import writes through the primary, never the read-only standby; after the primary stops
// and the standby is promoted, the next import reaches the new primary and finds everything
// committed before. When the old primary then comes back as a primary, writing is refused.
#include "PgCluster.h"
#include "RegisterKit.h"

#include "platform/os/SystemDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRegisterStandby : public QObject {
    Q_OBJECT
private:
    void writeServerList(const QList<int>& ports) {
        const QString sys = qEnvironmentVariable(systemdir::kEnvVar);
        QDir().mkpath(sys);
        QFile f(sys + u"/QVTACFG.ini"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[APServer]\r\n");
        for (int i = 0; i < ports.size(); ++i)
            f.write("APServer" + QByteArray::number(i + 1) +
                    "=127.0.0.1:" + QByteArray::number(ports[i]) + "\r\n");
        f.write("[Register]\r\nDatabase=agency\r\n");
        // The clerk is the user's own setting, not the machine-wide list's.
        const QString settings = sys + u"/data.ini"_s;
        QFile d(settings);
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write("[Database]\r\nDriver=QPSQL\r\nUserName=postgres\r\n");
        qputenv("RPT1106_DATA_SETTINGS", settings.toLocal8Bit());
    }
    int countOn(const PgCluster& c) {
        QString out;
        return c.psql(u"SELECT count(*) FROM application"_s, u"agency"_s, &out)
                   ? out.trimmed().toInt()
                   : -1;
    }

private slots:
    void failover() {
        PgCluster primary;
        if (!primary.start()) QSKIP(qPrintable(primary.error()));
        QVERIFY(primary.psql(u"CREATE DATABASE agency"_s));
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, primary.uri(u"agency"_s)}).exitCode,
                 0);
        PgCluster standby;
        QVERIFY2(standby.startStandby(primary), qPrintable(standby.error()));

        // The standby first: read-only, so it counts as failed for writing.
        writeServerList({standby.port(), primary.port()});
        QTemporaryDir tmp;
        QStringList first;
        for (int i = 0; i < 10; ++i) first << kit::writeGenerated(tmp.path(), i, 1);
        const kit::CliResult r1 = kit::cli(QStringList{u"import"_s} + first);
        QCOMPARE(r1.exitCode, 0);
        QCOMPARE(countOn(primary), 10);
        // Reading may use the standby once it has caught up.
        for (int i = 0; i < 100 && countOn(standby) != 10; ++i) QTest::qWait(100);
        QCOMPARE(countOn(standby), 10);
        const QJsonArray found =
            QJsonDocument::fromJson(kit::cli({u"find"_s, u"--json"_s}).out).array();
        QCOMPARE(found.size(), 10);

        // The primary goes away; the standby is promoted. The list now starts with the dead host.
        QVERIFY(primary.stop());
        QVERIFY2(standby.promote(), qPrintable(standby.error()));
        writeServerList({primary.port(), standby.port()});
        QStringList second;
        for (int i = 10; i < 15; ++i) second << kit::writeGenerated(tmp.path(), i, 1);
        const kit::CliResult r2 = kit::cli(QStringList{u"import"_s, u"--json"_s} + first + second);
        QCOMPARE(r2.exitCode, 0);
        QCOMPARE(r2.out.count("\"skipped\""), 10);
        QCOMPARE(r2.out.count("\"registered\""), 5);
        QCOMPARE(countOn(standby), 15);

        // The old primary comes back as a primary (a rebooted server's cluster): two writable
        // hosts. Writing is refused with a message naming both; reading still works.
        QVERIFY2(primary.startAgain(), qPrintable(primary.error()));
        QStringList third = {kit::writeGenerated(tmp.path(), 20, 1)};
        const kit::CliResult r3 = kit::cli(QStringList{u"import"_s} + third);
        QCOMPARE(r3.exitCode, 2);
        const QString said = QString::fromUtf8(r3.err);
        QVERIFY2(said.contains(u"127.0.0.1:%1"_s.arg(primary.port())) &&
                     said.contains(u"127.0.0.1:%1"_s.arg(standby.port())) &&
                     said.contains(u"拒絕寫入"_s) && said.contains(u"pg_rewind"_s),
                 r3.err.constData());
        QCOMPARE(countOn(standby), 15);
        QCOMPARE(countOn(primary), 10);
        const kit::CliResult read = kit::cli({u"find"_s, u"--json"_s});
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(read.out).array().size(), 10);  // the first host's
    }
};

QTEST_GUILESS_MAIN(TestRegisterStandby)
#include "test_RegisterStandby.moc"
