// The printout as a document: which pages, what each data place and tick box shows, the lines
// of the attachments and how they flow onto further pages.
#include "support/ReportsFixture.h"

#include "platform/text/Cp950.h"
#include "reports/CompositePrintout.h"

#include <QTest>

using namespace rpt;
using fixture::big5;

namespace {

// Tests the printout as data, with no printer: a record with one entry in each list is changed,
// CompositePrintout::build() turns it into a report::Document, and the pages are searched by label
// with textOf() and runsOf(). The first three pages are fixed forms, and index 1 is the one read
// for the data places and tick boxes; attachment pages follow them and are found by form name.
// Each test makes its own record and printout, so the order of the tests does not matter. The
// printout keeps its form objects after build(), and some tests look at those as well.
QStringList formsOf(const report::Document& doc) {
    QStringList forms;
    for (const report::Page& p : doc.pages) forms.append(p.form);
    return forms;
}

// A data row accepts only the exact type of its column, so char16_t literals have to become
// QString before they are streamed in.
QString u(const char16_t* s) {
    return QString::fromUtf16(s);
}

// The first page of that form, as a reference into doc, which must outlive it. With no such page
// the result is an empty one, whose empty form name tells the caller so.
const report::Page& formPage(const report::Document& doc, const QString& form) {
    for (const report::Page& p : doc.pages)
        if (p.form == form) return p;
    static const report::Page none;
    return none;
}

}  // namespace

// Qt Test runs a slot once for each row of the slot named like it with _data; the two without such
// a partner run once.
class TestReportsDocument : public QObject {
    Q_OBJECT
private slots:
    void pageList_data();
    void pageList();
    void fillStep_data();
    void fillStep();
    void codesOnBothPages_data();
    void codesOnBothPages();
    void tickBoxes_data();
    void tickBoxes();
    void reprintSetsEverything();
    void productFontSize_data();
    void productFontSize();
    void attachmentItems_data();
    void attachmentItems();
    void factoryAddressSplit_data();
    void factoryAddressSplit();
    void attachmentsFlowOntoPages_data();
    void attachmentsFlowOntoPages();
    void formPagesStayOnTheirPaper();
    void longValuesTakeTwoLines_data();
    void longValuesTakeTwoLines();
};

// In these rows a list gets its attachment from the second entry on; none or one fits on the form.
void TestReportsDocument::pageList_data() {
    QTest::addColumn<int>("factories");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("codes");
    QTest::addColumn<QStringList>("attachments");
    QTest::newRow("one of everything") << 1 << 1 << 1 << 1 << QStringList{};
    QTest::newRow("no series, no report") << 1 << 0 << 0 << 1 << QStringList{};
    QTest::newRow("two factories")
        << 2 << 1 << 1 << 1 << QStringList{QStringLiteral("TRPT1106_R02_2")};
    QTest::newRow("ten series") << 1 << 10 << 1 << 1
                                << QStringList{QStringLiteral("TRPT1106_R02_3")};
    QTest::newRow("three codes") << 1 << 1 << 1 << 3
                                 << QStringList{QStringLiteral("TRPT1106_R02_5")};
    // All four lists overflow at once, which fixes the order of the attachments: factories,
    // series, reports, codes.
    QTest::newRow("two of everything")
        << 2 << 2 << 2 << 2
        << QStringList{QStringLiteral("TRPT1106_R02_2"), QStringLiteral("TRPT1106_R02_3"),
                       QStringLiteral("TRPT1106_R02_4"), QStringLiteral("TRPT1106_R02_5")};
}

