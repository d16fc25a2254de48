// Backup and restore by rpt1106-cli on both engines: a backup taken while another clerk's
// import writes holds everything reported before it began, each application whole; restored
// into an empty place it is found again; a place that holds a register is never overwritten;
// a file that is no backup of the engine is refused. On PostgreSQL also a restore onto a new
// cluster that has none of the register's roles: after it a clerk signs on and works.
#include "PgCluster.h"
#include "RegisterKit.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRegisterBackup : public QObject {
    Q_OBJECT
private:
    // Every application of the register is whole: its one certificate and at least one factory
    // (as every generated file has), no detail row without its application.
    static QString wholeness(QSqlDatabase db) {
        QSqlQuery q(db);
        if (!q.exec(u"SELECT (SELECT count(*) FROM application), "
                    "(SELECT count(*) FROM application a WHERE (SELECT count(*) FROM certificates c "
                    " WHERE c.regnum = a.regnum) <> 1 OR NOT EXISTS (SELECT 1 FROM factories f "
                    " WHERE f.regnum = a.regnum)), "
                    "(SELECT count(*) FROM factories f WHERE NOT EXISTS (SELECT 1 FROM application a "
                    " WHERE a.regnum = f.regnum))"_s) ||
            !q.next())
            return u"query failed"_s;
        return u"%1 %2 %3"_s.arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    }

private slots:
    void roundTrip_data() { sqltest::addEngineRows(); }
    void roundTrip() {
        REGISTER_FRESH(reg);
        QTemporaryDir tmp;
        QStringList files;
        for (int i = 0; i < 400; ++i) files << kit::writeGenerated(tmp.path(), i, 7);
        // Another clerk imports while the backup is taken.
        QProcess writer;
        writer.start(kit::cliPath(),
                     QStringList{u"import"_s, u"--json"_s, u"--db"_s, reg.where()} + files);
        QByteArray before;
        QTRY_VERIFY_WITH_TIMEOUT((before += writer.readAllStandardOutput()).count('\n') >= 20, 60000);
        const int reportedBefore = int(before.count("\"registered\""));
        const QString out = tmp.filePath(u"backup.bin"_s);
        const kit::CliResult backup = kit::cli({u"register"_s, u"backup"_s, u"--db"_s, reg.where(), out});
        QVERIFY2(backup.exitCode == 0, backup.err.constData());
        const bool stillWriting = writer.state() == QProcess::Running;
        QVERIFY(writer.waitForFinished(120000));
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(QFileInfo(out).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());

        kit::Engine target(reg.isPostgres() ? u"postgres"_s : u"sqlite"_s);
        QVERIFY(target.ok());
        const kit::CliResult restore =
            kit::cli({u"register"_s, u"restore"_s, out, u"--db"_s, target.where()});
        QVERIFY2(restore.exitCode == 0, restore.err.constData());
        const QStringList whole = wholeness(target.connect()).split(u' ');
        QVERIFY2(whole.size() == 3, qPrintable(whole.join(u' ')));
        const int restored = whole[0].toInt();
        QVERIFY2(restored >= reportedBefore, qPrintable(u"%1 < %2"_s.arg(restored).arg(reportedBefore)));
        QVERIFY2(stillWriting, "the import ended before the backup");
        QVERIFY(restored < 400);
        QCOMPARE(whole[1], u"0"_s);
        QCOMPARE(whole[2], u"0"_s);
        const kit::CliResult found = kit::cli({u"find"_s, u"--json"_s, u"--db"_s, target.where()});
        QCOMPARE(found.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(found.out).array().size(), restored);

        // A place that holds a register is left alone; no file of the wrong kind is taken.
        const kit::CliResult again =
            kit::cli({u"register"_s, u"restore"_s, out, u"--db"_s, target.where()});
        QCOMPARE(again.exitCode, 2);
        QVERIFY2(QString::fromUtf8(again.err).contains(u"已有登記資料"_s), again.err.constData());
        QCOMPARE(wholeness(target.connect()).split(u' ').value(0).toInt(), restored);
        kit::Engine other(reg.isPostgres() ? u"postgres"_s : u"sqlite"_s);
        const kit::CliResult wrong =
            kit::cli({u"register"_s, u"restore"_s, files.first(), u"--db"_s, other.where()});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY2(QString::fromUtf8(wrong.err).contains(u"不是"_s), wrong.err.constData());
        const kit::CliResult noTarget = kit::cli({u"register"_s, u"restore"_s, out});
        QCOMPARE(noTarget.exitCode, 64);
    }

    // A new server: none of the register's roles exist there. After the restore (which runs
    // the upgrade) the administrator adds a clerk again, who finds and imports.
    void restoreOnNewCluster() {
        kit::Engine reg(u"postgres"_s);
        if (!reg.ok()) QSKIP(qPrintable(reg.error()));
        QVERIFY(kit::cli({u"register"_s, u"init"_s, u"--db"_s, reg.where()}).exitCode == 0);
        QTemporaryDir tmp;
        QStringList files;
        for (int i = 0; i < 5; ++i) files << kit::writeGenerated(tmp.path(), i, 8);
        QCOMPARE(kit::cli(QStringList{u"import"_s, u"--db"_s, reg.where()} + files).exitCode, 0);
        const QString out = tmp.filePath(u"agency.dump"_s);
        QCOMPARE(kit::cli({u"register"_s, u"backup"_s, u"--db"_s, reg.where(), out}).exitCode, 0);

        PgCluster fresh;
        if (!fresh.start()) QSKIP(qPrintable(fresh.error()));
        QVERIFY(fresh.psql(u"CREATE DATABASE agency"_s));
        const kit::CliResult restore =
            kit::cli({u"register"_s, u"restore"_s, out, u"--db"_s, fresh.uri(u"agency"_s)});
        QVERIFY2(restore.exitCode == 0, restore.err.constData());
        QVERIFY(restore.out.contains("register adduser"));
        const QString clerk = kit::runClerk(u"restored"_s);
        const kit::CliResult add = kit::cli(
            {u"register"_s, u"adduser"_s, clerk, u"承辦"_s, u"--db"_s, fresh.uri(u"agency"_s)}, "restored-pass\n");
        QVERIFY2(add.exitCode == 0, add.err.constData());
        const QString asClerk = fresh.uri(u"agency"_s, clerk);
        const kit::CliResult found = kit::cli({u"find"_s, u"--json"_s, u"--db"_s, asClerk});
        QVERIFY2(found.exitCode == 0, found.err.constData());
        QCOMPARE(QJsonDocument::fromJson(found.out).array().size(), 5);
        const kit::CliResult imported = kit::cli(
            {u"import"_s, u"--db"_s, asClerk, kit::writeGenerated(tmp.path(), 9, 8), files.first()});
        QVERIFY2(imported.exitCode == 0, imported.err.constData());
        QVERIFY(imported.out.contains("登記 1 件，略過 1 件"));
    }
};

QTEST_GUILESS_MAIN(TestRegisterBackup)
#include "test_RegisterBackup.moc"
