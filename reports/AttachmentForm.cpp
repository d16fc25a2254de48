/*
 * Turns the numbers of an AttachmentLayout into the bands and labels of a list form, then takes
 * the list's entries as items for the lines band to print.
 */
#include "reports/AttachmentForm.h"

#include "app/core/EntryCheck.h"
#include "reports/FormTable.h"

namespace rpt {

AttachmentForm::AttachmentForm(const AttachmentLayout& layout)
    : ReportForm(QString::fromLatin1(layout.form)) {
    pageSetup().margins = QMarginsF(25, 10, 25, 10);
    const unsigned headerFlags = layout.centred ? unsigned(kCentre) : 0u;
    report::ReportBand& header = addBand(report::BandKind::PageHeader, layout.headerHeight);
    addLabel(header, {nullptr, u"附表：", layout.markX, layout.markY, K, 18, headerFlags});
    addLabel(header, {"Title", layout.title, layout.titleX, layout.titleY, K, 18, headerFlags});
    if (layout.detailHeight > 0) addBand(report::BandKind::Detail, layout.detailHeight);
    report::ReportBand& lines = addBand(report::BandKind::Lines, layout.linesHeight);
    addLabel(lines, {"Line", u"", layout.lineX, layout.lineY, K, layout.linePoints,
                     layout.lineFlags, layout.lineW, layout.lineH});
    if (layout.summaryHeight > 0) addBand(report::BandKind::Summary, layout.summaryHeight);
}

void AttachmentForm::setItems(QStringList lines) {
    // Added to an empty list too, so the form always has an item to print.
    lines.append(QString::fromUtf16(kClosingLine));
    items() = std::move(lines);
}

QByteArray numberPrefix(int i) {
    // 7 gives "7." with one byte of padding; 12 gives "12.", which already fills the 3 bytes.
    return PadBlank(QByteArray::number(i) + '.', 3);
}

}  // namespace rpt
