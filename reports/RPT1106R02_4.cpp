/*
 * Makes one two-line item per test report, the laboratory number above the report number, and
 * passes the items to the attachment form in list order. Captions and values are joined as Big5
 * bytes and decoded together at the end.
 */
#include "reports/RPT1106R02_4.h"

#include "app/core/EntryCheck.h"
#include "platform/text/Cp950.h"
#include "reports/FormTable.h"

namespace rpt {
namespace {

// With no wrap flag and no box size, the line break inside the item is the one FillLines puts
// there.
constexpr AttachmentLayout kLayout{.form = "TRPT1106_R02_4",
                                   .title = u"試驗報告清單",
                                   .headerHeight = 17.7,
                                   .markX = 5.6,
                                   .markY = 8.5,
                                   .titleX = 65.9,
                                   .titleY = 8.5,
                                   .centred = true,
                                   .detailHeight = 0.5,
                                   .summaryHeight = 2.1,
                                   .linesHeight = 14.6,
                                   .lineX = 3.7,
                                   .lineY = 1.3,
                                   .lineFlags = 0,
                                   .lineW = 0,
                                   .lineH = 0,
                                   .linePoints = 14};

}  // namespace

TRPT1106_R02_4::TRPT1106_R02_4() : AttachmentForm(kLayout) {}

void TRPT1106_R02_4::FillLines(const ApplicationRecord& record) {
    const QByteArray labCaption = cp950::encodeChecked(u"認可試驗室編號：");
    // The padding indents the second caption, since only the first line starts with the item
    // number.
    const QByteArray reportCaption = PadBlank({}, 3) + cp950::encodeChecked(u"試驗報告編號：");
    QStringList lines;
    const EntryList& reports = record.entries(ListId::TestReports);
    for (qsizetype i = 0; i < reports.size(); ++i) {
        // The item ends without a line break, so it is exactly two lines.
        const QByteArray item = numberPrefix(int(i) + 1) + labCaption + reports[i][ReportLabNo] +
                                "\r\n" + reportCaption + reports[i][ReportNo];
        lines.append(cp950::decode(item));
    }
    setItems(lines);
}

}  // namespace rpt