// Compares the whole list of form names, so an extra page or a changed order fails as well as a
// missing one. The second build uses the same printout and record, to show that the first left
// nothing behind that alters the result.
void TestReportsDocument::pageList() {
    QFETCH(int, factories);
    QFETCH(int, series);
    QFETCH(int, reports);
    QFETCH(int, codes);
    QFETCH(QStringList, attachments);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    // setList() brings the list to n entries in all, replacing the fixture's count of one; 0
    // empties it.
    fixture::setList(r, ListId::Factories, factories);
    fixture::setList(r, ListId::SeriesModels, series);
    fixture::setList(r, ListId::TestReports, reports);
    fixture::setList(r, ListId::ClassificationCodes, codes);
    CompositePrintout printout;
    const report::Document doc = printout.build(r);
    QCOMPARE(formsOf(doc),
             QStringList({QStringLiteral("TMCN9160_REP03"), QStringLiteral("TMCN9160_REP01"),
                          QStringLiteral("TQuickReport1")}) +
                 attachments);
    for (const report::Page& p : doc.pages) QCOMPARE(p.paper, QSizeF(210, 297));
    // The same record prints the same document again.
    const report::Document again = printout.build(r);
    // The sizes are compared before the loops index both documents, since a failed check returns
    // here and not with an index out of range.
    QCOMPARE(again.pageCount(), doc.pageCount());
    for (int i = 0; i < doc.pageCount(); ++i) {
        QCOMPARE(again.pages[i].texts.size(), doc.pages[i].texts.size());
        for (int t = 0; t < doc.pages[i].texts.size(); ++t) {
            QCOMPARE(again.pages[i].texts[t].text, doc.pages[i].texts[t].text);
            QCOMPARE(again.pages[i].texts[t].box, doc.pages[i].texts[t].box);
        }
    }
}

// Each row changes the record of one entry of everything and names one place of the form.
void TestReportsDocument::fillStep_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    // fillStep() switches on these as plain numbers, None being 0 and ApplyNo 10, so the order
    // here and the cases there must stay in step.
    enum {
        None,
        NoFax,
        NoEmail,
        NoName,
        Padded,
        TwoFactories,
        NoSeries,
        TwoSeries,
        NoReport,
        TwoReports,
        ApplyNo
    };
    QTest::newRow("company") << int(None) << QStringLiteral("QRLabel108") << u(u"大同股份有限公司");
    QTest::newRow("fax") << int(None) << QStringLiteral("QRLabel114")
                         << QStringLiteral("02-25915185");
    // A missing fax, e-mail, series or report is printed as the word for blank, but a missing
    // person in charge leaves the place empty.
    QTest::newRow("no fax") << int(NoFax) << QStringLiteral("QRLabel114") << u(u"空白");
    QTest::newRow("no e-mail") << int(NoEmail) << QStringLiteral("QRLabel115") << u(u"空白");
    QTest::newRow("no person in charge")
        << int(NoName) << QStringLiteral("QRLabel110") << QString();
    // Blanks at either end of a value are printed as they are stored.
    QTest::newRow("untrimmed") << int(Padded) << QStringLiteral("QRLabel108") << u(u"  大同  ");
    QTest::newRow("one factory name")
        << int(None) << QStringLiteral("QRLabel116") << u(u"大同電機廠1");
    QTest::newRow("two factories: name")
        << int(TwoFactories) << QStringLiteral("QRLabel116") << u(u"如附表");
    // With two factories the reference to the attachment stands in the name and in the second
    // address line; the first stays empty.
    QTest::newRow("two factories: line 1")
        << int(TwoFactories) << QStringLiteral("QRLabel117") << QString();
    QTest::newRow("two factories: line 2")
        << int(TwoFactories) << QStringLiteral("QRLabel132") << u(u"如附表");
    QTest::newRow("one series") << int(None) << QStringLiteral("QRLabel124")
                                << QStringLiteral("TS-101");
    QTest::newRow("no series") << int(NoSeries) << QStringLiteral("QRLabel124") << u(u"空白");
    QTest::newRow("two series") << int(TwoSeries) << QStringLiteral("QRLabel124") << u(u"如附表");
    QTest::newRow("one report: lab")
        << int(None) << QStringLiteral("QRLabel125") << QStringLiteral("SL2-IN-E-1");
    QTest::newRow("one report: no")
        << int(None) << QStringLiteral("QRLabel126") << QStringLiteral("RPT9001");
    QTest::newRow("no report: lab") << int(NoReport) << QStringLiteral("QRLabel125") << u(u"空白");
    QTest::newRow("no report: no") << int(NoReport) << QStringLiteral("QRLabel126") << u(u"空白");
    QTest::newRow("two reports: lab")
        << int(TwoReports) << QStringLiteral("QRLabel125") << u(u"如附表");
    QTest::newRow("two reports: no")
        << int(TwoReports) << QStringLiteral("QRLabel126") << u(u"如附表");
    // AB123 in the record is printed with a T in front, as TAB123.
    QTest::newRow("applicant code")
        << int(ApplyNo) << QStringLiteral("QRLabel127") << QStringLiteral("TAB123");
    QTest::newRow("no applicant code") << int(None) << QStringLiteral("QRLabel127") << u(u"空白");
    QTest::newRow("new: no certificate")
        << int(ApplyNo) << QStringLiteral("QRLabel128") << u(u"空白");
    QTest::newRow("codes 130 empty") << int(None) << QStringLiteral("QRLabel130") << QString();
    QTest::newRow("codes 131 empty") << int(None) << QStringLiteral("QRLabel131") << QString();
    // At rest the box holds one full-width blank, U+3000, which is not the same as an empty text.
    QTest::newRow("fee box at rest") << int(None) << QStringLiteral("QRLabel27") << u(u"\u3000");
}

