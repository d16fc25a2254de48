// What the Print command needs after CompletenessCheck has passed: print() builds the pages and
// opens the non-modal preview (or, while one is open, only brings it to the front), and
// waitWhilePreviewOpen() runs a local event loop until that preview closes or the program ends.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "platform/report/ReportPreview.h"
#include "reports/CompositePrintout.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QEventLoop;
class QWidget;

namespace rpt {

class PrintController : public QObject {
    Q_OBJECT
public:
    explicit PrintController(QObject* parent = nullptr);
    ~PrintController() override;

    // Returns at once; false when a preview was already open (it was raised, nothing rebuilt).
    bool print(ApplicationRecord& record, QWidget* parent);
    bool isPreviewOpen() const { return current_ != nullptr && !preview_.isNull(); }
    void raisePreview();
    // Closes the preview (Exit does this first); a running wait ends.
    void closePreview();
    void waitWhilePreviewOpen();

    report::ReportPreview* preview() const { return preview_; }
    CompositePrintout& printout() { return printout_; }

    // Shows a failure of the preview (a PDF that cannot be written); set by the window to its
    // error box. Unset: the platform's message box.
    std::function<void(const QString&)> showError;
    // Asks for the PDF file of the preview's save (an empty name cancels); set by the window to
    // its own dialog. Unset: the platform's file dialog.
    std::function<QString(QWidget*)> askPdfPath;
    // The title a PDF saved from the preview carries (the printout's and the file's names);
    // set by the window before each print. Empty: the printout's title.
    QString documentTitle;

signals:
    void previewClosed();

private:
    CompositePrintout printout_;
    QPointer<report::ReportPreview> preview_;
    const QObject* current_ = nullptr;  // the open preview, for telling its signals apart
    QPointer<QEventLoop> waiting_;
};

}  // namespace rpt
