#include "reports/MCN9160_R01_2.h"

#include "reports/FormTable.h"

namespace rpt {
namespace {

constexpr LabelRow kHeading[] = {
    {nullptr, u"商品型式認可申請書", 60.9, 2.1, K, 20, 0},
    {nullptr, u"Application Form for the Type Approval of Product", 50.0, 10.6, T, 11, kBold},
    {nullptr, u"申請日期:", 147.9, 4.5, P, 8, 0},
    {nullptr, u"Date of Application", 147.9, 7.7, P, 8, 0},
    {nullptr, u"受理編號:", 147.9, 12.7, P, 8, 0},
    {nullptr, u"Application No.", 147.9, 15.9, P, 8, 0},
};

constexpr LabelRow kCodeLine[] = {
    {nullptr, u"商品分類號列：", 17.5, 4.8, K, 11, 0},
    {nullptr, u"C.C.C. Code", 25.1, 8.5, A, 8, 0},
    {"QRLabel120", kBlank, 55.6, 4.8, K, 11, 0},
    {"QRLabel130", kBlank, 95.8, 4.8, K, 11, 0},
    {"QRLabel131", kBlank, 136.0, 4.8, K, 11, 0},
};

}  // namespace

TQuickReport1::TQuickReport1() : ReportForm(QStringLiteral("TQuickReport1")) {
    addLabels(addBand(report::BandKind::PageHeader, 43.1), kHeading);
    addLabels(addBand(report::BandKind::Detail, 19.1), kCodeLine);
}

}  // namespace rpt
