// Hostile application files: each is read in a helper process with a time limit (and, outside
// the sanitizer build, a 1 GiB address-space limit), so a hang or a runaway allocation fails
// the case instead of the whole run.
#include "app/core/ApplicantHistory.h"
#include "app/core/ApplicationFile.h"
#include "app/core/FileMessages.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The hostile bytes come first in their section and Regno follows, so a reader that loses its
// place after them fails the regno check too. Both applyData and factoryData must end with CR LF,
// or the next line of the file would run into their last value.
QByteArray appFile(const QByteArray& applyData, const QByteArray& factoryData = "Count=0\r\n",
                   const QByteArray& before = {}) {
    return before + "[VERSION]\r\nVer=1.0\r\n[APPLY_DATA]\r\n" + applyData +
           "Regno=12345678\r\n[FACTORY_DATA]\r\n" + factoryData +
           "[APPLY_KIND]\r\nKind=1\r\nApplyNo=A1\r\n";
}

// What the helper reported: outcome, message, notes, list0 … list4, company (hex), regno, peak.
using Report = QMap<QByteArray, QByteArray>;

}  // namespace

Q_DECLARE_METATYPE(Report)

class TestRobustHostile : public QObject {
    Q_OBJECT
private slots:
    void hostileFile_data();
    void hostileFile();
    void fileIsADirectory();

private:
    // Shared by the test functions, so every file or folder made in it needs its own name; it is
    // removed along with the test object.
    QTemporaryDir dir_;
};

void TestRobustHostile::hostileFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("factories");       // -1: any number up to the keys the file holds
    QTest::addColumn<QByteArray>("company");  // expected Company, hex; empty: not checked

    // The expected value is the same bytes as hex, 8120ffa45ca4: nothing may be dropped, replaced
    // or repaired on the way.
    const QByteArray broken =
        "\x81\x20\xFF\xA4\x5C\xA4";  // bad pair, 0xFF, 功-like pair, lone lead
    QTest::newRow("broken lead bytes kept exactly")
        << appFile("Company=" + broken + "\r\n") << 0 << broken.toHex();
    // A reader that took the CR as the second byte of the pair would lose the line end; the
    // expected value is 4142a4, without it.
    QTest::newRow("lone lead byte before CR LF")
        << appFile("Company=AB\xA4\r\n") << 0 << QByteArray("AB\xA4").toHex();
    QTest::newRow("value of 100,000 bytes cut at 2,047")
        << appFile("Company=" + QByteArray(100000, 'x') + "\r\n") << 0
        << QByteArray(2047, 'x').toHex();
    // The count still fits a signed 32-bit int (up to 2,147,483,647), so it arrives as a huge
    // positive number. Exactly one factory must come back, as only number 1 has keys.
    QTest::newRow("Count of 2,000,000,000, one entry")
        << appFile({}, "Count=2000000000\r\nU1=20000001\r\nN1=x\r\n") << 1 << QByteArray();
    // The second key lies near the end of the claimed range. The result may hold at most two
    // factories, and reaching that key must not cost time or memory for the numbers between.
    QTest::newRow("Count of 2,000,000,000, one far key")
        << appFile({}, "Count=2000000000\r\nU1=20000001\r\nU1999999999=20000002\r\n") << -1
        << QByteArray();
    // Each section is small but must be passed over before Company is reached, so the time limit
    // catches a search that slows down badly with their number.
    QByteArray sections;
    for (int i = 1; i <= 100000; ++i) sections += "[S" + QByteArray::number(i) + "]\r\nk=v\r\n";
    QTest::newRow("100,000 sections before the data")
        << appFile("Company=ACME\r\n", "Count=0\r\n", sections) << 0 << QByteArray("ACME").toHex();
    // The lengths 21 and 10 are given because a QByteArray made from a plain literal ends at its
    // first NUL. Company is left unchecked here; the read must still succeed and find Regno.
    QTest::newRow("NUL bytes in names and values")
        << appFile(QByteArray("Company=A\0B\r\nFa\0x=1\r\n", 21), "Count=0\r\n",
                   QByteArray("[\0]\r\n\0=\0\r\n", 10))
        << 0 << QByteArray();
    // Written out in full because appFile ends its lines with CR LF. It has no factory section,
    // hence 0 factories.
    QTest::newRow("LF line ends only")
        << QByteArray("[VERSION]\nVer=1.0\n[APPLY_DATA]\nRegno=12345678\n[APPLY_KIND]\nKind=1\n")
        << 0 << QByteArray();
}

