/*
 * Turns rows of constant tables into labels and lines of a report band. addLabels passes each row
 * to addLabel, which picks the font through faceFamily and splits the flag bits into label
 * settings.
 */
#include "reports/FormTable.h"

#include "platform/report/FontMap.h"

namespace rpt {

QString faceFamily(FontFace face) {
    switch (face) {
        case K:
            return QString::fromUtf16(report::kKai);
        case P:
            return QString::fromUtf16(report::kMing);
        case A:
            return QString::fromUtf16(report::kArial);
        case T:
            return QString::fromUtf16(report::kTimes);
    }
    // Reached only by a value outside the four faces; it gives an empty family name.
    return QString();
}

report::ReportLabel& addLabel(report::ReportBand& band, const LabelRow& row) {
    report::ReportLabel& l = band.addLabel(row.name ? QString::fromLatin1(row.name) : QString());
    l.text = QString::fromUtf16(row.text);
    l.pos = QPointF(row.x, row.y);
    l.font = report::FontDef{faceFamily(row.face), row.points, (row.flags & kBold) != 0};
    l.autoSize = !(row.flags & kFixed);
    if (l.autoSize)
        l.room = row.w;
    else
        l.size = QSizeF(row.w, row.h);
    l.wordWrap = row.flags & kWrap;
    l.stretch = row.flags & kStretch;
    l.frame = row.flags & kFrame;
    // A fixed label centres its text both ways, an auto-sized one only across, its height being
    // that of the text.
    l.align =
        (row.flags & kCentre) ? (l.autoSize ? Qt::AlignHCenter : Qt::AlignCenter) : Qt::AlignLeft;
    return l;
}

void addLabels(report::ReportBand& band, std::span<const LabelRow> rows) {
    for (const LabelRow& r : rows) addLabel(band, r);
}

void addLines(report::ReportBand& band, std::span<const LineRow> rows) {
    for (const LineRow& r : rows) band.lines.append(QLineF(r.x1, r.y1, r.x2, r.y2));
}

}  // namespace rpt
