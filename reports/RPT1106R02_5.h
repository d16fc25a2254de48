// The classification-code attachment "商品分類號列清單": one numbered line per code.
#pragma once

#include "reports/AttachmentForm.h"

namespace rpt {

class TRPT1106_R02_5 : public AttachmentForm {
public:
    TRPT1106_R02_5();
    void FillLines(const ApplicationRecord& record) override;
};

}  // namespace rpt