void TestReportsDocument::fillStep() {
    QFETCH(int, change);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    // Row value 0 has no case, so the record stays as the fixture made it.
    switch (change) {
        case 1:
            r.setValue(Field::Fax, {});
            break;
        case 2:
            r.setValue(Field::Email, {});
            break;
        case 3:
            r.setValue(Field::Name, {});
            break;
        case 4:
            r.setValue(Field::Company, big5(u"  大同  "));
            break;
        case 5:
            fixture::addFactories(r, 1);
            break;
        case 6:
            r.clearList(ListId::SeriesModels);
            break;
        case 7:
            fixture::addSeries(r, 1);
            break;
        case 8:
            r.clearList(ListId::TestReports);
            break;
        case 9:
            fixture::addTestReports(r, 1);
            break;
        case 10:
            r.setValue(Field::ApplyNo, "AB123");
            break;
    }
    CompositePrintout printout;
    const report::Document doc = printout.build(r);
    QCOMPARE(doc.pages[1].textOf(label), expected);
    // Matters for rows that expect an empty text: the label must still have been placed on the
    // page.
    QVERIFY(!doc.pages[1].runsOf(label).isEmpty());
}

// Form and attachment change at different counts. Three codes already bring the attachment while
// the form still shows the first code; with four the form refers to the attachment instead.
void TestReportsDocument::codesOnBothPages_data() {
    QTest::addColumn<int>("codes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("attachment");
    QTest::newRow("one") << 1 << QStringLiteral("85287100001A") << false;
    QTest::newRow("three") << 3 << QStringLiteral("85287100001A") << true;
    QTest::newRow("four") << 4 << u(u"如附表") << true;
    QTest::newRow("twelve") << 12 << u(u"如附表") << true;
}

void TestReportsDocument::codesOnBothPages() {
    QFETCH(int, codes);
    QFETCH(QString, expected);
    QFETCH(bool, attachment);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    fixture::setList(r, ListId::ClassificationCodes, codes);
    const report::Document doc = CompositePrintout().build(r);
    for (int page : {1, 2}) {
        QCOMPARE(doc.pages[page].textOf(QStringLiteral("QRLabel120")), expected);
        QCOMPARE(doc.pages[page].textOf(QStringLiteral("QRLabel130")), QString());
        QCOMPARE(doc.pages[page].textOf(QStringLiteral("QRLabel131")), QString());
    }
    const report::Page& list = formPage(doc, QStringLiteral("TRPT1106_R02_5"));
    QCOMPARE(list.form.isEmpty(), !attachment);
    // One line for each code and one to close the list, so three codes give four lines.
    if (attachment) QCOMPARE(list.runsOf(QStringLiteral("Line")).size(), codes + 1);
}

void TestReportsDocument::tickBoxes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("other");
    QTest::newRow("1 new") << 1 << QStringLiteral("QRLabel89") << u(u"\u3000");
    QTest::newRow("2 series") << 2 << QStringLiteral("QRLabel103") << u(u"\u3000");
    QTest::newRow("3 extend") << 3 << QStringLiteral("QRLabel104") << u(u"\u3000");
    // Kinds 4, 5 and 6 share one tick box and are told apart by the words beside it, read from
    // QRLabel129.
    QTest::newRow("4 approval") << 4 << QStringLiteral("QRLabel107") << u(u"申請核准");
    QTest::newRow("5 convert") << 5 << QStringLiteral("QRLabel107") << u(u"轉換");
    QTest::newRow("6 EMC series") << 6 << QStringLiteral("QRLabel107") << u(u"申請系列(持EMC證書)");
    QTest::newRow("7 reissue") << 7 << QStringLiteral("QRLabel105") << u(u"\u3000");
    // The box name is empty and equals none of the names tested, so all six must be clear.
    QTest::newRow("0 none") << 0 << QString() << u(u"\u3000");
}

