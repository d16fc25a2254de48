// The series-model attachment "系列型式清單": one numbered line per series model.
#pragma once

#include "reports/AttachmentForm.h"

namespace rpt {

class TRPT1106_R02_3 : public AttachmentForm {
public:
    TRPT1106_R02_3();
    void FillLines(const ApplicationRecord& record) override;
};

}  // namespace rpt
