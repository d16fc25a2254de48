// rpt1106-cli pdf FILE OUT.pdf: exit codes and what it writes.
#include "app/cli_pdf/CliPdf.h"
#include "app/core/ApplicationFile.h"
#include "platform/text/Cp950.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rpt;

namespace {

QByteArray big5(const char16_t* s) {
    return cp950::encodeChecked(QStringView(s));
}

// Fills r so that runPdf has nothing to complain of. The row with exit code 0 depends on every
// value the command requires being set here, and the gap row on the officer being the only one
// taken away.
void fill(ApplicationRecord& r) {
    r.ChooseNewClass();
    r.setValue(Field::Regno, "12345678");
    r.setValue(Field::Company, big5(u"大同股份有限公司"));
    r.setValue(Field::Address, big5(u"台北市中山北路三段22號"));
    r.setValue(Field::Officer, big5(u"王小明"));
    r.setValue(Field::Tel, "02-25925252");
    r.setValue(Field::CName, big5(u"液晶顯示器"));
    r.setValue(Field::Type, "L17");
    for (int i = 0; i < 2; ++i) {
        auto f = r.AppendEntry(ListId::Factories);
        f[FactoryName] = big5(u"大同一廠");
        f[FactoryAddress] = big5(u"桃園縣觀音鄉");
    }
    r.AppendEntry(ListId::ClassificationCodes)[0] = "85287100001A";
}

}  // namespace

class TestCliPdf : public QObject {
    Q_OBJECT
private slots:
    void exitCodes_data();
    void exitCodes();
};

// Code 1 stands for a file that was read but lacks a required entry, code 2 for an input that
// cannot be read or a PDF that cannot be written. The first row's empty message matches whatever
// is printed, so that row checks the code and the PDF only.
void TestCliPdf::exitCodes_data() {
    QTest::addColumn<int>("input");  // 0 complete file, 1 file with a gap, 2 no file
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("written") << 0 << true << 0 << QString();
    QTest::newRow("gap") << 1 << true << 1 << QString::fromUtf16(u"聯絡人必須輸入");
    QTest::newRow("unreadable") << 2 << true << 2 << QString::fromUtf16(u"檔案不存在");
    QTest::newRow("unwritable") << 0 << false << 2 << QStringLiteral("Unable to write to ");
}

void TestCliPdf::exitCodes() {
    QFETCH(int, input);
    QFETCH(bool, writable);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TWMCN000.MCN"));
    if (input != 2) {
        ApplicationRecord r;
        fill(r);
        if (input == 1) r.setValue(Field::Officer, {});
        QVERIFY(WriteApplicationFile(r, file).ok());
    }
    // The folder is missing rather than write-protected, so the write fails for root too.
    const QString pdf = dir.filePath(writable ? QStringLiteral("out.pdf")
                                              : QStringLiteral("no/such/folder/out.pdf"));
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    QCOMPARE(cli::runPdf({file, pdf}, {&out, &err}), code);
    // The two streams are joined, so a row fixes the text but not the stream it comes out on.
    const QString said = QString::fromUtf8(out.data() + err.data());
    QVERIFY2(said.contains(message), qPrintable(said));
    // The PDF exists exactly when the code is 0; the other rows must leave no file behind.
    QCOMPARE(QFile::exists(pdf), code == 0);
    if (code == 0) {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
    }
}

QTEST_MAIN(TestCliPdf)
#include "test_CliPdf.moc"
