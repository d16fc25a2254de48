#include "platform/report/ReportForm.h"

#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <limits>

namespace report {
namespace {

// A self-sizing label that would run past its room (or the right edge of its band) shrinks to
// this size at the least before it wraps, so that nothing is cut at the paper's edge and a long
// value does not run into the next text of its row.
constexpr double kMinFitPoints = 6.0;
// Below this size print is hard to read: a value that does not fit one line here takes two
// lines (at this size or larger) when they fit above the next text below, before it shrinks.
// A line of the form never runs through a printed line: the second line of such a value starts
// below the fill line under the first.
constexpr double kTwoLinePoints = 8.0;
// The gap between a line of the form and a text line moved below it.
constexpr double kRuleGap = 0.3;
constexpr double kEpsilon = 0.01;

struct LaidBand {
    double height = 0;
    QList<TextRun> texts;
    QList<QLineF> lines;
    QList<QRectF> frames;
};

double widest(const QStringList& lines, const FontDef& font) {
    double w = 0;
    for (const QString& l : lines) w = std::max(w, textWidthMm(l, font));
    return w;
}

QStringList wrapAll(const QStringList& paras, const FontDef& font, double width) {
    QStringList out;
    for (const QString& p : paras) out += wrapText(p, font, width);
    return out;
}

// The room (mm) of a self-sizing label to the right: its own, or up to the band's edge.
double roomOf(const ReportLabel& label, double bandWidth) {
    double room = bandWidth - label.pos.x();
    if (label.room > 0) room = std::min(room, label.room);
    return std::max(1.0, room);
}

// How far down (mm) a label may print before it meets the next text below it: a label of the
// band that starts lower and shares some of its width. Infinite when nothing lies below.
double roomBelow(const ReportLabel& label, const std::deque<ReportLabel>& all, double bandWidth) {
    const double left = label.pos.x();
    const double right = left + roomOf(label, bandWidth);
    double room = std::numeric_limits<double>::infinity();
    for (const ReportLabel& other : all) {
        if (&other == &label || other.pos.y() <= label.pos.y() + kEpsilon) continue;
        if (other.text.isEmpty() && !other.frame) continue;
        // The cheap tests first: measuring a label's text is the costly one.
        const double drop = other.pos.y() - label.pos.y();
        if (drop >= room || other.pos.x() >= right - kEpsilon) continue;
        const double width = !other.autoSize  ? other.size.width()
                             : other.room > 0 ? other.room
                                              : widest(paragraphs(other.text), other.font);
        if (other.pos.x() + width <= left + kEpsilon) continue;
        room = drop;
    }
    return room;
}

// The offset (mm, from the label's top) of its second line: right under the first, or just
// below a line of the form (the fill line under a value) that would run through it.
double secondLineAt(const ReportLabel& label, double width, double lh, const QList<QLineF>& rules) {
    double at = lh;
    for (const QLineF& r : rules) {
        if (qAbs(r.y1() - r.y2()) > kEpsilon) continue;
        const double y = r.y1() - label.pos.y();
        const double left = std::min(r.x1(), r.x2()), right = std::max(r.x1(), r.x2());
        if (right <= label.pos.x() + kEpsilon || left >= label.pos.x() + width - kEpsilon) continue;
        if (y > at - kRuleGap && y < at + lh) at = std::max(at, y + kRuleGap);
    }
    return at;
}

struct TwoLines {
    QStringList lines;
    double secondAt = 0;
};

// Two lines at the largest size from the label's own down to kTwoLinePoints that hold the
// text within the room and, clear of the form's lines, fit above the next text below; no lines
// when there is no such size.
TwoLines twoLines(const ReportLabel& label, const QStringList& paras, FontDef& font, double room,
                  double below, const QList<QLineF>& rules) {
    if (paras.size() != 1) return {};
    for (FontDef f = font; f.pointSize >= kTwoLinePoints - kEpsilon;
         f.pointSize = f.pointSize - 0.5) {
        const double lh = lineHeightMm(f);
        const QStringList lines = wrapText(paras.first(), f, room);
        if (lines.size() != 2) continue;
        const double width = widest(lines, f);
        if (width > room + kEpsilon) continue;
        const double at = secondLineAt(label, width, lh, rules);
        if (at + lh > below + kEpsilon) continue;
        font = f;
        return {lines, at};
    }
    return {};
}

// Lays out one label in band coordinates; returns how far the band has to grow for it.
double layoutLabel(ReportLabel& label, double bandWidth, double bandHeight, double below,
                   const QList<QLineF>& rules, LaidBand& out) {
    if (label.beforePrint) label.beforePrint(label);
    FontDef font = label.font;
    QStringList paras = paragraphs(label.text);
    // A closing line break ends the last line; it does not start another.
    if (paras.size() > 1 && paras.last().isEmpty()) paras.removeLast();
    QStringList lines;
    double width;
    double secondAt = 0;  // where a two-line value's second line starts, when it is moved
    if (label.autoSize) {
        const double room = roomOf(label, bandWidth);
        double w = widest(paras, font);
        while (w > room + kEpsilon && font.pointSize > kTwoLinePoints) {
            font.pointSize = std::max(kTwoLinePoints, font.pointSize - 0.5);
            w = widest(paras, font);
        }
        if (w > room + kEpsilon) {
            FontDef two = label.font;
            const TwoLines fit = twoLines(label, paras, two, room, below, rules);
            lines = fit.lines;
            if (!lines.isEmpty()) {
                font = two;
                secondAt = fit.secondAt;
            }
        }
        while (lines.isEmpty() && w > room + kEpsilon && font.pointSize > kMinFitPoints) {
            font.pointSize = std::max(kMinFitPoints, font.pointSize - 0.5);
            w = widest(paras, font);
        }
        if (!lines.isEmpty()) {
            width = widest(lines, font);
        } else if (w > room + kEpsilon) {
            lines = wrapAll(paras, font, room);
            width = room;
        } else {
            lines = paras;
            width = w;
        }
    } else {
        width = label.size.width();
        lines = label.wordWrap ? wrapAll(paras, font, width) : paras;
    }
    const double lh = lineHeightMm(font);
    QList<double> offsets;
    for (qsizetype i = 0; i < lines.size(); ++i) offsets.append(lh * i);
    if (secondAt > 0) offsets[1] = secondAt;
    const double textHeight = lines.isEmpty() ? 0 : offsets.last() + lh;
    // A fixed label never drops lines: when its text needs more room it grows downward, as a
    // stretching one does.
    const double height = label.autoSize ? textHeight : std::max(label.size.height(), textHeight);
    double top = label.pos.y();
    if (!label.autoSize && (label.align & Qt::AlignVCenter) && textHeight < height)
        top += (height - textHeight) / 2;
    const Qt::Alignment horizontal = (label.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out.texts.append(TextRun{QRectF(label.pos.x(), top + offsets[i], width, lh), lines[i], font,
                                 horizontal, label.name});
    }
    if (label.frame) out.frames.append(QRectF(label.pos, QSizeF(width, height)));
    if (label.autoSize) return std::max(0.0, label.pos.y() + height - bandHeight);
    return height - label.size.height();
}

LaidBand layoutBand(ReportBand& band, double bandWidth) {
    LaidBand out;
    double grow = 0;
    for (ReportLabel& l : band.labels) {
        const double below = l.autoSize ? roomBelow(l, band.labels, bandWidth) : 0;
        grow = std::max(grow, layoutLabel(l, bandWidth, band.height, below, band.lines, out));
    }
    out.lines = band.lines;
    out.frames += band.rects;
    out.height = band.height + grow;
    return out;
}

void place(const LaidBand& b, Page& page, QPointF origin) {
    for (TextRun r : b.texts) {
        r.box.translate(origin);
        page.texts.append(r);
    }
    for (const QLineF& l : b.lines) page.lines.append(l.translated(origin));
    for (const QRectF& f : b.frames) page.frames.append(f.translated(origin));
}

}  // namespace

ReportLabel& ReportBand::addLabel(const QString& name) {
    labels.emplace_back();
    labels.back().name = name;
    return labels.back();
}

ReportLabel* ReportBand::findLabel(const QString& name) {
    for (ReportLabel& l : labels)
        if (l.name == name) return &l;
    return nullptr;
}

ReportBand& ReportForm::addBand(BandKind kind, double height) {
    bands_.emplace_back();
    bands_.back().kind = kind;
    bands_.back().height = height;
    return bands_.back();
}

ReportBand* ReportForm::band(BandKind kind) {
    for (ReportBand& b : bands_)
        if (b.kind == kind) return &b;
    return nullptr;
}

ReportLabel* ReportForm::findLabel(const QString& name) {
    for (ReportBand& b : bands_)
        if (ReportLabel* l = b.findLabel(name)) return l;
    return nullptr;
}

ReportLabel& ReportForm::label(const QString& name) {
    ReportLabel* l = findLabel(name);
    Q_ASSERT_X(l, "ReportForm::label", qPrintable(name));
    return *l;
}

void ReportForm::render(Document& into) {
    const double left = setup_.margins.left();
    const double top = setup_.margins.top();
    const double bottom = setup_.paper.height() - setup_.margins.bottom();
    const double width = setup_.bandWidth();
    ReportBand* header = band(BandKind::PageHeader);

    qsizetype pageIndex = -1;
    double y = top;
    bool bodyOnPage = false;

    auto newPage = [&] {
        Page p;
        p.paper = setup_.paper;
        p.form = name_;
        into.pages.append(p);
        pageIndex = into.pages.size() - 1;
        y = top;
        bodyOnPage = false;
        if (header) {
            const LaidBand h = layoutBand(*header, width);
            place(h, into.pages[pageIndex], QPointF(left, y));
            y += h.height;
        }
    };
    auto print = [&](ReportBand& b) {
        const LaidBand laid = layoutBand(b, width);
        // A band that does not fit goes to the next page; on a page of its own it prints anyway
        // (and is cut at the margin) rather than asking for pages without end.
        if (bodyOnPage && y + laid.height > bottom + kEpsilon) newPage();
        place(laid, into.pages[pageIndex], QPointF(left, y));
        y += laid.height;
        bodyOnPage = true;
    };

    newPage();
    for (BandKind kind : {BandKind::Title, BandKind::Detail}) {
        for (ReportBand& b : bands_)
            if (b.kind == kind) print(b);
    }
    if (ReportBand* lines = band(BandKind::Lines); lines && !lines->labels.empty()) {
        for (const QString& item : items_) {
            lines->labels.front().text = item;
            print(*lines);
        }
    }
    if (ReportBand* summary = band(BandKind::Summary)) print(*summary);
}

}  // namespace report