void TestReportsDocument::tickBoxes() {
    QFETCH(int, kind);
    QFETCH(QString, box);
    QFETCH(QString, other);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    // Sets each kind explicitly, since the fixture's record starts as kind 1; with kind 0 that one
    // is cleared too.
    for (int c = 1; c <= kKindCount; ++c) r.setKindCheckedRaw(c, c == kind);
    const report::Page page = CompositePrintout().build(r).pages[1];
    // QRLabel102 is ticked in no row, so here it must be blank for every kind.
    for (const char* b :
         {"QRLabel89", "QRLabel102", "QRLabel103", "QRLabel104", "QRLabel105", "QRLabel107"}) {
        const QString name = QString::fromLatin1(b);
        QCOMPARE(page.textOf(name), name == box ? u(u"ｖ") : u(u"\u3000"));
        // first() needs a run, so a clear box has one too, holding the full-width blank.
        QCOMPARE(page.runsOf(name).first().align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    QCOMPARE(page.textOf(QStringLiteral("QRLabel129")), other);
    // Each tick box has its frame: 5.0 x 4.5 mm at its place (margins 10 mm).
    const QList<report::TextRun> runs = page.runsOf(QStringLiteral("QRLabel102"));
    // In paper millimetres: 20.1 is 10.1 on the form plus the 10 mm margin. QRectF compares with a
    // small tolerance.
    QVERIFY(page.frames.contains(QRectF(20.1, 193.9, 5.0, 4.5)));
    QVERIFY(!runs.isEmpty());
}

// A form object that is filled again could keep a value from the print before. The same printout
// therefore prints a reissue with a certificate number first and a kind 2 record without a report
// after it, and the places that changed are read again.
void TestReportsDocument::reprintSetsEverything() {
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    r.ChooseChangeClass();
    r.setKindChecked(7, true);
    r.setValue(Field::CertNo, "TA123456789012");
    CompositePrintout printout;
    report::Page page = printout.build(r).pages[1];
    QCOMPARE(page.textOf(QStringLiteral("QRLabel105")), u(u"ｖ"));
    QCOMPARE(page.textOf(QStringLiteral("QRLabel128")), QStringLiteral("TA123456789012"));
    QCOMPARE(page.textOf(QStringLiteral("QRLabel125")), QStringLiteral("SL2-IN-E-1"));

    // Kind 2 now, no test report: nothing of the first print stays.
    r.setKindChecked(2, true);
    r.clearList(ListId::TestReports);
    page = printout.build(r).pages[1];
    QCOMPARE(page.textOf(QStringLiteral("QRLabel105")), u(u"\u3000"));
    QCOMPARE(page.textOf(QStringLiteral("QRLabel103")), u(u"ｖ"));
    QCOMPARE(page.textOf(QStringLiteral("QRLabel125")), u(u"空白"));
    QCOMPARE(page.textOf(QStringLiteral("QRLabel126")), u(u"空白"));
    // Looks at the form object as well as the page, since the next build starts from it.
    QCOMPARE(printout.applicationForm().label(QStringLiteral("QRLabel105")).text, u(u"\u3000"));
}

// The size depends on bytes, not characters: up to 55 bytes print at 11 points, 56 or more at 8. A
// Big5 character counts two, so 27 give 54 bytes and keep the large size, and 28 give 56.
void TestReportsDocument::productFontSize_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("points");
    const QByteArray ch = big5(u"液");
    QTest::newRow("27 characters") << ch.repeated(27) << 11.0;
    QTest::newRow("28 characters (56 bytes)") << ch.repeated(28) << 8.0;
    QTest::newRow("55 letters") << QByteArray(55, 'A') << 11.0;
    QTest::newRow("56 letters") << QByteArray(56, 'A') << 8.0;
    QTest::newRow("27 characters and a blank") << ch.repeated(27) + ' ' << 11.0;
    // Trailing blanks count: 54 + 2 = 56 bytes, just enough for the small size.
    QTest::newRow("27 characters, two blanks") << ch.repeated(27) + "  " << 8.0;
}

void TestReportsDocument::productFontSize() {
    QFETCH(QByteArray, text);
    QFETCH(double, points);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    r.setValue(Field::CName, text);
    r.setValue(Field::EName, text);
    r.setValue(Field::Type, text);
    // Emptied first, so the text becomes the only series; with two the form would print a
    // reference to the attachment.
    fixture::setList(r, ListId::SeriesModels, 0);
    r.AppendEntry(ListId::SeriesModels)[0] = text;
    CompositePrintout printout;
    const report::Page page = printout.build(r).pages[1];
    for (const char* name : {"QRLabel121", "QRLabel122", "QRLabel123", "QRLabel124"}) {
        const QList<report::TextRun> runs = page.runsOf(QString::fromLatin1(name));
        QVERIFY(!runs.isEmpty());
        QCOMPARE(runs.first().font.pointSize, points);
        QCOMPARE(printout.applicationForm().label(QString::fromLatin1(name)).font.pointSize,
                 points);
        // Untrimmed, and nothing lost: the runs together hold the whole text.
        QString joined;
        for (const report::TextRun& run : runs) joined += run.text;
        // Counted in characters after decoding: 28 Big5 characters are 56 bytes but 28 in the
        // joined text.
        QCOMPARE(joined.size(), cp950::decode(text).size());
    }
}

// Factory and report numbers are padded to two places, so 1 has a blank before it and 10 has none;
// series and code numbers are not padded. Index -1 stands for the closing line at the end of the
// list.
void TestReportsDocument::attachmentItems_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");
    const int f = int(ListId::Factories), s = int(ListId::SeriesModels),
              t = int(ListId::TestReports), c = int(ListId::ClassificationCodes);
    QTest::newRow("factory 1")
        << f << 0 << u(u" 1.廠場名稱：大同電機廠1\r\n   廠　　址：台北市中山區民生東路1號\r\n");
    QTest::newRow("factory 9")
        << f << 8 << u(u" 9.廠場名稱：大同電機廠9\r\n   廠　　址：台北市中山區民生東路9號\r\n");
    QTest::newRow("factory 10")
        << f << 9 << u(u"10.廠場名稱：大同電機廠10\r\n   廠　　址：台北市中山區民生東路10號\r\n");
    QTest::newRow("factory 100")
        << f << 99
        << u(u"100.廠場名稱：大同電機廠100\r\n   廠　　址：台北市中山區民生東路100號\r\n");
    QTest::newRow("series 1") << s << 0 << QStringLiteral("1.TS-101");
    QTest::newRow("series 10") << s << 9 << QStringLiteral("10.TS-110");
    QTest::newRow("report 1") << t << 0
                              << u(u" 1.認可試驗室編號：SL2-IN-E-1\r\n   試驗報告編號：RPT9001");
    QTest::newRow("report 10") << t << 9
                               << u(u"10.認可試驗室編號：SL2-IN-E-10\r\n   試驗報告編號：RPT9010");
    QTest::newRow("code 1") << c << 0 << QStringLiteral("1. 85287100001A");
    QTest::newRow("code 10") << c << 9 << QStringLiteral("10. 85287100010A");
    for (int l : {f, s, t, c})
        QTest::newRow(qPrintable(QStringLiteral("closing %1").arg(l)))
            << l << -1 << u(u"----- 以下空白 -----");
}