void TestRobustHostile::hostileFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, factories);
    QFETCH(QByteArray, company);
    // The row's name becomes the file name, so rows must have distinct names without a slash.
    const QString file =
        dir_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    {
        // The inner block closes the file, which flushes it, before the helper opens it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QProcess p;
    p.start(QStringLiteral(RPT_BIN_DIR "/../tests/robust_writer"), {QStringLiteral("read"), file});
    // After the kill, the second wait lets the process end before QFAIL returns and destroys p.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        QFAIL("the read did not end within 30 s");
    }
    // An exit code means something only after a normal exit, so a crash is shown as -1. Just the
    // last 2,000 bytes of the error output are quoted.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(QStringLiteral("the reader crashed or ran out of memory (exit %1): %2")
                            .arg(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1)
                            .arg(QString::fromUtf8(p.readAllStandardError().right(2000)))));
    Report r;
    // Each line is a key, a space and the rest: "list0 1" gives r["list0"] = "1". Only the first
    // space splits, and lines without a key are skipped.
    for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
        const qsizetype sp = l.indexOf(' ');
        if (sp > 0) r[l.left(sp)] = l.mid(sp + 1);
    }
    QCOMPARE(r.value("outcome").toInt(), int(rpt::FileOutcome::Ok));
    QCOMPARE(r.value("regno"), QByteArray("12345678"));
    if (!company.isEmpty()) QCOMPARE(r.value("company"), company);
    const int read = r.value("list0").toInt();
    if (factories >= 0) {
        QCOMPARE(read, factories);
    } else {
        // Entries the file holds no key for are not made up by the million.
        QVERIFY2(read <= 2, qPrintable(QStringLiteral("%1 factories from two keys").arg(read)));
    }
    // The limit is 1,048,576 KiB, or 1 GiB. It also holds in the sanitizer build, where the helper
    // has no address-space limit.
    QVERIFY2(
        r.value("peak").toLong() < 1024 * 1024,
        qPrintable(QStringLiteral("peak memory %1 KiB").arg(QString::fromLatin1(r.value("peak")))));
}

// Runs in this process, without the helper. The record starts with a Company value so that a
// failed read or recall that cleared or overwrote it would show.
void TestRobustHostile::fileIsADirectory() {
    const QString folder = dir_.filePath(QStringLiteral("folder.MCN"));
    QVERIFY(QDir().mkpath(folder));
    rpt::ApplicationRecord record;
    record.setValue(rpt::Field::Company, "KEPT");
    const rpt::FileResult r = rpt::ReadApplicationFile(record, folder);
    QCOMPARE(r.outcome, rpt::FileOutcome::VersionMismatch);
    QCOMPARE(r.message, QString::fromUtf16(rpt::msg::kVersionMismatch));
    QCOMPARE(record.value(rpt::Field::Company), QByteArray("KEPT"));

    // The history in a folder's place is an error the user sees, not an empty history.
    rpt::ApplicantHistory history(folder);
    // The history calls get a record with a number, so their failure is not that of a blank one.
    record.setValue(rpt::Field::Regno, "12345678");
    const rpt::HistoryResult recall = history.RecallApplicant(record);
    QVERIFY(!recall.ok);
    QVERIFY(!recall.message.isEmpty());
    QCOMPARE(record.value(rpt::Field::Company), QByteArray("KEPT"));
    const rpt::HistoryResult rec = history.RecordApplicant(record);
    QVERIFY(!rec.ok);
    QVERIFY(!rec.message.isEmpty());
    // A failed save must not have replaced the folder with a file.
    QVERIFY(QFileInfo(folder).isDir());
}

// Needs no display, as no GUI application is made. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRobustHostile)
#include "test_RobustHostile.moc"
