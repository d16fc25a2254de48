// The printed forms are tables of labels and lines; one routine turns a table into the labels of
// a band, so every text, place and font stands once, in the table of its form.
#pragma once

#include "platform/report/ReportForm.h"

#include <span>

namespace rpt {

// The four faces of the forms: 標楷體, 新細明體, Arial, Times New Roman.
enum FontFace : char { K, P, A, T };

enum LabelFlag : unsigned {
    kCentre = 1,  // text centred in the label
    kBold = 2,
    kFixed = 4,     // fixed width and height (w, h) instead of sizing to the text
    kWrap = 8,      // wraps within the fixed width
    kStretch = 16,  // grows downward for more lines
    kFrame = 32,    // thin frame on all four sides
};

struct LabelRow {
    const char* name = nullptr;  // nullptr for fixed texts nothing refers to
    const char16_t* text;
    double x, y;  // mm from the band's top-left corner
    FontFace face;
    double points;
    unsigned flags = 0;
    // kFixed: the size. Otherwise w, when given, is the room the text may take to the right
    // before it shrinks and wraps: up to the next text of its row (see ReportForm).
    double w = 0, h = 0;
};

// A thin line from (x1, y1) to (x2, y2), mm within the band.
struct LineRow {
    double x1, y1, x2, y2;
};

QString faceFamily(FontFace face);
report::ReportLabel& addLabel(report::ReportBand& band, const LabelRow& row);
void addLabels(report::ReportBand& band, std::span<const LabelRow> rows);
void addLines(report::ReportBand& band, std::span<const LineRow> rows);

// The texts a tick box can hold: at rest a full-width space, ticked the full-width letter v.
inline constexpr char16_t kTickRest[] = u"\u3000";
inline constexpr char16_t kTickMark[] = u"ｖ";
// The words the fill step puts into data places.
inline constexpr char16_t kBlank[] = u"空白";
inline constexpr char16_t kSeeAttached[] = u"如附表";

}  // namespace rpt
