// The check of the whole record before Save and Print. It stops at the first gap and returns it
// as data; the window presents it (message box, page, focus) and the command-line tool prints it.
#pragma once

#include "app/core/ApplicationRecord.h"

#include <QString>

#include <optional>

namespace rpt {

// The four entry pages, in their order on the main window.
enum class Page { Kind, Applicant, Factories, Product };
// The tabs of the product page's inner page control.
enum class ProductTab { None = -1, Codes, SeriesModels, TestReports, Certificates };

// How a message is shown: information (InfoMsg, no sound) or error (ErrorMsg, beep first).
enum class MessageKind { Information, Error };

struct Gap {
    QString message;
    MessageKind kind = MessageKind::Information;
    Page page = Page::Kind;
    ProductTab tab = ProductTab::None;
    const char* focusControl = nullptr;  // control name to focus, nullptr: the focus stays
    bool pageBeforeMessage = false;      // the kind gap shows its page first
};

// Runs the checks in order; computes Kind on the way (its only change to the record).
std::optional<Gap> CheckComplete(ApplicationRecord& record);

}  // namespace rpt
