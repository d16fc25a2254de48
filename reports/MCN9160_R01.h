// The application form proper: the applicant, the first factory, the product and the kind,
// with the agency's fee table below the cut line. FillApplicationForm copies the record into
// its data places and tick boxes, and into the code line of the code page.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "platform/report/ReportForm.h"

namespace rpt {

class TQuickReport1;

class TMCN9160_REP01 : public report::ReportForm {
public:
    TMCN9160_REP01();
};

// The fill step: sets every data place and tick box of the form and the code page from the
// record, whatever an earlier print left there. Kind must have been worked out (KindCode).
// Field texts go in as they stand, untrimmed.
// *cut, when given, gets the name of each value the form cannot hold whole and cuts.
void FillApplicationForm(const ApplicationRecord& record, TMCN9160_REP01& form,
                         TQuickReport1& codePage,
                         QStringList* cut = nullptr);

// The font size of a product place for the text about to print: 11 points up to 55 Big5
// bytes, 8 points from 56 bytes on.
double productFontSize(const QString& text);

}  // namespace rpt
