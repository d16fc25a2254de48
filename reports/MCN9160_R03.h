// The first page of every printout: the list of documents to attach to the application. Fixed
// texts only; the squares are characters the applicant ticks by hand.
#pragma once

#include "platform/report/ReportForm.h"

namespace rpt {

class TMCN9160_REP03 : public report::ReportForm {
public:
    TMCN9160_REP03();
};

}  // namespace rpt
