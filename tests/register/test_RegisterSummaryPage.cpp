// The register window's summary page on both engines: a register of known content shows the
// known figures in the page's tables and charts; a click on a bar runs the window's query for
// the bar's applications; the CSV and the PDF are written; a span with no application shows
// empty charts and tables, no error.
#include "RegisterKit.h"
#include "SummaryFixture.h"
#include "WindowInput.h"

#include "framework/MessageBoxes.h"
#include "framework/THEdit.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "framework/data/gui/UserLogonForm.h"
#include "platform/report/FontMap.h"
#include "platform/report/ReportPreview.h"
#include "register/RegisterLocation.h"
#include "register/RegisterTables.h"
#include "register/gui/HitList.h"
#include "register/gui/RegisterLogon.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterSummaryPage.h"
#include "register/gui/RegisterWindow.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace rpt::reg;

namespace {

// Each cell must have an item: item() returns null for a cell that was not set, and its text is
// read without a check.
QList<QStringList> rowsOf(const QTableWidget* t) {
    QList<QStringList> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columnCount(); ++c) row << t->item(r, c)->text();
        rows << row;
    }
    return rows;
}

// Only the chart's first series is looked at, and the cast requires it to be a bar series. A chart
// without series gives an empty list.
QList<QBarSet*> barSets(QChartView* view) {
    const auto series = view->chart()->series();
    return series.isEmpty() ? QList<QBarSet*>()
                            : static_cast<QAbstractBarSeries*>(series.first())->barSets();
}

// Finds the bars by their legend label; nullptr when no set in the chart has it.
QBarSet* barSet(QChartView* view, const QString& label) {
    for (QBarSet* s : barSets(view))
        if (s->label() == label) return s;
    return nullptr;
}

// With RPT_SHOT_DIR set (a run under a real display): the screen as it is, for a person to
// look at.
void screenshot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("RPT_SHOT_DIR");
    if (dir.isEmpty()) return;
    w->show();
    w->raise();
    // The wait runs the event loop, so the window is painted before the external import command
    // takes the root window. The engine's row name goes into the file name, which keeps the two
    // engines' pictures apart.
    QTest::qWait(1500);
    QProcess::execute(u"import"_s, {u"-window"_s, u"root"_s,
                                    dir + u"/summary-%1-%2.png"_s.arg(
                                              name, QString::fromUtf8(QTest::currentDataTag()))});
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: this way a
// message that was shown ends the test itself, at the line of the call.
#define NO_MESSAGES()                                                \
    do {                                                             \
        const QStringList said_ = wintest::shownTexts();             \
        QVERIFY2(said_.isEmpty(), qPrintable(said_.join(u" | "_s))); \
    } while (false)

}  // namespace

class TestRegisterSummaryPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The process id makes the name this run's own, so another process of the test does not
        // meet the same shared memory.
        TfmBase::setSharedMemoryName(u"Tavilo Summary Page Mem %1"_s.arg(::getpid()));
        InstallDataMessageBoxes();
        MessageService::setChineseEverywhere(true);
        report::installFontSubstitutes();
    }
    // Runs before each data row. Taking the messages shown so far keeps those of an earlier row
    // from being counted against this one.
    void init() {
        MessageService::setScripted(true);
        MessageService::takeShown();
    }

    void knownFigures_data() { sqltest::addEngineRows(); }
    // Follows one sign-on through the page: figures, bar clicks, written files, and last the empty
    // span, which replaces the figures the earlier steps rely on.
    void knownFigures() {
        REGISTER_FRESH(e);
        const QString chief = kit::runClerk(u"chief"_s);
        const kit::CliResult add =
            kit::cli({u"register"_s, u"adduser"_s, chief, u"主管"_s, u"--db"_s, e.where()}, "pw\n");
        QVERIFY2(add.exitCode == 0, add.err.constData());
        QVERIFY(summaryfix::fill(e.connect(), e.isPostgres()));

        QString error;
        const Result<Location> loc = parseWhere(e.where());
        QVERIFY2(loc, qPrintable(loc.message()));
        RegisterSession session(*loc);
        QVERIFY2(session.prepare(&error), qPrintable(error));
        {
            TUserLogonForm form(session.user(), session.logon());
            AttachLogonForm(form, session);
            form.edtID->setText(chief);
            form.edtPWD->setText(u"pw"_s);
            // The dialog is not executed; the click performs the logon, and the result can be read
            // directly after it.
            form.btnLogon->click();
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        TfmRegister win(session, QStringList{u"/opt/rpt/rpt1106-register"_s});
        QVERIFY(win.open());
        win.show();
        // The whole fixture. The clicks on bars further down cut this to 4 and then 2.
        QCOMPARE(win.master.DataSet()->RecordCount(), 16);

        TSummaryPage* page = win.summaryPage();
        QCOMPARE(win.mainPages()->indexOf(page), 2);
        QCOMPARE(page->printedBy, u"主管："_s + chief);
        // Shown the first time: the figures of this year are read.
        QSignalSpy ready(page, &TSummaryPage::ready);
        win.showSummary();
        // Busy directly after the call: the reading goes on in the background and ends with
        // ready(), which the event loop in wait() lets through. The spy has to exist before the
        // reading starts.
        QVERIFY(page->busy());
        QVERIFY(ready.wait(20000));
        page->setSpan({summaryfix::kFrom, summaryfix::kTo});
        page->refresh();
        QVERIFY(page->busy());
        QVERIFY(ready.wait(20000));
        NO_MESSAGES();
        // Tables and charts share their order: months, clerks, days.
        QCOMPARE(rowsOf(page->tables[0]), summaryfix::kMonthRows);
        QCOMPARE(rowsOf(page->tables[1]), summaryfix::kClerkRows);
        QCOMPARE(rowsOf(page->tables[2]), summaryfix::kDaysRows);
        QVERIFY2(page->lbState->text().contains(u"另有 1 件"_s), qPrintable(page->lbState->text()));
        screenshot(&win, u"page"_s);
        // The charts hold the same figures: 核准 per month, 審查中 per clerk, the medians.
        QBarSet* approved = barSet(page->charts[0], u"核准"_s);
        QVERIFY(approved);
        // One bar for each of the three months. Index 1 is 114/01, whose row 2, 1, 4, 1, 8 has 4
        // approved.
        QCOMPARE(approved->count(), 3);
        QCOMPARE(approved->at(1), 4.0);
        QCOMPARE(barSet(page->charts[1], u"審查中"_s)->at(0), 2.0);
        QCOMPARE(barSet(page->charts[2], u"中位數"_s)->at(0), 6.0);

        // A bar: the window's query shows its applications.
        emit approved->clicked(1);
        // The signal is emitted in place of a mouse click. The window has changed to the hit list
        // and run the query by the time emit returns.
        QCOMPARE(win.mainPages()->currentWidget(), static_cast<QWidget*>(win.hitList()));
        // The same 4 as the bar's height, so the bar and the query behind it count the same
        // applications.
        QCOMPARE(win.master.DataSet()->RecordCount(), 4);
        QCOMPARE(win.edStatus->Text(), u"核准"_s);
        emit barSet(page->charts[1], u"審查中"_s)->clicked(0);
        // The second click replaces the first query: had the status 核准 been kept along with 審查中,
        // nothing would match.
        QCOMPARE(win.master.DataSet()->RecordCount(), 2);
        QCOMPARE(win.edClerk->Text(), u"clerk_a"_s);
        NO_MESSAGES();

        // The tables as CSV, the page as PDF (one page), the charts as PNG.
        QTemporaryDir tmp;
        QVERIFY2(page->writeCsv(tmp.filePath(u"s.csv"_s), &error), qPrintable(error));
        const QByteArray csv = kit::readAll(tmp.filePath(u"s.csv"_s));
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // One row is looked for from each of the three tables, so the one file has to hold them
        // all: months here, then clerks, then days.
        QVERIFY(csv.contains(u"114/01,2,1,4,1,8\r\n"_s.toUtf8()));
        QVERIFY(csv.contains(u"clerk_a,1,2,3\r\n"_s.toUtf8()));
        QVERIFY(csv.contains(u"113/12,3,6.0,10.0\r\n"_s.toUtf8()));
        const report::Document doc = page->printDocument();
        QCOMPARE(doc.pageCount(), 1);
        QCOMPARE(doc.pages[0].images.size(), 3);
        // The date of printing is taken from the document itself, its last 9 characters in a form
        // like 114/01/31, so the test does not depend on the day it runs. The rest of the line is
        // checked literally.
        QVERIFY(doc.pages[0].hasText(u"主管："_s + chief + u"　列印日期："_s +
                                     doc.pages[0].texts[2].text.right(9)));
        QVERIFY(doc.pages[0].hasText(u"收件日期：113/12/01 至 114/02/28"_s));
        QVERIFY2(page->writePdf(tmp.filePath(u"s.pdf"_s), &error), qPrintable(error));
        // The newline in the pattern matters: without it /Type /Pages, the root of the page tree,
        // would be counted as a page too.
        QCOMPARE(kit::readAll(tmp.filePath(u"s.pdf"_s)).count("/Type /Page\n"), 1);
        QCOMPARE(page->writePngs(tmp.filePath(u"s"_s), &error).size(), 3);
        // The path given is a prefix, to which the chart's name is added. A file that is missing
        // or unreadable would load as an image of width 0.
        QVERIFY(QImage(tmp.filePath(u"s-月.png"_s)).width() == 1600);
        page->printPreview();
        QVERIFY(page->preview());
        QCOMPARE(page->preview()->pageCount(), 1);
        screenshot(page->preview(), u"preview"_s);
        if (qEnvironmentVariableIsSet("RPT_SHOT_DIR"))
            page->writePdf(qEnvironmentVariable("RPT_SHOT_DIR") + u"/summary.pdf"_s, &error);
        page->preview()->close();

        // A span with no application: empty charts and tables, no error.
        page->setSpan({u"1000101"_s, u"1000131"_s});
        page->refresh();
        // The same spy serves again, since wait() waits for a new signal and not for those already
        // recorded.
        QVERIFY(ready.wait(20000));
        NO_MESSAGES();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(page->tables[i]->rowCount(), 0);
            // A chart with no series left passes as well, as the list is then empty; bar sets that
            // remain must hold no values.
            for (QBarSet* s : barSets(page->charts[i])) QCOMPARE(s->count(), 0);
        }
        // Without figures there is still a page to print, not an empty document.
        QCOMPARE(page->printDocument().pageCount(), 1);
    }

    // A date that is no date is told and nothing is read.
    void wrongDate() {
        // The page is made with a connection function that only fails, so no register is needed
        // here. The date has seven digits but is 30 February.
        TSummaryPage page([](QString* error) {
            *error = u"no connection"_s;
            return std::unique_ptr<Connection>();
        });
        page.setSpan({u"1140230"_s, QString()});
        page.refresh();
        // Not busy directly after refresh(), so the dates were refused before any reading began.
        QVERIFY(!page.busy());
        QVERIFY(wintest::shownTexts().join(u'|').contains(u"日期必須是七位數字"_s));
    }
};

// Widgets and charts need a full QApplication, so the main function with a GUI is used here.
QTEST_MAIN(TestRegisterSummaryPage)
#include "test_RegisterSummaryPage.moc"
