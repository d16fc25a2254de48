// The factory attachment "生產廠場清單": name and address of every production factory.
#pragma once

#include "reports/AttachmentForm.h"

namespace rpt {

class TRPT1106_R02_2 : public AttachmentForm {
public:
    TRPT1106_R02_2();
    void FillLines(const ApplicationRecord& record) override;
};

}  // namespace rpt
