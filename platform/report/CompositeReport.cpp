/*
 * Renders several forms into one Document, whose pages follow the order of add().
 */
#include "platform/report/CompositeReport.h"

namespace report {

Document CompositeReport::build() {
    reports_.clear();
    if (onAddReports) onAddReports(*this);
    Document doc;
    for (ReportForm* form : reports_) form->render(doc);
    return doc;
}

}  // namespace report