void TestReportsDocument::attachmentItems() {
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QString, item);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    fixture::setList(r, ListId(list), 100);
    CompositePrintout printout;
    printout.build(r);
    // Indexed by the number of the ListId, so the order here must follow that enumeration:
    // factories, codes, series, reports.
    report::ReportForm* forms[] = {&printout.factoryList(), &printout.codeList(),
                                   &printout.seriesList(), &printout.testReportList()};
    const QStringList& items = forms[list]->items();
    QCOMPARE(items.size(), 101);
    QCOMPARE(index < 0 ? items.last() : items[index], item);
}

// The address is split twice by different rules. The attachment breaks after 58 bytes and puts all
// the rest on a second line; the form breaks after 68, takes at most 68 more and drops what lies
// beyond 136.
void TestReportsDocument::factoryAddressSplit_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("formLine1");
    QTest::addColumn<QString>("formLine2");
    const QString head = u(u" 1.廠場名稱：大同電機廠1\r\n   廠　　址：");
    // Sets the second line under the start of the address: three blanks and five full-width
    // characters of two columns each make 13.
    const QString indent(13, u' ');
    const QByteArray a58(58, 'a'), a68(68, 'b');
    QTest::newRow("58 bytes: one line")
        << a58 << head + QString::fromLatin1(a58) + QStringLiteral("\r\n")
        << QString::fromLatin1(a58) << QString();
    // The 59th byte starts a second line on the attachment, while the form, with room for 68,
    // keeps one.
    QTest::newRow("59 bytes: 58 and the 59th")
        << a58 + 'Z'
        << head + QString::fromLatin1(a58) + QStringLiteral("\r\n") + indent +
               QStringLiteral("Z\r\n")
        << QString::fromLatin1(a58 + 'Z') << QString();
    const QByteArray hundred = a68 + QByteArray(32, 'c');
    QTest::newRow("100 bytes on the form")
        << hundred
        << head + QString::fromLatin1(hundred.left(58)) + QStringLiteral("\r\n") + indent +
               QString::fromLatin1(hundred.mid(58)) + QStringLiteral("\r\n")
        << QString::fromLatin1(a68) << QString(32, u'c');
    // Form 68 + 68, and the 14 letters d are dropped; the attachment still has all 150 as 58 + 92.
    const QByteArray long150 = a68 + QByteArray(68, 'c') + QByteArray(14, 'd');
    QTest::newRow("150 bytes cut at 136")
        << long150
        << head + QString::fromLatin1(long150.left(58)) + QStringLiteral("\r\n") + indent +
               QString::fromLatin1(long150.mid(58)) + QStringLiteral("\r\n")
        << QString::fromLatin1(a68) << QString(68, u'c');
    // A Big5 character across byte 58 (and 68) goes whole onto the next line.
    const QByteArray odd = QByteArray(57, 'x') + big5(u"廠").repeated(10);
    // The first two-byte character would take bytes 58 and 59, so the attachment's line ends after
    // 57. On the form five of them fit, 57 + 10 = 67, and the sixth would take bytes 68 and 69, so
    // the other five go below.
    QTest::newRow("character across the split")
        << odd
        << head + QString(57, u'x') + QStringLiteral("\r\n") + indent + u(u"廠").repeated(10) +
               QStringLiteral("\r\n")
        << QString(57, u'x') + u(u"廠").repeated(5) << u(u"廠").repeated(5);
}

