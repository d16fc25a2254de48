// A laid-out report: pages of positioned text lines, lines, frames and pictures, all in
// millimetres from the top-left corner of the paper. Built by the report forms, drawn by
// ReportPainter; tests read it without any paint device.
#pragma once

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <Qt>

namespace report {

struct FontDef {
    QString family;
    double pointSize = 10;
    bool bold = false;
};

// One printed line of a label: its box on the page and how the text sits in it.
struct TextRun {
    QRectF box;
    QString text;
    FontDef font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    QString label;  // name of the label it came from (empty for unnamed fixed texts)
};

// A picture placed on the page (a chart), drawn scaled into its box.
struct PageImage {
    QRectF box;
    QImage image;
};

struct Page {
    QSizeF paper{210.0, 297.0};
    QString form;  // name of the report form that made the page
    QList<TextRun> texts;
    QList<QLineF> lines;
    QList<QRectF> frames;
    QList<PageImage> images;

    // The runs of a named label, top to bottom.
    QList<TextRun> runsOf(const QString& labelName) const;
    // The text of a named label, its lines joined by CR LF; empty when the page lacks it.
    QString textOf(const QString& labelName) const;
    bool hasText(const QString& text) const;
};

struct Document {
    QList<Page> pages;
    int pageCount() const { return int(pages.size()); }
};

// Thin rule width in millimetres for lines, rectangles and frames.
inline constexpr double kThinLineMm = 0.2;

}  // namespace report
