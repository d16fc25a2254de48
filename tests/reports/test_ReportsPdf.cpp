// The printout rendered to PDF, read back with poppler's tools: A4 pages, every label at its
// millimetre place, the fonts embedded.
#include "support/ReportsFixture.h"

#include "platform/report/FontMap.h"
#include "platform/report/TextMetrics.h"
#include "reports/CompositePrintout.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace rpt;

namespace {

// Gives the program's standard output, or an empty string when it can't start, runs past 60
// seconds or exits with a non-zero code. A caller can't tell these failures from a run that
// printed nothing, so each test checks that it got something before relying on it.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// page counts from 0, so it compares directly with an index into doc_.pages.
struct Word {
    int page;
    double x, y;  // mm from the top-left corner
    QString text;
};

// Has pdftotext write its bounding-box listing to standard output and picks the words out line by
// line. A failed run yields an empty list.
QList<Word> words(const QString& pdf) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                       "yMax=\"[\\d.]+\">([^<]*)</word>"));
    QList<Word> out;
    // Starts at -1 because each page tag raises it before that page's words are read: the first
    // page becomes 0.
    int page = -1;
    for (const QString& line : html.split(u'\n')) {
        if (line.contains(QStringLiteral("<page "))) ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (!m.hasMatch()) continue;
        // Positions come in points, 72 to the inch: 72 pt becomes 25.4 mm, 36 pt becomes 12.7 mm.
        const double k = 25.4 / 72.0;
        QString text = m.captured(3);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        out.append({page, m.captured(1).toDouble() * k, m.captured(2).toDouble() * k, text});
    }
    return out;
}

// Where the first visible word of a run starts on paper.
QPointF firstWordAt(const report::TextRun& run) {
    // Leading blanks take up width in the run but are not part of the word pdftotext reports, so
    // they are counted here and their width is added to x below.
    qsizetype lead = 0;
    while (lead < run.text.size() && run.text[lead].isSpace()) ++lead;
    double x = run.box.left();
    // The whole text is centred, leading blanks included. In a box 100 mm wide, a 40 mm text with
    // 5 mm of blanks in front has its first word at left + 30 + 5. Without this flag the text is
    // taken to start at the left edge.
    if (run.align & Qt::AlignHCenter)
        x += (run.box.width() - report::textWidthMm(run.text, run.font)) / 2;
    x += report::textWidthMm(run.text.left(lead), run.font);
    // A word that starts in the Latin face sits on the label font's baseline, so its top is
    // where that face's ascent puts it.
    double y = run.box.top();
    // The piece holding the first visible character decides the shift; a later Latin piece in the
    // same run doesn't move the first word.
    for (const report::FacePiece& p : report::facePieces(run.text, run.font))
        if (lead >= p.start && lead < p.start + p.length && p.latin)
            y += report::ascentMm(run.font) - report::ascentMm(run.font, true);
    return QPointF(x, y);
}

}  // namespace

// initTestCase fills pdf_ and doc_ once from the same record, and the page, label and font tests
// only read them. The width and unwritable-path tests need neither.
class TestReportsPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void a4Pages();
    void labelsAtTheirPlaces();
    void fontsEmbedded();
    void asciiPrintsNarrow_data();
    void asciiPrintsNarrow();
    void unwritablePath();

private:
    // Returns the path of the written file, or an empty string when renderPdf fails.
    QString render(ApplicationRecord& r, const QString& name);
    // Removes the folder and the PDFs in it when the test object is destroyed.
    QTemporaryDir dir_;
    QString pdf_;
    // The laid-out document, which supplies the expected page count and label positions for the
    // PDF.
    report::Document doc_;
};

void TestReportsPdf::initTestCase() {
    // A skip in initTestCase skips every test of the class, including those that run no tool.
    for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler-utils is not installed");
    QVERIFY(dir_.isValid());
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    fixture::addFactories(r, 1);
    fixture::addSeries(r, 1);
    fixture::addTestReports(r, 1);
    fixture::addCodes(r, 2);
    // The spot check on the second page looks for this number as TAB123, so the two must change
    // together.
    r.setValue(Field::ApplyNo, "AB123");
    doc_ = CompositePrintout().build(r);
    pdf_ = render(r, QStringLiteral("printout.pdf"));
    QVERIFY(!pdf_.isEmpty());
}

