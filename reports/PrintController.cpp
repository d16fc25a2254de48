/*
 * Builds the pages of a printout, shows them in a non-modal preview and lets a caller wait for its
 * end. print() keeps the new preview in preview_ and current_. Its closed and destroyed signals
 * lead to one lambda, which clears both, ends a running wait and emits previewClosed.
 */
#include "reports/PrintController.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace rpt {

PrintController::PrintController(QObject* parent) : QObject(parent) {}

PrintController::~PrintController() {
    delete preview_.data();
}

bool PrintController::print(ApplicationRecord& record, QWidget* parent) {
    if (isPreviewOpen()) {
        raisePreview();
        return false;
    }
    auto* preview =
        new report::ReportPreview(printout_.build(record), printout_.composite().settings, parent);
    if (showError) preview->showError = showError;
    if (askPdfPath) preview->askPdfPath = askPdfPath;
    preview->setDocumentTitle(documentTitle.isEmpty() ? printoutTitle() : documentTitle);
    preview_ = preview;
    current_ = preview;
    // destroyed also covers a preview deleted with its parent window, which sends no close.
    auto finished = [this, preview] {
        // A close followed by the deletion comes here twice; by then current_ is null or a newer
        // preview, so previewClosed goes out once per preview.
        if (current_ != preview) return;
        current_ = nullptr;
        preview_.clear();
        if (waiting_) waiting_->quit();
        emit previewClosed();
    };
    connect(preview, &report::ReportPreview::closed, this, finished);
    connect(preview, &QObject::destroyed, this, finished);
    preview->show();
    preview->raise();
    preview->activateWindow();
    return true;
}

void PrintController::raisePreview() {
    if (!preview_) return;
    if (preview_->isMinimized()) preview_->showNormal();
    preview_->raise();
    preview_->activateWindow();
}

void PrintController::closePreview() {
    if (preview_) preview_->close();
}

void PrintController::waitWhilePreviewOpen() {
    // No second loop is nested inside a running wait; waiting_ turns null by itself when loop goes
    // out of scope.
    if (!isPreviewOpen() || waiting_) return;
    QEventLoop loop;
    waiting_ = &loop;
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace rpt
