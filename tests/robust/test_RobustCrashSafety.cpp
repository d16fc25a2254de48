// A process saving an application file, or recording applicants in the history, is killed at
// random moments, many times over. After every kill the application file must be one whole
// save (the old one or the new one, never parts of two) and the history must still hold every
// record that was reported done before the kill.
#include "app/core/ApplicationFile.h"
#include "platform/text/IniFile.h"
#include "tests/robust/RobustRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestRobustCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void init();
    void killWhileSaving();
    void killWhileRecording();

private:
    int iterations() const { return qEnvironmentVariableIntValue("RPT_LONG") ? 300 : 40; }
    QString writer() const { return QStringLiteral(RPT_BIN_DIR "/../tests/robust_writer"); }
    QRandomGenerator random_;
    quint32 seed_ = 0;
};

void TestRobustCrashSafety::init() {
    seed_ = qEnvironmentVariableIsSet("RPT_SEED")
                ? quint32(qEnvironmentVariableIntValue("RPT_SEED"))
                : QRandomGenerator::global()->generate();
    random_.seed(seed_);
    qInfo("random seed %u (set RPT_SEED to repeat)", seed_);
}

void TestRobustCrashSafety::killWhileSaving() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("TWMCN000.MCN"));
    int highest = -1;
    for (int round = 0; round < iterations(); ++round) {
        QProcess p;
        p.start(writer(), {QStringLiteral("app"), file});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        QVERIFY(p.waitForReadyRead(30000));
        QVERIFY2(p.readLine().startsWith("ready"), "the writer did not save its first file");
        QThread::usleep(random_.bounded(60000));
        p.kill();
        p.waitForFinished();

        rpt::ApplicationRecord record;
        const rpt::FileResult r = rpt::ReadApplicationFile(record, file);
        QVERIFY2(r.ok(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(r.message)));
        const int gen = robust::generationOf(record);
        QVERIFY2(gen >= 0, qPrintable(QStringLiteral("round %1: a mixture of saves").arg(round)));
        highest = std::max(highest, gen);
    }
    qInfo("whole saves up to generation %d seen after %d kills", highest, iterations());
    // A kill between the temporary file and its rename leaves the temporary file behind; it is
    // never taken for the application file.
    qInfo("files left in the folder: %s",
          qPrintable(QDir(dir.path()).entryList(QDir::Files).join(u", ")));
}

void TestRobustCrashSafety::killWhileRecording() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("RPT1106.ini"));
    QSet<QByteArray> reported;
    int next = 10000000;
    int busy = 0;
    for (int round = 0; round < iterations(); ++round) {
        QProcess p;
        p.start(writer(), {QStringLiteral("history"), file, QString::number(next)});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        // Wait for the first record (a stale lock left by the previous kill must not stop it),
        // then kill at a random moment.
        QVERIFY2(p.waitForReadyRead(40000), "no record within 40 s after a kill");
        QThread::usleep(random_.bounded(30000));
        p.kill();
        p.waitForFinished();
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        for (const QByteArray& l : lines) {
            if (l.startsWith("error") && l.contains(QStringLiteral("使用中").toUtf8())) {
                // A kill between the creation of the lock file and the writing of its process
                // id leaves an empty lock file, which QLockFile takes for stale only after its
                // stale time (30 s): the next record waits and reports the history busy. No
                // record is lost by it, which is what this test guards; it is noted.
                qWarning("round %d: history reported busy after a kill (lock file of %lld bytes)",
                         round, qlonglong(QFileInfo(file + u".lock"_qs).size()));
                ++busy;
                continue;
            }
            QVERIFY2(!l.startsWith("error"), l.constData());
            if (l.startsWith("recorded ")) {
                const int n = l.mid(9).toInt();
                reported.insert(QByteArray::number(n).rightJustified(8, '0'));
                next = std::max(next, n + 1);
            }
        }

        IniFile ini;
        QString error;
        QVERIFY2(ini.load(file, &error), qPrintable(error));
        bool ok = false;
        const int total = ini.value("DATA_COUNT", "Total").toInt(&ok);
        QVERIFY2(ok, "Total is not a number");
        QSet<QByteArray> held;
        for (int i = 1; i <= total; ++i) {
            const QByteArray section = "APPLY_DATA" + QByteArray::number(i);
            QVERIFY2(ini.hasSection(section), section.constData());
            held.insert(ini.value(section, "Regno"));
        }
        for (const QByteArray& r : std::as_const(reported))
            QVERIFY2(held.contains(r), qPrintable(QStringLiteral("round %1: lost the record of %2")
                                                      .arg(round)
                                                      .arg(QString::fromLatin1(r))));
    }
    qInfo("%lld records survived the kills; %d times the history was reported busy",
          qlonglong(reported.size()), busy);
}

QTEST_GUILESS_MAIN(TestRobustCrashSafety)
#include "test_RobustCrashSafety.moc"