QString TestReportsPdf::render(ApplicationRecord& r, const QString& name) {
    const QString path = dir_.filePath(name);
    QString error;
    if (!renderPdf(r, path, &error)) return QString();
    // A folder to look at the pages in, when a developer asks for one.
    const QString keep = qEnvironmentVariable("RPT_REPORTS_OUT");
    // QFile::copy refuses to overwrite, so the copy from an earlier run has to go first. The
    // results are ignored: a failed copy doesn't fail the test.
    if (!keep.isEmpty()) {
        QFile::remove(keep + u'/' + name);
        QFile::copy(path, keep + u'/' + name);
    }
    return path;
}

// Given a page range, pdfinfo prints a numbered size line for each page, which the pattern needs;
// 99 is merely an upper limit above the 7 pages expected.
void TestReportsPdf::a4Pages() {
    const QString info =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("99"), pdf_});
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+7\\b"))));
    static const QRegularExpression size(
        QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    int pages = 0;
    for (auto it = size.globalMatch(info); it.hasNext(); ++pages) {
        const QRegularExpressionMatch m = it.next();
        // The tolerance admits sizes rounded to whole points: 595 pt is 209.90 mm and 842 pt is
        // 297.04 mm, while 594 pt, 209.55 mm, fails.
        QVERIFY(qAbs(m.captured(1).toDouble() * 25.4 / 72 - 210) < 0.1);
        QVERIFY(qAbs(m.captured(2).toDouble() * 25.4 / 72 - 297) < 0.1);
    }
    // Without this count the loop would pass even if no size line matched.
    QCOMPARE(pages, 7);
    QCOMPARE(doc_.pageCount(), 7);
}

// Looks up every non-blank run of the layout in the PDF by page, first character and position.
void TestReportsPdf::labelsAtTheirPlaces() {
    const QList<Word> all = words(pdf_);
    QVERIFY(!all.isEmpty());
    int checked = 0;
    QStringList misplaced;
    for (int p = 0; p < doc_.pageCount(); ++p) {
        for (const report::TextRun& run : doc_.pages[p].texts) {
            const QString token = run.text.trimmed().split(u' ', Qt::SkipEmptyParts).value(0);
            if (token.isEmpty() || token == QString(u'\u3000')) continue;
            const QPointF at = firstWordAt(run);
            bool found = false;
            for (const Word& w : all) {
                // Only the first character is compared, because pdftotext may divide a label into
                // words differently from the split on spaces above. The position, within 0.5 mm
                // both ways, does the rest.
                if (w.page == p && w.text.startsWith(token.left(1)) && qAbs(w.x - at.x()) < 0.5 &&
                    qAbs(w.y - at.y()) < 0.5) {
                    found = true;
                    break;
                }
            }
            // Misplaced labels are collected and reported together, so one run shows them all.
            ++checked;
            if (!found)
                misplaced.append(QStringLiteral("page %1 %2 \"%3\" at %4, %5")
                                     .arg(p + 1)
                                     .arg(run.label, token)
                                     .arg(at.x(), 0, 'f', 1)
                                     .arg(at.y(), 0, 'f', 1));
        }
    }
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    // Guards against a layout with too few labels, which would leave little to misplace.
    QVERIFY(checked > 150);

    // Spot checks against the form's own figures: band corner at the 10 mm (form) and 25 mm
    // (attachment) margins.
    struct Spot {
        // Counts from 0; an x of 0 below means that only the height is checked.
        int page;
        const char16_t* text;
        double x, y;
    };
    const Spot spots[] = {
        {0, u"一、基本文件：", 15.6, 30.9}, {1, u"商品型式認可申請書", 70.9, 12.1},
        {1, u"TAB123", 0, 186.2},           {2, u"商品分類號列：", 27.5, 53.1 + 4.8},
        {3, u"附表：", 30.6, 18.5},
    };
    for (const Spot& s : spots) {
        const QString text = QString::fromUtf16(s.text);
        // The form's figure is the label's top; a word in the Latin face starts lower.
        double y = s.y;
        // A label that starts in the label font adds 0 here.
        for (const report::TextRun& run : doc_.pages[s.page].texts)
            if (run.text.trimmed() == text) y += firstWordAt(run).y() - run.box.top();
        bool found = false;
        // Unlike the search above, the whole word must match, so these labels have to come out of
        // pdftotext in one piece.
        for (const Word& w : all)
            if (w.page == s.page && w.text == text && qAbs(w.y - y) < 0.5 &&
                (s.x == 0 || qAbs(w.x - s.x) < 0.5))
                found = true;
        QVERIFY2(found, qPrintable(text));
    }
}

