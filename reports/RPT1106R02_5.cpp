#include "reports/RPT1106R02_5.h"

#include "platform/text/Cp950.h"
#include "reports/FormTable.h"

namespace rpt {
namespace {

// No detail and no summary band on this one.
constexpr AttachmentLayout kLayout{"TRPT1106_R02_5",
                                   u"商品分類號列清單",
                                   17.7,
                                   8.5,
                                   5.3,
                                   65.4,
                                   5.3,
                                   false,
                                   0,
                                   0,
                                   12.7,
                                   9.0,
                                   2.1,
                                   0,
                                   0,
                                   0,
                                   14};

}  // namespace

TRPT1106_R02_5::TRPT1106_R02_5() : AttachmentForm(kLayout) {}

void TRPT1106_R02_5::FillLines(const ApplicationRecord& record) {
    QStringList lines;
    const EntryList& codes = record.entries(ListId::ClassificationCodes);
    for (qsizetype i = 0; i < codes.size(); ++i)
        lines.append(QString::number(i + 1) + QStringLiteral(". ") + cp950::decode(codes[i][0]));
    setItems(lines);
}

}  // namespace rpt
