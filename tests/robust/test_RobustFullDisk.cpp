// Saving to a full filesystem or to read-only media: the save reports "Unable to write to %s"
// with the file's name, the old file stays exactly as it was, and the record in memory is
// untouched. Where a private tmpfs can be mounted (root, unshare) the real filesystem is used;
// everywhere a device that fails after N bytes and a path that cannot exist are used.
#include "app/core/ApplicationFile.h"
#include "platform/text/IniFile.h"
#include "tests/robust/RobustRecord.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A device that accepts limit bytes and then fails every write, as a full diskette does.
class FailAfterDevice : public QBuffer {
public:
    explicit FailAfterDevice(qint64 limit) : limit_(limit) {}

protected:
    qint64 writeData(const char* data, qint64 len) override {
        const qint64 room = limit_ - size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, std::min(len, room));
    }

private:
    qint64 limit_;
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestRobustFullDisk : public QObject {
    Q_OBJECT
private slots:
    void deviceFailsAfter_data();
    void deviceFailsAfter();
    void parentIsAFile();
    void realFullAndReadOnlyFilesystem();
    void everyFillLevel();
};

void TestRobustFullDisk::deviceFailsAfter_data() {
    QTest::addColumn<qint64>("limit");
    QTest::newRow("nothing fits") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("half") << qint64(-2);
    QTest::newRow("all but the last byte") << qint64(-1);
}

void TestRobustFullDisk::deviceFailsAfter() {
    QFETCH(qint64, limit);
    rpt::ApplicationRecord record;
    robust::fillGeneration(record, 1, 50);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.MCN"));
    QVERIFY(rpt::WriteApplicationFile(record, file).ok());
    IniFile ini;
    QVERIFY(ini.load(file));
    const qint64 size = ini.serialize().size();
    if (limit < 0) limit = limit == -2 ? size / 2 : size - 1;

    FailAfterDevice device(limit);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QString error;
    QVERIFY2(!ini.write(&device, &error), "a short write was reported as success");
    QVERIFY(!error.isEmpty());
}

void TestRobustFullDisk::parentIsAFile() {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("diskette"));
    QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
    const QString file = blocker + QStringLiteral("/TWMCN000.MCN");
    rpt::ApplicationRecord record;
    robust::fillGeneration(record, 2, 10);
    const QString before = robust::describe(record);
    const rpt::FileResult r = rpt::WriteApplicationFile(record, file);
    QCOMPARE(r.outcome, rpt::FileOutcome::IoError);
    QCOMPARE(r.message, QStringLiteral("Unable to write to %1").arg(file));
    QCOMPARE(robust::describe(record), before);
    QCOMPARE(contents(blocker), QByteArray());
}

void TestRobustFullDisk::realFullAndReadOnlyFilesystem() {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) QSKIP("unshare is not installed");
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("diskette"));
    QVERIFY(QDir().mkpath(mountPoint));
    // A private mount namespace, so the small tmpfs is seen by the helper alone and vanishes
    // with it.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(unshare, {QStringLiteral("-m"), QStringLiteral("--propagation"),
                      QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("mount -t tmpfs -o size=192k tmpfs \"$0\" || exit 77; "
                                     "exec \"$1\" fulldisk \"$0\""),
                      mountPoint, QStringLiteral(RPT_BIN_DIR "/../tests/robust_writer")});
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitCode() != 0 && p.exitCode() != 10)
        QSKIP(qPrintable(QStringLiteral("no private tmpfs here (%1)").arg(out.trimmed())));
    qInfo("%s", qPrintable(out.trimmed()));
    QVERIFY2(p.exitCode() == 0, qPrintable(out));
}

// A small tmpfs filled to every level in turn, a page more room at each, with a resave, a
// record into the history and a pdf over an existing file: never a success with a cut file,
// never a failure that touched the old one or gave no cause.
void TestRobustFullDisk::everyFillLevel() {
    if (::geteuid() != 0) QSKIP("needs root to mount a small tmpfs in a private namespace");
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) QSKIP("unshare is not installed");
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("diskette"));
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(mountPoint) && QDir().mkpath(work));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(unshare, {QStringLiteral("-m"), QStringLiteral("--propagation"),
                      QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("mount -t tmpfs -o size=640k tmpfs \"$0\" || exit 77; "
                                     "exec \"$1\" levels \"$0\" \"$2\" \"$3\" \"$4\""),
                      mountPoint, QStringLiteral(RPT_BIN_DIR "/../tests/robust_writer"), work,
                      QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"),
                      QStringLiteral(RPT_TEST_DATA "/mcn_known_record.MCN")});
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitCode() != 0 && p.exitCode() != 10)
        QSKIP(qPrintable(QStringLiteral("no private tmpfs here (%1)").arg(out.trimmed())));
    qInfo("%s", qPrintable(out.trimmed()));
    QVERIFY2(p.exitCode() == 0, qPrintable(out));
}

QTEST_GUILESS_MAIN(TestRobustFullDisk)
#include "test_RobustFullDisk.moc"
