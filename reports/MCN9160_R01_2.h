// The code page: the heading of the application form in a page header, and one detail band
// with the classification-code line (filled by FillApplicationForm).
#pragma once

#include "platform/report/ReportForm.h"

namespace rpt {

class TQuickReport1 : public report::ReportForm {
public:
    TQuickReport1();
};

}  // namespace rpt
