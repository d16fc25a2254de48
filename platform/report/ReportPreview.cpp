/*
 * Shows a laid-out Document in a preview window from which it can be printed or saved as a PDF.
 * One printer object serves the preview widget, the page setup dialog and the print dialog, so a
 * setting changed in one is seen by the others. The widget asks for its pages by signal and gets
 * them from the same paint routine that print() and savePdf() reach. Errors from both go through
 * fail() to a replaceable handler, while the event handlers keep the window inside the screen.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportPainter.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace report {

ReportPreview::ReportPreview(Document doc, const PrintSettings& settings, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      doc_(std::move(doc)),
      settings_(settings),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // Closing destroys the window, so it must be created with new and its pointer not used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print Preview"));
    // Done before the preview widget is created on this printer, so that its first layout already
    // has the right paper.
    setUpPrinter(*printer_, settings_);

    view_ = new QPrintPreviewWidget(printer_.get(), this);
    connect(view_, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paint);
    connect(view_, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(QString());
    bar->setMovable(false);
    auto add = [&](const char16_t* text, auto slot, QKeySequence key = {}) {
        QAction* a = bar->addAction(QString::fromUtf16(text));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(u"整頁", &ReportPreview::zoomToFit);
    add(u"100%", &ReportPreview::zoomTo100);
    add(u"頁寬", &ReportPreview::zoomToWidth);
    bar->addSeparator();
    add(u"第一頁", &ReportPreview::firstPage, QKeySequence(Qt::Key_Home));
    add(u"上一頁", &ReportPreview::previousPage, QKeySequence(Qt::Key_PageUp));
    pageLabel_ = new QLabel(bar);
    pageLabel_->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(pageLabel_);
    add(u"下一頁", &ReportPreview::nextPage, QKeySequence(Qt::Key_PageDown));
    add(u"最後一頁", &ReportPreview::lastPage, QKeySequence(Qt::Key_End));
    bar->addSeparator();
    add(u"印表機設定", &ReportPreview::printerSetup);
    add(u"列印", &ReportPreview::print, QKeySequence::Print);
    // The handler is looked up at each click, so one assigned later takes effect. An empty path
    // means the user cancelled and nothing is written.
    add(u"存成 PDF", [this] {
        const QString path = askPdfPath ? askPdfPath(this) : QString();
        if (!path.isEmpty()) savePdf(path);
    });
    bar->addSeparator();
    add(u"關閉", &ReportPreview::close, QKeySequence(Qt::Key_Escape));

    askPdfPath = [](QWidget* owner) {
        QString path =
            QFileDialog::getSaveFileName(owner, QString::fromUtf16(u"存成 PDF"), QString(),
                                         QStringLiteral("PDF Files [*.pdf] (*.pdf)"));
        // "list" becomes "list.pdf", while "list.PDF" stays as typed.
        if (!path.isEmpty() && !path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        return path;
    };
    showError = [this](const QString& message) {
        QMessageBox::critical(this, windowTitle(), message);
    };

    statusBar()->setSizeGripEnabled(true);
    fitToScreen();
    view_->fitToWidth();
    updatePageLabel();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::currentPage() const {
    return view_->currentPage();
}

void ReportPreview::zoomToFit() {
    view_->fitInView();
}
// Custom mode is needed because the fitting modes recompute the factor whenever the window is
// resized.
void ReportPreview::zoomTo100() {
    view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view_->setZoomFactor(1.0);
}
void ReportPreview::zoomToWidth() {
    view_->fitToWidth();
}

void ReportPreview::firstPage() {
    view_->setCurrentPage(1);
    updatePageLabel();
}
// Pages count from 1, so on the first page max(1, 0) stays at 1.
void ReportPreview::previousPage() {
    view_->setCurrentPage(std::max(1, view_->currentPage() - 1));
    updatePageLabel();
}
// On page 3 of 3, min(3, 4) stays at 3.
void ReportPreview::nextPage() {
    view_->setCurrentPage(std::min(pageCount(), view_->currentPage() + 1));
    updatePageLabel();
}
void ReportPreview::lastPage() {
    view_->setCurrentPage(pageCount());
    updatePageLabel();
}

void ReportPreview::printerSetup() {
    QPageSetupDialog dialog(printer_.get(), this);
    // The dialog writes into the shared printer, so the pages have to be painted again; after a
    // cancel nothing has changed.
    if (dialog.exec() == QDialog::Accepted) view_->updatePreview();
}

void ReportPreview::print() {
    QPrintDialog dialog(printer_.get(), this);
    // The upper limit is at least 1, so the range stays valid for a document without pages.
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted) return;
    // The forms are laid out on full A4 paper; a page setup that changed it is put back.
    printer_->setFullPage(true);
    if (!paintDocument(doc_, printer_.get())) {
        fail(QStringLiteral("Unable to write to %1").arg(printer_->printerName()));
        return;
    }
    // Counts only jobs painted to the end; a cancelled dialog or a failed paint returns earlier.
    ++printJobs_;
}

bool ReportPreview::savePdf(const QString& path) {
    QString error;
    QString cause;
    if (writePdf(doc_, path, &error, documentTitle(), &cause)) {
        statusBar()->showMessage(QStringLiteral("已存成 PDF：") + QDir::toNativeSeparators(path));
        return true;
    }
    statusBar()->showMessage(QStringLiteral("PDF 未能存檔"));
    // The cause goes on a second line, and only when the writer supplied one.
    fail(cause.isEmpty() ? error : error + QLatin1Char('\n') + cause);
    return false;
}

// Sizes the window to at most 900 by 1000 and places it at the top centre of the available area.
// For 1920 by 1040 at the origin with the assumed frame, the room is 1908 by 1004, the window 900
// by 1000 and x is (1920 - 900 - 12) / 2 = 504, if the minimum size hint is smaller.
void ReportPreview::fitToScreen() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    // Before the window manager has framed the window its frame is not known: a title bar and
    // thin borders are allowed for.
    QMargins frame(6, 30, 6, 6);
    if (isVisible() && frameGeometry() != geometry()) {
        const QRect f = frameGeometry(), g = geometry();
        frame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                         f.bottom() - g.bottom());
    }
    const QSize room(avail.width() - frame.left() - frame.right(),
                     avail.height() - frame.top() - frame.bottom());
    const QSize size(std::min(room.width(), 900), std::min(room.height(), 1000));
    // The room is applied last, so it wins over a minimum size hint that is larger than the screen
    // allows.
    resize(size.expandedTo(minimumSizeHint()).boundedTo(room));
    // Centred across, from the top of the available area down.
    const int x = avail.left() + (avail.width() - width() - frame.left() - frame.right()) / 2;
    move(x, avail.top());
}

void ReportPreview::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Every show grants four corrections, as the real frame may become known only after the window
    // is up.
    refits_ = 4;
}

bool ReportPreview::event(QEvent* event) {
    // A deferred delete ends the window inside the base's handler: nothing of it may follow.
    if (event->type() == QEvent::DeferredDelete) return QMainWindow::event(event);
    const bool done = QMainWindow::event(event);
    // fitToScreen moves and resizes the window, which brings further events back here. The counter
    // drops before the call, so nested events use up the same allowance and the window cannot go
    // on correcting itself forever.
    if (refits_ > 0 && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QScreen* s = screen();
        if (s && !s->availableGeometry().contains(frameGeometry())) {
            --refits_;
            fitToScreen();
        }
    }
    return done;
}

QString ReportPreview::statusText() const {
    return statusBar()->currentMessage();
}

void ReportPreview::paint(QPrinter* printer) {
    // The preview draws through the same routine as the printer and the PDF writer.
    paintDocument(doc_, printer);
}

void ReportPreview::updatePageLabel() {
    // The preview's signal is connected before the label is created, hence the check.
    if (pageLabel_)
        pageLabel_->setText(
            QString::fromUtf16(u"第 %1 / %2 頁").arg(view_->currentPage()).arg(pageCount()));
}

void ReportPreview::fail(const QString& message) {
    if (showError) showError(message);
}

void ReportPreview::closeEvent(QCloseEvent* event) {
    // Emitted before the base class handles the event, while the window still exists for its
    // listeners.
    emit closed();
    QMainWindow::closeEvent(event);
}

}  // namespace report
