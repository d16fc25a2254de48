// A killed import (SIGKILL at random moments, a bounded number of times) leaves only whole
// applications, on both engines, and a run to the end completes the rest once.
#include "RegisterKit.h"

#include "app/core/ApplicationFile.h"
#include "register/RecordRows.h"
#include "register/RegisterConnection.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <signal.h>

using namespace rpt::reg;
using namespace Qt::StringLiterals;

// Runs one import after another over the same generated files against a single register that is
// never cleared between rounds, so each run starts from whatever the killed ones left. After each
// round the register is read back directly through a connection, not the command line tool, and
// each application found is written to a file and compared byte for byte with what its source file
// gives when resaved. An uninterrupted import then has to bring the register to the full set.
class TestRegisterKill : public QObject {
    Q_OBJECT
private slots:
    void killedImport_data() { sqltest::addEngineRows(); }
    void killedImport() {
        QFETCH(QString, engine);
        kit::Engine e(engine);
        QVERIFY2(e.ok(), qPrintable(e.error()));
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, e.where()}).exitCode, 0);

        QTemporaryDir tmp;
        QStringList files;
        // Keyed by the hex SHA-256 of the generated file, the form the sha256 column holds; an
        // unknown hash yields an empty array, which fails the comparison.
        QHash<QByteArray, QByteArray> resavedBySha;
        for (int i = 0; i < 150; ++i) {
            const QString f = kit::writeGenerated(tmp.path(), i, 3);
            files << f;
            // What resave writes: the file read and saved again.
            rpt::ApplicationRecord record;
            QVERIFY(rpt::ReadApplicationFile(record, f).ok());
            const QString out = f + u".resaved"_s;
            QVERIFY(rpt::WriteApplicationFile(record, out).ok());
            resavedBySha.insert(
                QCryptographicHash::hash(kit::readAll(f), QCryptographicHash::Sha256).toHex(),
                kit::readAll(out));
        }

        // A failing QVERIFY in here returns only from the lambda and leaves *count unset, so the
        // caller has to ask whether the test has failed.
        const auto checkWhole = [&](int* count) {
            Connection c;
            QString err;
            QVERIFY(c.open(*parseWhere(e.where()), Purpose::Read));
            QSqlQuery q(c.db());
            QVERIFY(q.exec(u"SELECT regnum, sha256 FROM application ORDER BY regnum"_s));
            QList<std::pair<qint64, QByteArray>> rows;
            while (q.next())
                rows.append({q.value(0).toLongLong(), q.value(1).toString().toLatin1()});
            // The rows are copied out and the query ended before loadRecord uses the same
            // connection.
            q.finish();
            for (const auto& [number, sha] : rows) {
                rpt::ApplicationRecord record;
                QByteArray original;
                QVERIFY(loadRecord(c, number, record, &original));
                const QString out = tmp.filePath(u"check.MCN"_s);
                // The same path serves every row; a leftover from the previous one must not be
                // what gets compared.
                QFile::remove(out);
                QVERIFY(rpt::WriteApplicationFile(record, out).ok());
                QVERIFY2(kit::readAll(out) == resavedBySha.value(sha),
                         qPrintable(u"number %1"_s.arg(number)));
            }
            *count = int(rows.size());
        };

        // Each run is killed after a random number of files reported done and a random moment
        // more, so that the kill falls inside a file's transaction as well as between files.
        QRandomGenerator rng(20261224);
        int kills = 0;
        for (int round = 0; round < 15; ++round) {
            QProcess p;
            p.start(kit::cliPath(),
                    QStringList{u"import"_s, u"--json"_s, u"--db"_s, e.where()} + files);
            QVERIFY(p.waitForStarted());
            // Gives 0 to 11. With 0 the loop below is skipped and the kill comes within 4 ms of
            // the start; with 3 it waits for three reported lines.
            const int after = int(rng.bounded(0, 12));
            QByteArray out;
            while (p.state() == QProcess::Running && out.count('\n') < after) {
                p.waitForReadyRead(100);
                out += p.readAllStandardOutput();
            }
            QThread::usleep(rng.bounded(0, 4000));
            if (p.state() == QProcess::Running) {
                ::kill(pid_t(p.processId()), SIGKILL);
                ++kills;
            }
            // The process must be gone before its leftovers are counted.
            p.waitForFinished();
            int count = 0;
            checkWhole(&count);
            if (QTest::currentTestFailed()) return;
            if (count == files.size()) break;
        }
        // Guards against a test that proves little: if all files were in by the ninth round, at
        // most 9 kills happened and this fails.
        QVERIFY(kills >= 10);
        qInfo("%d imports killed", kills);
        const kit::CliResult last =
            kit::cli(QStringList{u"import"_s, u"--db"_s, e.where()} + files);
        QCOMPARE(last.exitCode, 0);
        int count = 0;
        checkWhole(&count);
        // A lost file would leave fewer than 150 rows, one registered twice would add a row.
        QCOMPARE(count, files.size());
    }
};

QTEST_GUILESS_MAIN(TestRegisterKill)
#include "test_RegisterKill.moc"
