#include "reports/MCN9160_R01.h"

#include "app/core/RecordTables.h"
#include "platform/text/Cp950.h"
#include "reports/FormTable.h"
#include "reports/MCN9160_R01_2.h"

namespace rpt {
namespace {

constexpr LabelRow kTexts[] = {
    {nullptr, u"商品型式認可申請書", 60.9, 2.1, K, 20, 0},
    {nullptr, u"申請日期:", 147.9, 4.5, P, 8, 0},
    {nullptr, u"Date of Application", 147.9, 7.7, P, 8, 0},
    {nullptr, u"Application Form for the Type Approval of Product", 50.0, 10.6, T, 11, kBold},
    {nullptr, u"受理編號:", 147.9, 12.7, P, 8, 0},
    {nullptr, u"Application No.", 147.9, 15.9, P, 8, 0},
    {nullptr, u"一、申請人", 9.8, 16.7, K, 12, 0},
    {nullptr, u"Applicant", 17.5, 21.2, A, 8, 0},
    {nullptr, u"公司或營業所名稱：", 17.5, 25.1, K, 11, 0},
    {nullptr, u"Company/Business", 19.6, 29.1, A, 8, 0},
    {nullptr, u"地址：", 17.5, 32.8, K, 11, 0},
    {nullptr, u"Address", 19.6, 37.3, A, 8, 0},
    {nullptr, u"負責人：", 17.5, 41.0, K, 11, 0},
    {nullptr, u"(簽章)", 85.2, 41.0, K, 11, 0},
    {nullptr, u"統一編號：", 104.2, 41.0, K, 11, 0},
    {nullptr, u"Person in charge", 19.6, 45.5, A, 8, 0},
    {nullptr, u"(Signature)", 85.2, 45.5, A, 8, 0},
    {nullptr, u"Uniform No.", 106.4, 45.5, A, 8, 0},
    {nullptr, u"聯絡人：", 17.5, 49.5, K, 11, 0},
    {nullptr, u"電話號碼：", 61.9, 49.5, K, 11, 0},
    {nullptr, u"傳真號碼：", 121.2, 49.5, K, 11, 0},
    {nullptr, u"Contact person", 19.6, 54.0, A, 8, 0},
    {nullptr, u"Telephone No.", 64.0, 54.0, A, 8, 0},
    {nullptr, u"Fax No.", 123.3, 54.0, A, 8, 0},
    {nullptr, u"電子郵件：", 17.2, 57.9, K, 11, 0},
    {nullptr, u"E-mail address", 19.3, 62.4, A, 8, 0},
    {nullptr, u"二、生產廠場", 9.8, 69.3, K, 12, 0},
    {nullptr, u"Factory", 17.5, 73.8, A, 8, 0},
    {nullptr, u"廠場名稱：", 17.7, 77.8, K, 11, 0},
    {nullptr, u"Factory name", 17.7, 81.8, A, 8, 0},
    {nullptr, u"廠    址：", 17.7, 87.6, K, 11, 0},
    {nullptr, u"Factory address", 17.7, 92.1, A, 8, 0},
    {nullptr, u"三、產品名稱", 9.8, 99.7, K, 12, 0},
    {nullptr, u"(一)商品分類號列：", 17.5, 104.2, K, 11, 0},
    {nullptr, u"C.C.C. Code", 25.1, 108.0, A, 8, 0},
    {nullptr, u"(二)中文名稱：", 17.5, 112.7, K, 11, 0},
    {nullptr, u"Chinese Name", 25.1, 116.4, A, 8, 0},
    {nullptr, u"(三)英文名稱：", 17.5, 123.3, K, 11, 0},
    {nullptr, u"English Name", 25.1, 127.0, A, 8, 0},
    {nullptr, u"(四)型    式：", 17.5, 131.0, K, 11, 0},
    {nullptr, u"Type", 25.1, 134.7, A, 8, 0},
    {nullptr, u"(五)系　　列：", 17.5, 142.3, K, 11, 0},
    {nullptr, u"Series Type", 25.1, 146.1, A, 8, 0},
    {nullptr, u"(六)試驗室編號：", 17.5, 150.8, K, 11, 0},
    {nullptr, u"Designated Laboratory No", 25.1, 154.8, A, 8, 0},
    {nullptr, u"(七)試驗報告編號：", 17.5, 158.5, K, 11, 0},
    {nullptr, u"Test Report No.", 25.1, 162.2, A, 8, 0},
    {nullptr, u"四、申請類別", 9.8, 170.7, K, 12, 0},
    {nullptr, u" (一)新申請案：(原申請人代碼：                        )", 16.1, 176.2, K, 12, 0},
    {nullptr, u"New application      (Applicant Code)", 27.0, 180.4, A, 8, 0},
    {nullptr, u" (二)變更申請案：(原證書號碼：                        )", 16.1, 184.2, K, 12, 0},
    {nullptr, u"Application for change  (Original Certificate No.)", 27.0, 188.9, A, 8, 0},
    {nullptr, u"1.增列系列", 30.7, 193.1, K, 11, 0},
    {nullptr, u"2.延展申請案", 106.9, 192.9, K, 11, 0},
    {nullptr, u"(Increase series type)", 35.5, 196.8, A, 8, 0},
    {nullptr, u"(Application for extend the expiration)", 111.7, 196.6, A, 8, 0},
    {nullptr, u"3.補換發證書", 30.7, 200.0, K, 11, 0},
    {nullptr, u"(Certificate for change)", 35.5, 203.7, A, 8, 0},
    {nullptr, u"4.其他", 30.7, 207.2, K, 11, 0},
    {nullptr, u"Other", 35.5, 211.7, A, 8, 0},
    {nullptr, u"以下各欄位由受理單位填寫", 137.1, 225.2, P, 10, 0},
    {nullptr, u"The following table will be filled by the authority", 125.9, 228.6, T, 8, 0},
    {nullptr, u"五、應繳費用", 9.8, 235.5, K, 12, 0},
    {nullptr, u"收費類別", 13.5, 241.0, K, 11, 0},
    {nullptr, u"每一型式審查費", 37.8, 241.3, K, 11, 0},
    {nullptr, u"系列型式", 80.7, 241.3, K, 11, 0},
    {nullptr, u"證書延展", 118.8, 241.3, K, 11, 0},
    {nullptr, u"證照費", 158.0, 241.3, K, 11, 0},
    {nullptr, u"金  額", 15.6, 247.4, K, 11, 0},
    {nullptr, u"3,500", 50.0, 247.7, K, 11, 0},
    {nullptr, u"2,000", 86.8, 247.7, K, 11, 0},
    {nullptr, u"2,000", 123.6, 247.7, K, 11, 0},
    {nullptr, u"500", 162.2, 247.7, K, 11, 0},
    {nullptr, u"收款單號碼", 11.1, 253.5, K, 11, 0},
    {nullptr, u"收 費 章", 13.5, 260.4, K, 11, 0},
    {nullptr, u"經辦人:", 36.0, 269.3, K, 11, 0},
    {nullptr, u"科(課)長:", 112.2, 269.6, K, 11, 0},
};

// Thin lines under the data places and the fee table of the agency's part.
constexpr LineRow kLines[] = {
    {55.0, 30.0, 175.4, 30.0},   {31.2, 37.4, 175.1, 37.4},    {34.9, 45.6, 82.8, 45.6},
    {126.5, 45.6, 175.2, 45.6},  {34.9, 54.1, 60.8, 54.1},     {82.8, 54.1, 119.8, 54.1},
    {141.8, 54.4, 174.9, 54.4},  {40.2, 62.6, 174.6, 62.6},    {40.2, 83.2, 174.6, 83.2},
    {40.2, 95.4, 174.6, 95.4},   {55.0, 109.2, 174.6, 109.2},  {46.6, 119.8, 174.9, 119.8},
    {46.6, 129.7, 174.7, 129.7}, {46.6, 139.2, 174.4, 139.2},  {47.1, 149.8, 174.6, 149.8},
    {51.9, 155.5, 130.5, 155.5}, {55.0, 163.1, 130.4, 163.1},  {79.4, 181.4, 129.7, 181.4},
    {79.4, 188.5, 129.7, 188.5}, {44.7, 211.8, 129.6, 211.8},  {34.9, 240.5, 34.9, 268.8},
    {71.4, 240.2, 71.4, 268.8},  {107.9, 240.2, 107.9, 268.8}, {145.7, 240.5, 145.7, 269.1},
    {9.3, 246.4, 182.9, 246.4},  {8.7, 252.5, 183.1, 252.5},   {8.7, 258.8, 183.1, 258.8},
};
const QRectF kFeeTable(QPointF(9.0, 240.2), QPointF(182.6, 268.8));

constexpr unsigned kTick = kFixed | kFrame | kCentre;
constexpr LabelRow kTickBoxes[] = {
    {"QRLabel89", kTickRest, 10.1, 175.9, K, 12, kTick, 5.0, 4.5},
    {"QRLabel102", kTickRest, 10.1, 183.9, K, 12, kTick, 5.0, 4.5},
    {"QRLabel103", kTickRest, 24.9, 193.1, K, 11, kTick, 5.0, 4.5},
    {"QRLabel104", kTickRest, 101.1, 193.1, K, 11, kTick, 5.0, 4.5},
    {"QRLabel105", kTickRest, 24.9, 200.0, K, 11, kTick, 5.0, 4.5},
    {"QRLabel107", kTickRest, 24.9, 207.2, K, 11, kTick, 5.0, 4.5},
    // The fee boxes are the agency's; nothing ticks them.
    {"QRLabel27", kTickRest, 43.7, 247.4, K, 11, kTick, 5.0, 4.5},
    {"QRLabel28", kTickRest, 80.4, 247.4, K, 11, kTick, 5.0, 4.5},
    {"QRLabel29", kTickRest, 117.2, 247.4, K, 11, kTick, 5.0, 4.5},
    {"QRLabel30", kTickRest, 155.8, 247.4, K, 11, kTick, 5.0, 4.5},
};

constexpr unsigned kProduct = kFixed | kWrap | kStretch;
constexpr unsigned kBracket = kFixed | kCentre;
constexpr LabelRow kDataPlaces[] = {
    {"QRLabel108", kBlank, 55.6, 25.1, K, 11, 0},
    {"QRLabel109", kBlank, 32.3, 32.8, K, 11, 0},
    {"QRLabel110", kBlank, 36.5, 41.0, K, 11, 0, 48.7},
    {"QRLabel111", kBlank, 127.5, 41.0, K, 11, 0},
    {"QRLabel112", kBlank, 36.5, 49.5, K, 11, 0, 25.4},
    {"QRLabel113", kBlank, 85.2, 49.5, K, 11, 0, 36.0},
    {"QRLabel114", kBlank, 144.5, 49.5, K, 11, 0},
    {"QRLabel115", kBlank, 40.5, 57.9, K, 11, 0},
    {"QRLabel116", kBlank, 41.0, 77.8, K, 11, 0},
    {"QRLabel117", kBlank, 41.0, 86.0, K, 11, 0},
    {"QRLabel132", kBlank, 41.0, 90.5, K, 11, 0},
    {"QRLabel120", kBlank, 55.6, 104.2, K, 11, 0, 40.2},
    {"QRLabel130", kBlank, 95.8, 104.2, K, 11, 0, 40.2},
    {"QRLabel131", kBlank, 136.0, 104.2, K, 11, 0},
    {"QRLabel121", kBlank, 47.1, 110.1, K, 11, kProduct, 126.7, 9.0},
    {"QRLabel122", kBlank, 47.1, 120.4, K, 11, kProduct, 126.7, 9.0},
    {"QRLabel123", kBlank, 47.1, 130.2, K, 11, kProduct, 126.7, 8.7},
    {"QRLabel124", kBlank, 47.4, 139.7, K, 11, kProduct, 126.7, 9.0},
    {"QRLabel125", kBlank, 52.1, 150.8, K, 11, 0, 78.4},
    {"QRLabel126", kBlank, 55.6, 158.5, K, 11, 0, 74.8},
    {"QRLabel127", kBlank, 79.6, 176.2, K, 12, kBracket, 49.7, 4.5},
    {"QRLabel128", kBlank, 79.6, 183.6, K, 12, kBracket, 49.7, 4.5},
    {"QRLabel129", u"QRLabel129", 45.5, 207.2, K, 11, 0},
};

constexpr const char* kProductPlaces[] = {"QRLabel121", "QRLabel122", "QRLabel123", "QRLabel124"};

// The box ticked for each kind code 1 to 7, and the kind named after "4.其他".
struct KindMark {
    const char* box;
    bool named;
};
constexpr KindMark kKindMarks[] = {
    {"QRLabel89", false}, {"QRLabel103", false}, {"QRLabel104", false}, {"QRLabel107", true},
    {"QRLabel107", true}, {"QRLabel107", true},  {"QRLabel105", false},
};
constexpr const char* kKindBoxes[] = {"QRLabel89",  "QRLabel102", "QRLabel103", "QRLabel104",
                                      "QRLabel105", "QRLabel107", "QRLabel129"};

QString qs(const char* n) {
    return QString::fromLatin1(n);
}
QString decoded(const QByteArray& v) {
    return cp950::decode(v);
}
QString orBlank(const QByteArray& v) {
    return v.isEmpty() ? QString::fromUtf16(kBlank) : decoded(v);
}

}  // namespace

double productFontSize(const QString& text) {
    return cp950::byteLength(text) <= 55 ? 11 : 8;
}

TMCN9160_REP01::TMCN9160_REP01() : ReportForm(QStringLiteral("TMCN9160_REP01")) {
    report::ReportBand& band = addBand(report::BandKind::Title, 276.5);
    addLabels(band, kTexts);
    // The cut line between the applicant's part and the agency's part.
    addLabel(band, {nullptr, u"", 1.9, 217.0, A, 10, 0}).text = QString(176, u'-');
    addLabels(band, kTickBoxes);
    addLabels(band, kDataPlaces);
    addLines(band, kLines);
    band.rects.append(kFeeTable);
    for (const char* n : kProductPlaces)
        label(qs(n)).beforePrint = [](report::ReportLabel& l) {
            l.font.pointSize = productFontSize(l.text);
        };
}

void FillApplicationForm(const ApplicationRecord& record, TMCN9160_REP01& form,
                         TQuickReport1& codePage) {
    auto set = [&](const char* label, const QString& text) { form.label(qs(label)).text = text; };
    auto field = [&](Field f) { return record.value(f); };
    const QString blank = QString::fromUtf16(kBlank);
    const QString attached = QString::fromUtf16(kSeeAttached);

    set("QRLabel108", decoded(field(Field::Company)));
    set("QRLabel109", decoded(field(Field::Address)));
    set("QRLabel110", decoded(field(Field::Name)));
    set("QRLabel111", decoded(field(Field::Regno)));
    set("QRLabel112", decoded(field(Field::Officer)));
    set("QRLabel113", decoded(field(Field::Tel)));
    set("QRLabel114", orBlank(field(Field::Fax)));
    set("QRLabel115", orBlank(field(Field::Email)));

    const EntryList& factories = record.entries(ListId::Factories);
    if (factories.size() == 1) {
        const QByteArray address = factories[0][FactoryAddress];
        // Two lines of 68 bytes; the cut keeps a Big5 character whole, so the first line may
        // hold 67 bytes and the whole address is still cut at 136.
        const QByteArray first = cp950::cut(address, 68);
        const QByteArray second = cp950::cut(address.mid(first.size()), 136 - first.size());
        set("QRLabel116", decoded(factories[0][FactoryName]));
        set("QRLabel117", decoded(first));
        set("QRLabel132", decoded(second));
    } else if (factories.size() > 1) {
        set("QRLabel116", attached);
        set("QRLabel117", QString());
        set("QRLabel132", attached);
    } else {
        for (const char* l : {"QRLabel116", "QRLabel117", "QRLabel132"}) set(l, QString());
    }

    const EntryList& codes = record.entries(ListId::ClassificationCodes);
    const QString code = codes.size() > 3  ? attached
                         : codes.isEmpty() ? QString()
                                           : decoded(codes[0][0]);
    for (report::ReportForm* f :
         {static_cast<report::ReportForm*>(&form), static_cast<report::ReportForm*>(&codePage)}) {
        f->label(QStringLiteral("QRLabel120")).text = code;
        f->label(QStringLiteral("QRLabel130")).text.clear();
        f->label(QStringLiteral("QRLabel131")).text.clear();
    }

    set("QRLabel121", decoded(field(Field::CName)));
    set("QRLabel122", decoded(field(Field::EName)));
    set("QRLabel123", decoded(field(Field::Type)));

    const EntryList& series = record.entries(ListId::SeriesModels);
    set("QRLabel124", series.isEmpty()     ? blank
                      : series.size() == 1 ? decoded(series[0][0])
                                           : attached);

    const EntryList& reports = record.entries(ListId::TestReports);
    if (reports.size() == 1) {
        set("QRLabel125", decoded(reports[0][ReportLabNo]));
        set("QRLabel126", decoded(reports[0][ReportNo]));
    } else {
        set("QRLabel125", reports.isEmpty() ? blank : attached);
        set("QRLabel126", reports.isEmpty() ? blank : attached);
    }

    for (const char* box : kKindBoxes) set(box, QString::fromUtf16(kTickRest));
    const int kind = record.kind().toInt();
    if (kind >= 1 && kind <= kKindCount) {
        const KindMark& mark = kKindMarks[kind - 1];
        set(mark.box, QString::fromUtf16(kTickMark));
        if (mark.named) set("QRLabel129", kindCaption(kind));
    }

    const QByteArray applyNo = field(Field::ApplyNo);
    set("QRLabel127", applyNo.isEmpty() ? blank : QStringLiteral("T") + decoded(applyNo));
    set("QRLabel128", orBlank(field(Field::CertNo)));
}

}  // namespace rpt
