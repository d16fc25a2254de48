/*
 * Starts two processes of a helper program on one INI path in a temporary folder, waits for both
 * to exit with 0, then loads the file and checks its total, its numbered sections and that no lock
 * file remains.
 */
#include "platform/text/IniFile.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Two running copies record different applicants into one history at the same moment: the
// lock around each read, merge and replace keeps every record of both.
class TestHistoryConcurrent : public QObject {
    Q_OBJECT
private slots:
    void twoWritersLoseNothing();
};

void TestHistoryConcurrent::twoWritersLoseNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("RPT1106.ini"));
    const QString helper = QStringLiteral(RPT_BIN_DIR "/checks_history_writer");
    const int count = 150;

    QProcess a, b;
    // Both processes start before either is waited for, so their runs can overlap.
    for (auto [p, prefix] : {std::pair{&a, "A1"}, std::pair{&b, "B2"}}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(helper, {path, QString::fromLatin1(prefix), QString::number(count)});
    }
    QVERIFY2(a.waitForStarted() && b.waitForStarted(), qPrintable(a.errorString()));
    QVERIFY(a.waitForFinished(60000));
    QVERIFY(b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.value("DATA_COUNT", "Total").toInt(), 2 * count);
    QSet<QByteArray> seen;
    for (int i = 1; i <= 2 * count; ++i) {
        const QByteArray section = "APPLY_DATA" + QByteArray::number(i);
        const QByteArray regno = ini.value(section, "Regno");
        QVERIFY2(!regno.isEmpty(), section.constData());
        // Company must match the Regno of its own section, so a section mixing two records fails.
        QCOMPARE(ini.value(section, "Company"), "Company " + regno);
        seen.insert(regno);
    }
    // With 150 records per writer, 300 sections must give 300 different numbers; one stored twice
    // would pass the total but leave the set at 299.
    QCOMPARE(seen.size(), 2 * count);
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

QTEST_GUILESS_MAIN(TestHistoryConcurrent)
#include "test_HistoryConcurrent.moc"