void TestReportsDocument::factoryAddressSplit() {
    QFETCH(QByteArray, address);
    QFETCH(QString, item);
    QFETCH(QString, formLine1);
    QFETCH(QString, formLine2);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    Entry e = r.entries(ListId::Factories).first();
    e[FactoryAddress] = address;
    r.setEntry(ListId::Factories, 0, e);
    CompositePrintout printout;
    const report::Document one = printout.build(r);
    QCOMPARE(one.pages[1].textOf(QStringLiteral("QRLabel117")), formLine1);
    QCOMPARE(one.pages[1].textOf(QStringLiteral("QRLabel132")), formLine2);
    // One factory prints on the form alone, so a second is added to have the attachment made; the
    // first item is still the address under test.
    fixture::addFactories(r, 1);
    printout.build(r);
    QCOMPARE(printout.factoryList().items().first(), item);
}

// The numbers of entries are large enough for a second page, which the test insists on.
void TestReportsDocument::attachmentsFlowOntoPages_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("entries");
    QTest::newRow("factories") << int(ListId::Factories) << QStringLiteral("TRPT1106_R02_2")
                               << u(u"生產廠場清單") << 40;
    QTest::newRow("series") << int(ListId::SeriesModels) << QStringLiteral("TRPT1106_R02_3")
                            << u(u"系列型式清單") << 120;
    QTest::newRow("reports") << int(ListId::TestReports) << QStringLiteral("TRPT1106_R02_4")
                             << u(u"試驗報告清單") << 60;
    QTest::newRow("codes") << int(ListId::ClassificationCodes) << QStringLiteral("TRPT1106_R02_5")
                           << u(u"商品分類號列清單") << 70;
}

