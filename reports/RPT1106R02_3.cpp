#include "reports/RPT1106R02_3.h"

#include "platform/text/Cp950.h"
#include "reports/FormTable.h"

namespace rpt {
namespace {

constexpr AttachmentLayout kLayout{"TRPT1106_R02_3",
                                   u"系列型式清單",
                                   16.9,
                                   5.6,
                                   8.5,
                                   65.9,
                                   8.5,
                                   true,
                                   0.5,
                                   2.1,
                                   7.9,
                                   3.7,
                                   1.3,
                                   kFixed | kWrap | kStretch,
                                   153.2,
                                   5.3,
                                   14};

}  // namespace

TRPT1106_R02_3::TRPT1106_R02_3() : AttachmentForm(kLayout) {}

void TRPT1106_R02_3::FillLines(const ApplicationRecord& record) {
    QStringList lines;
    const EntryList& models = record.entries(ListId::SeriesModels);
    for (qsizetype i = 0; i < models.size(); ++i)
        lines.append(QString::number(i + 1) + u'.' + cp950::decode(models[i][0]));
    setItems(lines);
}

}  // namespace rpt
