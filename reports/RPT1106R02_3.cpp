/*
 * Numbers the record's series models in list order and hands them to the attachment form as one
 * text item per model. The bytes are decoded model by model, and an empty list gives an empty item
 * list.
 */
#include "reports/RPT1106R02_3.h"

#include "platform/text/Cp950.h"
#include "reports/FormTable.h"

namespace rpt {
namespace {

// The line box is only 5.3 high, so this layout adds kStretch to the wrap flag for long model
// names.
constexpr AttachmentLayout kLayout{.form = "TRPT1106_R02_3",
                                   .title = u"系列型式清單",
                                   .headerHeight = 16.9,
                                   .markX = 5.6,
                                   .markY = 8.5,
                                   .titleX = 65.9,
                                   .titleY = 8.5,
                                   .centred = true,
                                   .detailHeight = 0.5,
                                   .summaryHeight = 2.1,
                                   .linesHeight = 7.9,
                                   .lineX = 3.7,
                                   .lineY = 1.3,
                                   .lineFlags = kFixed | kWrap | kStretch,
                                   .lineW = 153.2,
                                   .lineH = 5.3,
                                   .linePoints = 14};

}  // namespace

TRPT1106_R02_3::TRPT1106_R02_3() : AttachmentForm(kLayout) {}

void TRPT1106_R02_3::FillLines(const ApplicationRecord& record) {
    QStringList lines;
    const EntryList& models = record.entries(ListId::SeriesModels);
    // The number starts at 1 and no blank follows the point: a first model PSU-2000A becomes
    // "1.PSU-2000A".
    for (qsizetype i = 0; i < models.size(); ++i)
        lines.append(QString::number(i + 1) + u'.' + cp950::decode(models[i][0]));
    setItems(lines);
}

}  // namespace rpt