void TestReportsDocument::attachmentsFlowOntoPages() {
    QFETCH(int, list);
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(int, entries);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    fixture::setList(r, ListId(list), entries);
    const report::Document doc = CompositePrintout().build(r);
    QList<report::Page> pages;
    for (const report::Page& p : doc.pages)
        if (p.form == form) pages.append(p);
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    // Counts closing lines over all the pages: there must be just one, and it must be the last
    // line of the last page.
    int items = 0;
    for (const report::Page& p : pages) {
        QVERIFY(p.hasText(u(u"附表：")));
        QCOMPARE(p.textOf(QStringLiteral("Title")), title);
        // Lines stay between the header (10 + its height) and the bottom margin, in order,
        // 25 mm from either side of the paper.
        double last = 0;
        // last starts again at 0 on each page; a line may touch the one above but not overlap it.
        // The right limit is 185 = 210 - 25, and the 0.01 allows for rounding.
        for (const report::TextRun& run : p.runsOf(QStringLiteral("Line"))) {
            QVERIFY(run.box.top() >= 26.9 - 0.01);
            QVERIFY2(run.box.bottom() <= 287.0 + 0.01, qPrintable(run.text));
            QVERIFY(run.box.left() >= 25.0 && run.box.right() <= 185.0 + 0.01);
            QVERIFY(run.box.top() >= last - 0.01);
            last = run.box.bottom();
        }
        for (const report::TextRun& run : p.runsOf(QStringLiteral("Line")))
            if (run.text.contains(u(u"以下空白"))) ++items;
    }
    QCOMPARE(items, 1);
    QVERIFY(pages.last().runsOf(QStringLiteral("Line")).last().text.contains(u(u"以下空白")));
}

void TestReportsDocument::formPagesStayOnTheirPaper() {
    // Long values everywhere: everything printed stays inside the 10 mm margins of the forms.
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    // Each character is two bytes, so 60 of them fill 120 bytes.
    const QByteArray wide = big5(u"電");
    r.setValue(Field::Company, wide.repeated(60));
    r.setValue(Field::Address, wide.repeated(100));
    r.setValue(Field::Name, wide.repeated(30));
    r.setValue(Field::Email, QByteArray(50, 'm'));
    r.setValue(Field::Officer, wide.repeated(10));
    r.setValue(Field::Tel, QByteArray(30, '0'));
    r.setValue(Field::Fax, QByteArray(30, '9'));
    r.setValue(Field::CName, wide.repeated(125));
    r.setValue(Field::EName, QByteArray(250, 'W'));
    r.setValue(Field::Type, QByteArray(200, 'T'));
    const report::Document doc = CompositePrintout().build(r);
    for (int p = 0; p < 3; ++p) {
        for (const report::TextRun& run : doc.pages[p].texts) {
            if (run.text.isEmpty()) continue;
            // 200 is the paper's 210 mm less the margin, and 287 below is 297 less the same.
            QVERIFY2(run.box.left() >= 10 && run.box.right() <= 200.01,
                     qPrintable(run.label + u' ' + run.text));
            QVERIFY2(run.box.bottom() <= 287.01, qPrintable(run.label));
        }
    }
    // A long value stops short of the next text of its row: (簽章), 電話號碼, 傳真號碼.
    const struct {
        const char* label;
        double nextText;
    } rows[] = {{"QRLabel110", 85.2}, {"QRLabel112", 61.9}, {"QRLabel113", 121.2}};
    // nextText is measured on the form, so the margin is added: for QRLabel110 the limit is 95.2
    // mm on the paper.
    for (const auto& row : rows)
        for (const report::TextRun& run : doc.pages[1].runsOf(QString::fromLatin1(row.label)))
            QVERIFY2(run.box.right() <= 10 + row.nextText + 0.01, row.label);
    // A long company name may be broken over lines; without the breaks all 60 characters must be
    // there.
    QCOMPARE(doc.pages[1].textOf(QStringLiteral("QRLabel108")).remove(QStringLiteral("\r\n")),
             u(u"電").repeated(60));
}

