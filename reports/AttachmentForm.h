// The common shape of the four attachment lists: A4 with 25 mm side margins, a page header
// ("附表：" and the list title) on every page, a lines band that prints one item per entry and
// flows onto further pages, and the closing item "----- 以下空白 -----".
#pragma once

#include "app/core/ApplicationRecord.h"
#include "platform/report/ReportForm.h"

namespace rpt {

struct AttachmentLayout {
    const char* form;
    const char16_t* title;
    double headerHeight;
    double markX, markY;    // "附表："
    double titleX, titleY;  // the list title
    bool centred;           // both header texts centred
    double detailHeight;    // 0: no detail band
    double summaryHeight;   // 0: no summary band
    double linesHeight;
    double lineX, lineY;
    unsigned lineFlags;  // FormTable flags of the line label
    double lineW, lineH;
    double linePoints;
};

inline constexpr char16_t kClosingLine[] = u"----- 以下空白 -----";

class AttachmentForm : public report::ReportForm {
public:
    explicit AttachmentForm(const AttachmentLayout& layout);
    // Replaces the items with one per entry of the list and the closing item.
    virtual void FillLines(const ApplicationRecord& record) = 0;

protected:
    void setItems(QStringList items);
};

// The number prefix of entry i (from 1): PadBlank of "i." to 3 bytes.
QByteArray numberPrefix(int i);

}  // namespace rpt
