// The Print command's side of the printout: the non-modal preview, its controls, the wait while
// it is open, and what closing it does.
#include "support/ReportsFixture.h"

#include "reports/PrintController.h"

#include <QFile>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace rpt;

// Each test makes its own record and PrintController, so none depends on another having run.
class TestReportsPreview : public QObject {
    Q_OBJECT
private slots:
    void previewShowsTheDocument();
    void secondPrintRaisesInsteadOfRefilling();
    void waitEndsWhenThePreviewCloses();
    void closingWithTheMainWindow();
    void savePdf();
};

void TestReportsPreview::previewShowsTheDocument() {
    QWidget main;
    main.show();
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    fixture::addFactories(r, 1);
    PrintController print;
    QVERIFY(print.print(r, &main));
    QVERIFY(print.isPreviewOpen());
    report::ReportPreview* preview = print.preview();
    QCOMPARE(preview->windowTitle(), QStringLiteral("Print Preview"));
    QVERIFY(preview->isVisible());
    QVERIFY(!preview->isModal());
    // The fixture record alone makes three pages, as secondPrintRaisesInsteadOfRefilling checks;
    // the added factory brings a fourth. The view must agree with the preview's own count.
    QCOMPARE(preview->pageCount(), 4);
    QCOMPARE(preview->view()->pageCount(), 4);

    // Moves past either end are clamped: nextPage on page 4 stays on 4, and previousPage on page 1
    // stays on 1.
    preview->lastPage();
    QCOMPARE(preview->currentPage(), 4);
    preview->nextPage();
    QCOMPARE(preview->currentPage(), 4);
    preview->previousPage();
    QCOMPARE(preview->currentPage(), 3);
    preview->firstPage();
    preview->previousPage();
    QCOMPARE(preview->currentPage(), 1);
    preview->zoomTo100();
    QCOMPARE(preview->view()->zoomFactor(), 1.0);
    preview->zoomToWidth();
    QCOMPARE(preview->view()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    preview->zoomToFit();
    QCOMPARE(preview->view()->zoomMode(), QPrintPreviewWidget::FitInView);

    // Closing without printing sends nothing to a printer.
    QSignalSpy closed(&print, &PrintController::previewClosed);
    // No event loop runs between this call and the checks, so closePreview must emit the signal
    // and clear the open state before it returns. The preview pointer is read again below, so
    // closing must not delete the object at once.
    print.closePreview();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!print.isPreviewOpen());
    QCOMPARE(preview->printJobs(), 0);
}

void TestReportsPreview::secondPrintRaisesInsteadOfRefilling() {
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    PrintController print;
    QVERIFY(print.print(r, nullptr));
    report::ReportPreview* first = print.preview();
    const QString before =
        print.printout().applicationForm().label(QStringLiteral("QRLabel108")).text;
    // Both changes would betray a refill: the new company name through the label text, the
    // factories through a page count of 4 instead of 3.
    r.setValue(Field::Company, fixture::big5(u"另一家公司"));
    fixture::addFactories(r, 3);
    QVERIFY(!print.print(r, nullptr));
    QCOMPARE(print.preview(), first);
    QCOMPARE(first->pageCount(), 3);
    QCOMPARE(print.printout().applicationForm().label(QStringLiteral("QRLabel108")).text, before);
    print.closePreview();
    QTRY_VERIFY(!print.isPreviewOpen());
    // Once closed, Print builds afresh.
    QVERIFY(print.print(r, nullptr));
    // The same record now gives the fourth page, which shows that the unchanged count above came
    // from the refusal and not from the data.
    QCOMPARE(print.preview()->pageCount(), 4);
    print.closePreview();
}

void TestReportsPreview::waitEndsWhenThePreviewCloses() {
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    PrintController print;
    print.print(r, nullptr);
    // The loop keeps the program responsive: a timer runs and a second Print only raises.
    bool secondPrint = true;
    // Both timers fire only inside the loop of waitWhilePreviewOpen. The second Print has to come
    // before the close at 50 ms, or it would find no open preview. secondPrint starts out true, so
    // a timer that never ran fails the test as well.
    QTimer::singleShot(20, [&] { secondPrint = print.print(r, nullptr); });
    QTimer::singleShot(50, [&] { print.preview()->close(); });
    print.waitWhilePreviewOpen();
    QVERIFY(!secondPrint);
    QVERIFY(!print.isPreviewOpen());
    // Nothing to wait for: returns at once.
    print.waitWhilePreviewOpen();
}

void TestReportsPreview::closingWithTheMainWindow() {
    // On the heap, because the timer deletes the window while the wait is still running. That
    // deletion must end the wait and emit previewClosed exactly once.
    auto* main = new QWidget;
    main->show();
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    PrintController print;
    print.print(r, main);
    QSignalSpy closed(&print, &PrintController::previewClosed);
    QTimer::singleShot(20, [&] { delete main; });
    print.waitWhilePreviewOpen();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!print.isPreviewOpen());
}

void TestReportsPreview::savePdf() {
    QTemporaryDir dir;
    ApplicationRecord r;
    fixture::fillOneOfEverything(r);
    PrintController print;
    QStringList errors;
    // Collects the messages, so the test can require none after the good save and exactly one
    // after the bad one.
    print.showError = [&](const QString& m) { errors.append(m); };
    print.print(r, nullptr);
    const QString path = dir.filePath(QStringLiteral("saved.pdf"));
    QVERIFY(print.preview()->savePdf(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(5), QByteArray("%PDF-"));
    QVERIFY(errors.isEmpty());
    // The folder "none" is never created, so the file cannot be opened. The message must name the
    // path and give the cause on a second line, and the preview must stay open.
    const QString bad = dir.filePath(QStringLiteral("none/saved.pdf"));
    QVERIFY(!print.preview()->savePdf(bad));
    QCOMPARE(errors, QStringList{QStringLiteral("Unable to write to ") + bad +
                                 QString::fromUtf16(u"\n資料夾不存在")});
    QVERIFY(print.isPreviewOpen());
    print.closePreview();
}

// The tests create widgets, so they need the application object of QTEST_MAIN, not the guiless
// variant.
QTEST_MAIN(TestReportsPreview)
#include "test_ReportsPreview.moc"