// minPoints is a lower bound, not the size expected, and lines is the number of runs the label
// must have, one for each printed line.
void TestReportsDocument::longValuesTakeTwoLines_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("minPoints");
    QTest::addColumn<double>("nextTextBelow");  // the top of the next text below (form mm)
    const QByteArray wide = big5(u"電");
    // Too long for one line at 8 points: two lines, the second below the fill line, above
    // the next row.
    QTest::newRow("address, 200 bytes")
        << int(Field::Address) << wide.repeated(100) << u(u"QRLabel109") << 2 << 8.0 << 41.0;
    // Fits one line at 8 points or more: one line, as before.
    QTest::newRow("company, 40 characters")
        << int(Field::Company) << wide.repeated(40) << u(u"QRLabel108") << 1 << 8.0 << 32.8;
    // The address row lies too close below the fill line for a second line under it: the
    // name shrinks, and at 6 points it wraps within its fill line rather than run past it.
    QTest::newRow("company, 120 bytes")
        << int(Field::Company) << wide.repeated(60) << u(u"QRLabel108") << 2 << 6.0 << 32.8;
    // The caption "Person in charge" lies close below: no room for two lines at 8 points, it
    // shrinks, then wraps.
    QTest::newRow("person in charge, 60 bytes")
        << int(Field::Name) << wide.repeated(30) << u(u"QRLabel110") << 2 << 6.0 << 45.5;
}

void TestReportsDocument::longValuesTakeTwoLines() {
    QFETCH(int, field);
    QFETCH(QByteArray, value);
    QFETCH(QString, label);
    QFETCH(int, lines);
    QFETCH(double, minPoints);
    QFETCH(double, nextTextBelow);
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    r.setValue(Field(field), value);
    const report::Page page = CompositePrintout().build(r).pages[1];
    const QList<report::TextRun> runs = page.runsOf(label);
    QCOMPARE(runs.size(), lines);
    QString joined;
    for (const report::TextRun& run : runs) {
        QVERIFY2(run.font.pointSize >= minPoints, qPrintable(QString::number(run.font.pointSize)));
        // For the address 41.0 on the form is 51.0 on the paper, where its second line must end at
        // the latest.
        QVERIFY(run.box.bottom() <= 10 + nextTextBelow + 0.01);
        // No line of the form runs through a printed line.
        for (const QLineF& rule : page.lines)
            QVERIFY2(rule.y1() != rule.y2() || rule.y1() <= run.box.top() + 0.1 ||
                         rule.y1() >= run.box.bottom() - 0.1 ||
                         qMax(rule.x1(), rule.x2()) <= run.box.left() ||
                         qMin(rule.x1(), rule.x2()) >= run.box.right(),
                     qPrintable(run.text));
        joined += run.text;
    }
    // Joined without separators: wrapping may neither drop a character nor leave a break in the
    // text of a run.
    QCOMPARE(joined, cp950::decode(value));
}

QTEST_MAIN(TestReportsDocument)
#include "test_ReportsDocument.moc"
