// A small report pack: a report form is a page setup and bands; bands hold labels, lines and
// rectangles placed in millimetres from the band's top-left corner. render() lays the bands out
// onto A4 pages of a Document: the page header on every page, the title and detail once, the
// lines band once per item of its list (flowing onto further pages), the summary at the end.
#pragma once

#include "platform/report/ReportDocument.h"

#include <QMarginsF>
#include <QStringList>

#include <deque>
#include <functional>

namespace report {

class ReportLabel {
public:
    QString name;
    QString text;
    QPointF pos;  // left, top within the band (mm)
    QSizeF size;  // fixed width and height (mm); unused while autoSize
    FontDef font;
    Qt::Alignment align = Qt::AlignLeft;
    bool autoSize = true;   // the label takes the size of its text
    bool wordWrap = false;  // wraps within its fixed width
    bool stretch = false;   // grows downward when the text needs more lines
    bool frame = false;     // a thin frame on all four sides
    // For a self-sizing label: the width (mm) its text may take before it shrinks and wraps;
    // 0 means up to the right edge of the band. A text too wide shrinks down to 8 points on one
    // line; then it takes two lines (at the largest size from its own down to 8 points) when
    // they fit above the next label below it, the second moved below a line of the form that
    // would run through it; only then does it shrink down to 6 points, and wraps at 6 points
    // as its last resort.
    double room = 0;
    // Runs just before the label is laid out, with the text about to print (may change font).
    std::function<void(ReportLabel&)> beforePrint;
};

enum class BandKind { PageHeader, Title, Detail, Lines, Summary };

class ReportBand {
public:
    BandKind kind = BandKind::Detail;
    double height = 0;  // mm
    std::deque<ReportLabel> labels;
    QList<QLineF> lines;  // mm within the band
    QList<QRectF> rects;

    ReportLabel& addLabel(const QString& name = QString());
    ReportLabel* findLabel(const QString& name);
};

struct PageSetup {
    QSizeF paper{210.0, 297.0};  // A4 portrait
    QMarginsF margins{10, 10, 10, 10};
    double bandWidth() const { return paper.width() - margins.left() - margins.right(); }
};

class ReportForm {
public:
    explicit ReportForm(QString name) : name_(std::move(name)) {}
    virtual ~ReportForm() = default;
    ReportForm(const ReportForm&) = delete;
    ReportForm& operator=(const ReportForm&) = delete;

    const QString& name() const { return name_; }
    PageSetup& pageSetup() { return setup_; }
    const PageSetup& pageSetup() const { return setup_; }

    ReportBand& addBand(BandKind kind, double height);
    ReportBand* band(BandKind kind);
    // Finds a label in any band.
    ReportLabel* findLabel(const QString& name);
    ReportLabel& label(const QString& name);  // the label must exist

    // The items of the lines band: each item prints one lines band, its first label showing
    // the item; an item may hold several lines separated by CR LF.
    QStringList& items() { return items_; }
    const QStringList& items() const { return items_; }

    // Lays the form out and appends its pages. Before-print hooks run (and may change labels).
    void render(Document& into);

private:
    QString name_;
    PageSetup setup_;
    std::deque<ReportBand> bands_;
    QStringList items_;
};

}  // namespace report
