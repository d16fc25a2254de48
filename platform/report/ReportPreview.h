// The preview window of the report pack, captioned "Print Preview": zoom to fit, 100 % and to
// width, first/previous/next/last page, printer setup, print, save as PDF, close. It is not
// modal; paper output happens only through its print button. Closing it deletes it.
#pragma once

#include "platform/report/CompositeReport.h"
#include "platform/report/ReportDocument.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace report {

class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    ReportPreview(Document doc, const PrintSettings& settings, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const Document& document() const { return doc_; }
    int currentPage() const;  // from 1
    int pageCount() const { return doc_.pageCount(); }
    int printJobs() const { return printJobs_; }  // documents sent to a printer so far
    QPrintPreviewWidget* view() const { return view_; }

    // Where the Save button asks for a file name and where failures are told; the defaults
    // are the platform's file dialog and message box.
    std::function<QString(QWidget*)> askPdfPath;
    std::function<void(const QString&)> showError;
    // The title a saved PDF carries in its properties (the window's caption until set).
    void setDocumentTitle(const QString& title) { documentTitle_ = title; }
    QString documentTitle() const { return documentTitle_.isEmpty() ? windowTitle() : documentTitle_; }
    // What the status line says (after a save: where the PDF went).
    QString statusText() const;
    // Size and place within the available area of the preview's screen, frame included.
    void fitToScreen();

public slots:
    void zoomToFit();
    void zoomTo100();
    void zoomToWidth();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void printerSetup();
    void print();
    // Renders the document to a PDF file; false (and the error shown) when it cannot be written.
    bool savePdf(const QString& path);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paint(QPrinter* printer);
    void updatePageLabel();
    void fail(const QString& message);

    Document doc_;
    PrintSettings settings_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    int printJobs_ = 0;
    QString documentTitle_;
    // The frame the window manager adds is known only once it has framed the window: the
    // first moves and resizes after showing fit the window again.
    int refits_ = 0;
};

}  // namespace report
