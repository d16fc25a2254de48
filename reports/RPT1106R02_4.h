// The test-report attachment "試驗報告清單": laboratory and report number of every report.
#pragma once

#include "reports/AttachmentForm.h"

namespace rpt {

class TRPT1106_R02_4 : public AttachmentForm {
public:
    TRPT1106_R02_4();
    void FillLines(const ApplicationRecord& record) override;
};

}  // namespace rpt
