/*
 * Numbers the record's classification codes in list order and passes them to the attachment form,
 * one text item per code. The codes are printed as stored, with no regrouping of their digits, and
 * an empty list gives an empty item list.
 */
#include "reports/RPT1106R02_5.h"

#include "platform/text/Cp950.h"
#include "reports/FormTable.h"

namespace rpt {
namespace {

// No detail and no summary band on this one.
constexpr AttachmentLayout kLayout{.form = "TRPT1106_R02_5",
                                   .title = u"商品分類號列清單",
                                   .headerHeight = 17.7,
                                   .markX = 8.5,
                                   .markY = 5.3,
                                   .titleX = 65.4,
                                   .titleY = 5.3,
                                   .centred = false,
                                   .detailHeight = 0,
                                   .summaryHeight = 0,
                                   .linesHeight = 12.7,
                                   .lineX = 9.0,
                                   .lineY = 2.1,
                                   .lineFlags = 0,
                                   .lineW = 0,
                                   .lineH = 0,
                                   .linePoints = 14};

}  // namespace

TRPT1106_R02_5::TRPT1106_R02_5() : AttachmentForm(kLayout) {}

void TRPT1106_R02_5::FillLines(const ApplicationRecord& record) {
    QStringList lines;
    const EntryList& codes = record.entries(ListId::ClassificationCodes);
    // Here a blank follows the point: a first code 85044000901A becomes "1. 85044000901A". Only
    // the first value of each entry is used, so an entry must hold at least one.
    for (qsizetype i = 0; i < codes.size(); ++i)
        lines.append(QString::number(i + 1) + QStringLiteral(". ") + cp950::decode(codes[i][0]));
    setItems(lines);
}

}  // namespace rpt
