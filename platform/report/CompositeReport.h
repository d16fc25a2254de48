// Chains report forms into one document. build() empties the list of forms, lets the
// add-reports handler fill it, then renders the listed forms one after another.
#pragma once

#include "platform/report/ReportForm.h"

#include <functional>
#include <vector>

namespace report {

struct PrintSettings {
    int copies = 1;
    bool duplex = false;
    int firstPage = 0;  // 0 and 0: all pages
    int lastPage = 0;
    bool portrait = true;
};

class CompositeReport {
public:
    std::function<void(CompositeReport&)> onAddReports;
    PrintSettings settings;

    void add(ReportForm* form) { reports_.push_back(form); }
    const std::vector<ReportForm*>& reports() const { return reports_; }
    Document build();

private:
    std::vector<ReportForm*> reports_;
};

}  // namespace report
