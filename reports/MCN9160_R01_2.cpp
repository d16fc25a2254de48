/*
 * Lays out the code page from two constant tables: the bilingual heading goes into a page header
 * band, the classification-code line into a detail band. The constructor hands each new band
 * straight to addLabels with its table, so text, place, typeface and size are changed in the
 * tables alone.
 */
#include "reports/MCN9160_R01_2.h"

#include "reports/FormTable.h"

namespace rpt {
namespace {

constexpr LabelRow kHeading[] = {
    {.text = u"商品型式認可申請書", .x = 60.9, .y = 2.1, .face = K, .points = 20},
    {.text = u"Application Form for the Type Approval of Product",
     .x = 50.0,
     .y = 10.6,
     .face = T,
     .points = 11,
     .flags = kBold},
    {.text = u"申請日期:", .x = 147.9, .y = 4.5, .face = P, .points = 8},
    {.text = u"Date of Application", .x = 147.9, .y = 7.7, .face = P, .points = 8},
    {.text = u"受理編號:", .x = 147.9, .y = 12.7, .face = P, .points = 8},
    {.text = u"Application No.", .x = 147.9, .y = 15.9, .face = P, .points = 8},
};

// Only the three blank places have names to be addressed by. They stand 40.2 apart (55.6, 95.8,
// 136.0), so moving one means moving its neighbours.
constexpr LabelRow kCodeLine[] = {
    {.text = u"商品分類號列：", .x = 17.5, .y = 4.8, .face = K, .points = 11},
    {.text = u"C.C.C. Code", .x = 25.1, .y = 8.5, .face = A, .points = 8},
    {.name = "QRLabel120", .text = kBlank, .x = 55.6, .y = 4.8, .face = K, .points = 11},
    {.name = "QRLabel130", .text = kBlank, .x = 95.8, .y = 4.8, .face = K, .points = 11},
    {.name = "QRLabel131", .text = kBlank, .x = 136.0, .y = 4.8, .face = K, .points = 11},
};

}  // namespace

TQuickReport1::TQuickReport1() : ReportForm(QStringLiteral("TQuickReport1")) {
    addLabels(addBand(report::BandKind::PageHeader, 43.1), kHeading);
    addLabels(addBand(report::BandKind::Detail, 19.1), kCodeLine);
}

}  // namespace rpt
