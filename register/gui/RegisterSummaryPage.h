// The register window's summary page (統計), for every role: for a span of received dates (two
// ROC date edits) the applications received per month stacked by status, the open ones per
// clerk, and the days from receipt to 核准 / 退件 per month, each as a bar chart with the same
// figures in a table beside it. The figures are read on a connection of their own in a thread
// of their own, so the window answers while the engine counts; a click on a bar hands the
// bar's applications to the window's query. Printed on one A4 page through the report pack's
// preview, or saved as PDF, the tables as CSV and each chart as PNG.
#pragma once

#include "platform/report/ReportDocument.h"
#include "register/RegisterConnection.h"
#include "register/RegisterSummary.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;
class QThread;
class THDateEdit;

namespace report {
class ReportPreview;
}

namespace rpt::reg {

class TSummaryPage : public QWidget {
    Q_OBJECT
public:
    // Opens a connection for the figures; called on the page's worker thread.
    using ConnectionSource = std::function<std::unique_ptr<Connection>(QString* error)>;
    TSummaryPage(ConnectionSource source, QWidget* parent = nullptr);
    ~TSummaryPage() override;

    // The span typed into the date edits.
    SummarySpan span() const;
    void setSpan(const SummarySpan& span);
    // Reads the figures of the span again; returns at once (ready() when done). A wrong date is
    // told and nothing is read.
    void refresh();
    bool busy() const { return worker_ != nullptr; }
    const Summary& summary() const { return summary_; }

    // The applications behind a bar: received in [from, to], of the status and the clerk
    // (empty: any).
    struct Hit {
        QString from, to, status, clerk;
    };
    std::function<void(const Hit&)> showApplications;
    // Who prints: "主管：name" on the page.
    QString printedBy;

    // The printed page, the exports (false with *error).
    report::Document printDocument() const;
    void printPreview();
    report::ReportPreview* preview() const;
    bool writePdf(const QString& path, QString* error) const;
    bool writeCsv(const QString& path, QString* error) const;
    // One PNG per chart: <base>-月.png, <base>-承辦人.png, <base>-天數.png; the paths written.
    QStringList writePngs(const QString& base, QString* error) const;
    // A chart drawn at the size in pixels (white paper, the window's fonts).
    QImage chartImage(int index, QSize pixels) const;

    // The dialogs the commands ask; tests put their own answers in place.
    static std::function<QString(QWidget*, const QString& title, const QString& proposed,
                                 const QString& filter)>
        chooseFile;

    THDateEdit* edFrom;
    THDateEdit* edTo;
    QPushButton* btnRefresh;
    QPushButton* btnPrint;
    QPushButton* btnPdf;
    QPushButton* btnCsv;
    QPushButton* btnPng;
    QLabel* lbState;  // reading, the error, or the applications left out of the days
    QChartView* charts[3];
    QTableWidget* tables[3];

signals:
    // The reading finished: the figures are shown, or the error is told.
    void ready();

private:
    void shown(quint64 generation, bool ok, const Summary& s, const QString& error);
    void fillCharts();
    void fillTables();
    void barClicked(int chart, const QString& set, int index);
    QList<SummaryTable> figureTables() const;
    void savePdf();
    void saveCsv();
    void savePngs();

    ConnectionSource source_;
    Summary summary_;
    QStringList categories_[3];
    std::unique_ptr<QThread> worker_;
    quint64 generation_ = 0;
    bool again_ = false;
    QPointer<report::ReportPreview> preview_;
};

}  // namespace rpt::reg