void TestReportsPdf::fontsEmbedded() {
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf_});
    // Drops the column headings and the dashed rule under them.
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!lines.isEmpty());
    // The first yes is the embedded column; the subset and Unicode columns after it may hold
    // either value.
    for (const QString& l : lines)
        QVERIFY2(l.contains(QRegularExpression(QStringLiteral("\\syes\\s+(yes|no)\\s+(yes|no)"))),
                 qPrintable(l));
    // Searched for as substrings, since an embedded subset's name carries a prefix before the face
    // name.
    for (const char* face : {"TW-Kai", "TW-Sung", "UKaiTW", "LiberationSans", "LiberationSerif"})
        QVERIFY2(fonts.contains(QString::fromLatin1(face)), face);
}

// Two families by three characters give six rows, and asciiPrintsNarrow runs once for each.
void TestReportsPdf::asciiPrintsNarrow_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    for (const char16_t* family : {report::kKai, report::kMing}) {
        const QString f = QString::fromUtf16(family);
        QTest::addRow("%s hyphen", qPrintable(f)) << f << QStringLiteral("-");
        QTest::addRow("%s digit", qPrintable(f)) << f << QStringLiteral("0");
        QTest::addRow("%s letter", qPrintable(f)) << f << QStringLiteral("R");
    }
}

void TestReportsPdf::asciiPrintsNarrow() {
    // A telephone or report number reads as such: its characters take at most about two thirds of
    // the width of a Chinese character, and a hyphen is no dash.
    QFETCH(QString, family);
    QFETCH(QString, text);
    const report::FontDef font{family, 11, false};
    const double wide = report::textWidthMm(QString::fromUtf16(u"電"), font);
    const double narrow = report::textWidthMm(text, font);
    // A half-width character gives 0.5 and passes; one as wide as the Chinese character gives 1.0
    // and fails. The message shows the ratio.
    QVERIFY2(narrow <= 0.7 * wide, qPrintable(QString::number(narrow / wide)));
    // A mixed run measures as its pieces print.
    const QString number = QStringLiteral("02-23431234");
    // The number has 11 characters, so it may add less than 7.7 Chinese widths; measured at full
    // width it would add 11 and fail.
    QVERIFY(report::textWidthMm(QString::fromUtf16(u"電話") + number, font) <
            report::textWidthMm(QString::fromUtf16(u"電話"), font) + 0.7 * wide * number.size());
}

// The parent folders don't exist, so renderPdf must fail, report exactly this text with the path,
// and leave no file behind.
void TestReportsPdf::unwritablePath() {
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    const QString path = dir_.filePath(QStringLiteral("missing/folder/out.pdf"));
    QString error;
    QVERIFY(!renderPdf(r, path, &error));
    QCOMPARE(error, QStringLiteral("Unable to write to ") + path);
    QVERIFY(!QFile::exists(path));
}

// The moc include after it is needed because a class with Q_OBJECT is defined in this source file
// rather than in a header.
QTEST_MAIN(TestReportsPdf)
#include "test_ReportsPdf.moc"
