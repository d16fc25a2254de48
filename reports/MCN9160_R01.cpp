/*
 * Lays out the application form from constant tables and fills it from a record. The constructor
 * turns the tables into labels, lines and a frame on one band; the fill step then finds the named
 * labels and replaces their texts. Names are the only link between the two, so a name used in the
 * fill step, the kind tables or the product list must also stand in a label table. The same form
 * is filled again for later prints, which is why each fill also writes the empty cases.
 */
#include "reports/MCN9160_R01.h"

#include "app/core/RecordTables.h"
#include "platform/text/Cp950.h"
#include "reports/FormTable.h"
#include "reports/MCN9160_R01_2.h"

namespace rpt {
namespace {

// Fixed captions carry no name, so the fill step cannot reach them. Their places are tied to the
// other tables: the company value starts at 55.6 with 119.8 of room and so ends at 175.4, where
// its line in kLines ends. Moving a caption usually means moving its line and data place too. The
// long gaps inside the brackets of the two application kinds leave room for QRLabel127 and
// QRLabel128. Initializers must follow the field order of LabelRow.
constexpr LabelRow kTexts[] = {
    {.text = u"商品型式認可申請書", .x = 60.9, .y = 2.1, .face = K, .points = 20},
    {.text = u"申請日期:", .x = 147.9, .y = 4.5, .face = P, .points = 8},
    {.text = u"Date of Application", .x = 147.9, .y = 7.7, .face = P, .points = 8},
    {.text = u"Application Form for the Type Approval of Product",
     .x = 50.0,
     .y = 10.6,
     .face = T,
     .points = 11,
     .flags = kBold},
    {.text = u"受理編號:", .x = 147.9, .y = 12.7, .face = P, .points = 8},
    {.text = u"Application No.", .x = 147.9, .y = 15.9, .face = P, .points = 8},
    {.text = u"一、申請人", .x = 9.8, .y = 16.7, .face = K, .points = 12},
    {.text = u"Applicant", .x = 17.5, .y = 21.2, .face = A, .points = 8},
    {.text = u"公司或營業所名稱：", .x = 17.5, .y = 25.1, .face = K, .points = 11},
    {.text = u"Company/Business", .x = 19.6, .y = 29.1, .face = A, .points = 8},
    {.text = u"地址：", .x = 17.5, .y = 32.8, .face = K, .points = 11},
    {.text = u"Address", .x = 19.6, .y = 37.3, .face = A, .points = 8},
    {.text = u"負責人：", .x = 17.5, .y = 41.0, .face = K, .points = 11},
    {.text = u"(簽章)", .x = 85.2, .y = 41.0, .face = K, .points = 11},
    {.text = u"統一編號：", .x = 104.2, .y = 41.0, .face = K, .points = 11},
    {.text = u"Person in charge", .x = 19.6, .y = 45.5, .face = A, .points = 8},
    {.text = u"(Signature)", .x = 85.2, .y = 45.5, .face = A, .points = 8},
    {.text = u"Uniform No.", .x = 106.4, .y = 45.5, .face = A, .points = 8},
    {.text = u"聯絡人：", .x = 17.5, .y = 49.5, .face = K, .points = 11},
    {.text = u"電話號碼：", .x = 61.9, .y = 49.5, .face = K, .points = 11},
    {.text = u"傳真號碼：", .x = 121.2, .y = 49.5, .face = K, .points = 11},
    {.text = u"Contact person", .x = 19.6, .y = 54.0, .face = A, .points = 8},
    {.text = u"Telephone No.", .x = 64.0, .y = 54.0, .face = A, .points = 8},
    {.text = u"Fax No.", .x = 123.3, .y = 54.0, .face = A, .points = 8},
    {.text = u"電子郵件：", .x = 17.2, .y = 57.9, .face = K, .points = 11},
    {.text = u"E-mail address", .x = 19.3, .y = 62.4, .face = A, .points = 8},
    {.text = u"二、生產廠場", .x = 9.8, .y = 69.3, .face = K, .points = 12},
    {.text = u"Factory", .x = 17.5, .y = 73.8, .face = A, .points = 8},
    {.text = u"廠場名稱：", .x = 17.7, .y = 77.8, .face = K, .points = 11},
    {.text = u"Factory name", .x = 17.7, .y = 81.8, .face = A, .points = 8},
    {.text = u"廠    址：", .x = 17.7, .y = 87.6, .face = K, .points = 11},
    {.text = u"Factory address", .x = 17.7, .y = 92.1, .face = A, .points = 8},
    {.text = u"三、產品名稱", .x = 9.8, .y = 99.7, .face = K, .points = 12},
    {.text = u"(一)商品分類號列：", .x = 17.5, .y = 104.2, .face = K, .points = 11},
    {.text = u"C.C.C. Code", .x = 25.1, .y = 108.0, .face = A, .points = 8},
    {.text = u"(二)中文名稱：", .x = 17.5, .y = 112.7, .face = K, .points = 11},
    {.text = u"Chinese Name", .x = 25.1, .y = 116.4, .face = A, .points = 8},
    {.text = u"(三)英文名稱：", .x = 17.5, .y = 123.3, .face = K, .points = 11},
    {.text = u"English Name", .x = 25.1, .y = 127.0, .face = A, .points = 8},
    {.text = u"(四)型    式：", .x = 17.5, .y = 131.0, .face = K, .points = 11},
    {.text = u"Type", .x = 25.1, .y = 134.7, .face = A, .points = 8},
    {.text = u"(五)系　　列：", .x = 17.5, .y = 142.3, .face = K, .points = 11},
    {.text = u"Series Type", .x = 25.1, .y = 146.1, .face = A, .points = 8},
    {.text = u"(六)試驗室編號：", .x = 17.5, .y = 150.8, .face = K, .points = 11},
    {.text = u"Designated Laboratory No", .x = 25.1, .y = 154.8, .face = A, .points = 8},
    {.text = u"(七)試驗報告編號：", .x = 17.5, .y = 158.5, .face = K, .points = 11},
    {.text = u"Test Report No.", .x = 25.1, .y = 162.2, .face = A, .points = 8},
    {.text = u"四、申請類別", .x = 9.8, .y = 170.7, .face = K, .points = 12},
    {.text = u" (一)新申請案：(原申請人代碼：                        )",
     .x = 16.1,
     .y = 176.2,
     .face = K,
     .points = 12},
    {.text = u"New application      (Applicant Code)",
     .x = 27.0,
     .y = 180.4,
     .face = A,
     .points = 8},
    {.text = u" (二)變更申請案：(原證書號碼：                        )",
     .x = 16.1,
     .y = 184.2,
     .face = K,
     .points = 12},
    {.text = u"Application for change  (Original Certificate No.)",
     .x = 27.0,
     .y = 188.9,
     .face = A,
     .points = 8},
    {.text = u"1.增列系列", .x = 30.7, .y = 193.1, .face = K, .points = 11},
    {.text = u"2.延展申請案", .x = 106.9, .y = 192.9, .face = K, .points = 11},
    {.text = u"(Increase series type)", .x = 35.5, .y = 196.8, .face = A, .points = 8},
    {.text = u"(Application for extend the expiration)",
     .x = 111.7,
     .y = 196.6,
     .face = A,
     .points = 8},
    {.text = u"3.補換發證書", .x = 30.7, .y = 200.0, .face = K, .points = 11},
    {.text = u"(Certificate for change)", .x = 35.5, .y = 203.7, .face = A, .points = 8},
    {.text = u"4.其他", .x = 30.7, .y = 207.2, .face = K, .points = 11},
    {.text = u"Other", .x = 35.5, .y = 211.7, .face = A, .points = 8},
    {.text = u"以下各欄位由受理單位填寫", .x = 137.1, .y = 225.2, .face = P, .points = 10},
    {.text = u"The following table will be filled by the authority",
     .x = 125.9,
     .y = 228.6,
     .face = T,
     .points = 8},
    {.text = u"五、應繳費用", .x = 9.8, .y = 235.5, .face = K, .points = 12},
    {.text = u"收費類別", .x = 13.5, .y = 241.0, .face = K, .points = 11},
    {.text = u"每一型式審查費", .x = 37.8, .y = 241.3, .face = K, .points = 11},
    {.text = u"系列型式", .x = 80.7, .y = 241.3, .face = K, .points = 11},
    {.text = u"證書延展", .x = 118.8, .y = 241.3, .face = K, .points = 11},
    {.text = u"證照費", .x = 158.0, .y = 241.3, .face = K, .points = 11},
    {.text = u"金  額", .x = 15.6, .y = 247.4, .face = K, .points = 11},
    {.text = u"3,500", .x = 50.0, .y = 247.7, .face = K, .points = 11},
    {.text = u"2,000", .x = 86.8, .y = 247.7, .face = K, .points = 11},
    {.text = u"2,000", .x = 123.6, .y = 247.7, .face = K, .points = 11},
    {.text = u"500", .x = 162.2, .y = 247.7, .face = K, .points = 11},
    {.text = u"收款單號碼", .x = 11.1, .y = 253.5, .face = K, .points = 11},
    {.text = u"收 費 章", .x = 13.5, .y = 260.4, .face = K, .points = 11},
    {.text = u"經辦人:", .x = 36.0, .y = 269.3, .face = K, .points = 11},
    {.text = u"科(課)長:", .x = 112.2, .y = 269.6, .face = K, .points = 11},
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
// The two points are opposite corners, not a corner and a size: the frame is 173.6 mm wide and
// 28.6 mm high. The rules inside it are the last rows of kLines, so both must move together.
const QRectF kFeeTable(QPointF(9.0, 240.2), QPointF(182.6, 268.8));

// The size is fixed because a label otherwise sizes to its text, and the box must look the same
// whether it holds the space or the mark.
constexpr unsigned kTick = kFixed | kFrame | kCentre;
// Each box stands just left of its caption in kTexts: QRLabel103 runs from 24.9 to 29.9, and its
// caption starts at 30.7. A box holds a full-width space at first, and the fill step swaps in the
// mark.
constexpr LabelRow kTickBoxes[] = {
    {.name = "QRLabel89",
     .text = kTickRest,
     .x = 10.1,
     .y = 175.9,
     .face = K,
     .points = 12,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel102",
     .text = kTickRest,
     .x = 10.1,
     .y = 183.9,
     .face = K,
     .points = 12,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel103",
     .text = kTickRest,
     .x = 24.9,
     .y = 193.1,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel104",
     .text = kTickRest,
     .x = 101.1,
     .y = 193.1,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel105",
     .text = kTickRest,
     .x = 24.9,
     .y = 200.0,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel107",
     .text = kTickRest,
     .x = 24.9,
     .y = 207.2,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    // The fee boxes are the agency's; nothing ticks them.
    {.name = "QRLabel27",
     .text = kTickRest,
     .x = 43.7,
     .y = 247.4,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel28",
     .text = kTickRest,
     .x = 80.4,
     .y = 247.4,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel29",
     .text = kTickRest,
     .x = 117.2,
     .y = 247.4,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
    {.name = "QRLabel30",
     .text = kTickRest,
     .x = 155.8,
     .y = 247.4,
     .face = K,
     .points = 11,
     .flags = kTick,
     .w = 5.0,
     .h = 4.5},
};

// Product texts can be long, so they wrap within a fixed width and may grow downward. With kFixed
// set, w and h are the label's size and no longer the room for shrinking.
constexpr unsigned kProduct = kFixed | kWrap | kStretch;
// Centring between the printed brackets needs a fixed width; a label that sized to its text would
// have nothing to be centred in.
constexpr unsigned kBracket = kFixed | kCentre;
// A data place's w is its room: up to the end of its fill line (or the next text of its row),
// so that a long value shrinks or wraps on its line and never runs into its neighbours.
constexpr LabelRow kDataPlaces[] = {
    {.name = "QRLabel108", .text = kBlank, .x = 55.6, .y = 25.1, .face = K, .points = 11, .w = 119.8},
    {.name = "QRLabel109", .text = kBlank, .x = 32.3, .y = 32.8, .face = K, .points = 11, .w = 142.8},
    {.name = "QRLabel110",
     .text = kBlank,
     .x = 36.5,
     .y = 41.0,
     .face = K,
     .points = 11,
     .w = 48.7},
    {.name = "QRLabel111", .text = kBlank, .x = 127.5, .y = 41.0, .face = K, .points = 11, .w = 47.7},
    {.name = "QRLabel112",
     .text = kBlank,
     .x = 36.5,
     .y = 49.5,
     .face = K,
     .points = 11,
     .w = 25.4},
    {.name = "QRLabel113",
     .text = kBlank,
     .x = 85.2,
     .y = 49.5,
     .face = K,
     .points = 11,
     .w = 36.0},
    {.name = "QRLabel114", .text = kBlank, .x = 144.5, .y = 49.5, .face = K, .points = 11, .w = 30.4},
    {.name = "QRLabel115", .text = kBlank, .x = 40.5, .y = 57.9, .face = K, .points = 11, .w = 134.1},
    {.name = "QRLabel116", .text = kBlank, .x = 41.0, .y = 77.8, .face = K, .points = 11, .w = 133.6},
    {.name = "QRLabel117", .text = kBlank, .x = 41.0, .y = 86.0, .face = K, .points = 11, .w = 133.6},
    {.name = "QRLabel132", .text = kBlank, .x = 41.0, .y = 90.5, .face = K, .points = 11, .w = 133.6},
    {.name = "QRLabel120",
     .text = kBlank,
     .x = 55.6,
     .y = 104.2,
     .face = K,
     .points = 11,
     .w = 40.2},
    {.name = "QRLabel130",
     .text = kBlank,
     .x = 95.8,
     .y = 104.2,
     .face = K,
     .points = 11,
     .w = 40.2},
    {.name = "QRLabel131", .text = kBlank, .x = 136.0, .y = 104.2, .face = K, .points = 11, .w = 38.6},
    {.name = "QRLabel121",
     .text = kBlank,
     .x = 47.1,
     .y = 110.1,
     .face = K,
     .points = 11,
     .flags = kProduct,
     .w = 126.7,
     .h = 9.0},
    {.name = "QRLabel122",
     .text = kBlank,
     .x = 47.1,
     .y = 120.4,
     .face = K,
     .points = 11,
     .flags = kProduct,
     .w = 126.7,
     .h = 9.0},
    {.name = "QRLabel123",
     .text = kBlank,
     .x = 47.1,
     .y = 130.2,
     .face = K,
     .points = 11,
     .flags = kProduct,
     .w = 126.7,
     .h = 8.7},
    {.name = "QRLabel124",
     .text = kBlank,
     .x = 47.4,
     .y = 139.7,
     .face = K,
     .points = 11,
     .flags = kProduct,
     .w = 126.7,
     .h = 9.0},
    {.name = "QRLabel125",
     .text = kBlank,
     .x = 52.1,
     .y = 150.8,
     .face = K,
     .points = 11,
     .w = 78.4},
    {.name = "QRLabel126",
     .text = kBlank,
     .x = 55.6,
     .y = 158.5,
     .face = K,
     .points = 11,
     .w = 74.8},
    {.name = "QRLabel127",
     .text = kBlank,
     .x = 79.6,
     .y = 176.2,
     .face = K,
     .points = 12,
     .flags = kBracket,
     .w = 49.7,
     .h = 4.5},
    {.name = "QRLabel128",
     .text = kBlank,
     .x = 79.6,
     .y = 183.6,
     .face = K,
     .points = 12,
     .flags = kBracket,
     .w = 49.7,
     .h = 4.5},
    {.name = "QRLabel129", .text = u"QRLabel129", .x = 45.5, .y = 207.2, .face = K, .points = 11, .w = 84.1},
};

// The Chinese name, English name, type and series places, whose font size follows the length of
// their text. All four are rows of kDataPlaces with the kProduct flags.
constexpr const char* kProductPlaces[] = {"QRLabel121", "QRLabel122", "QRLabel123", "QRLabel124"};

// The box ticked for each kind code 1 to 7, and the kind named after "4.其他".
struct KindMark {
    // Name of a row in kTickBoxes; it must also be in kKindBoxes, or the tick would stay on for
    // the next print.
    const char* box;
    // True when the kind has no caption of its own on the form, so its name has to be written
    // beside the box in QRLabel129.
    bool named;
};
// Indexed by kind code minus 1, so the order of rows matters and kKindCount must not exceed their
// number. The code is not the item number printed on the form: kind 3 ticks item 2 (QRLabel104)
// and kind 7 ticks item 3 (QRLabel105), while kinds 4, 5 and 6 share item 4.
constexpr KindMark kKindMarks[] = {
    {"QRLabel89", false}, {"QRLabel103", false}, {"QRLabel104", false}, {"QRLabel107", true},
    {"QRLabel107", true}, {"QRLabel107", true},  {"QRLabel105", false},
};
// Everything the kind can change, put back to rest before each tick. QRLabel129 is no box but the
// place for the kind's name; it is listed so that a name from an earlier print goes away, and so
// that its initial text from the table is not printed.
constexpr const char* kKindBoxes[] = {"QRLabel89",  "QRLabel102", "QRLabel103", "QRLabel104",
                                      "QRLabel105", "QRLabel107", "QRLabel129"};

QString qs(const char* n) {
    return QString::fromLatin1(n);
}
// Record values are CP950 bytes while labels hold QString, so values from the record pass through
// here before they are set.
QString decoded(const QByteArray& v) {
    return cp950::decode(v);
}
// Only a value of no bytes becomes 空白; one made of spaces is printed as it stands. Used for the
// fax, e-mail and certificate number, while the other applicant fields leave their place empty.
QString orBlank(const QByteArray& v) {
    return v.isEmpty() ? QString::fromUtf16(kBlank) : decoded(v);
}

}  // namespace

// Picks the point size by CP950 length, in which a Chinese character counts two bytes: 27 of them
// make 54 bytes and print at 11 points, 28 make 56 and print at 8. A text of exactly 55 bytes
// still gets 11.
double productFontSize(const QString& text) {
    return cp950::byteLength(text) <= 55 ? 11 : 8;
}

// Labels have to be added before the loop at the end, which looks four of them up by name to
// attach their font rule.
TMCN9160_REP01::TMCN9160_REP01() : ReportForm(QStringLiteral("TMCN9160_REP01")) {
    // One band carries the whole page, so the y values of all tables count from the same top edge.
    // The lowest caption starts at 269.6 mm, inside the 276.5 mm height.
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
            // Worked out from the text the label holds at print time, not when it is filled. The
            // size is assigned for short and long texts alike, so a label that shrank for one
            // record returns to 11 points for the next.
            l.font.pointSize = productFontSize(l.text);
        };
}

// Writes every data place of the form, so nothing of an earlier record remains, and puts the
// classification code on the code page as well. The record is const here: its kind must have been
// worked out before the call. `cut` may be null; otherwise names are appended to it and the caller
// empties it between prints.
void FillApplicationForm(const ApplicationRecord& record, TMCN9160_REP01& form,
                         TQuickReport1& codePage, QStringList* cut) {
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

    // One factory is printed on the form, several are referred to the attachment, and none leaves
    // the three places empty. For several, 如附表 goes to the name and to the lower address place,
    // the one just above the fill line, and the upper address place is emptied.
    const EntryList& factories = record.entries(ListId::Factories);
    if (factories.size() == 1) {
        const QByteArray address = factories[0][FactoryAddress];
        // Two lines of 68 bytes; the cut keeps a Big5 character whole, so the first line may
        // hold 67 bytes and the whole address is still cut at 136.
        const QByteArray first = cp950::cut(address, 68);
        // Starts where the first line really ended, so no byte is lost or printed twice. With one
        // ASCII letter followed by 75 Chinese characters (151 bytes), the first line takes 67
        // bytes, the second may take 69 and holds 68, and 135 are printed. An address of up to 68
        // bytes that fits the first line leaves this one empty.
        const QByteArray second = cp950::cut(address.mid(first.size()), 136 - first.size());
        // The address was cut exactly when the two lines together are shorter than it. The notice
        // gives the bytes really printed, 135 in the example above, and not the limit of 136.
        if (cut && first.size() + second.size() < address.size())
            *cut << QStringLiteral("廠址 (只印前 %1 位元組)").arg(first.size() + second.size());
        set("QRLabel116", decoded(factories[0][FactoryName]));
        set("QRLabel117", decoded(first));
        set("QRLabel132", decoded(second));
    } else if (factories.size() > 1) {
        set("QRLabel116", attached);
        set("QRLabel117", QString());
        set("QRLabel132", attached);
    } else {
        // Set to empty rather than skipped, since the labels start as 空白 and may hold the factory
        // of an earlier print.
        for (const char* l : {"QRLabel116", "QRLabel117", "QRLabel132"}) set(l, QString());
    }

    const EntryList& codes = record.entries(ListId::ClassificationCodes);
    // The test for an empty list comes before codes[0], which would be out of range without an
    // entry.
    const QString code = codes.size() > 3  ? attached
                         : codes.isEmpty() ? QString()
                                           : decoded(codes[0][0]);
    // Both forms have code labels of the same names, so one loop keeps them alike. The casts give
    // the list a single pointer type, which two different form classes would not.
    for (report::ReportForm* f :
         {static_cast<report::ReportForm*>(&form), static_cast<report::ReportForm*>(&codePage)}) {
        f->label(QStringLiteral("QRLabel120")).text = code;
        f->label(QStringLiteral("QRLabel130")).text.clear();
        f->label(QStringLiteral("QRLabel131")).text.clear();
    }

    set("QRLabel121", decoded(field(Field::CName)));
    set("QRLabel122", decoded(field(Field::EName)));
    set("QRLabel123", decoded(field(Field::Type)));

    // Unlike the factory places, an empty list prints 空白 here. The first entry is read only when
    // it is the sole one.
    const EntryList& series = record.entries(ListId::SeriesModels);
    set("QRLabel124", series.isEmpty()     ? blank
                      : series.size() == 1 ? decoded(series[0][0])
                                           : attached);

    // The laboratory number and report number come from the same entry, so both places change
    // together: the values of a sole report, 空白 for none, 如附表 for several.
    const EntryList& reports = record.entries(ListId::TestReports);
    if (reports.size() == 1) {
        set("QRLabel125", decoded(reports[0][ReportLabNo]));
        set("QRLabel126", decoded(reports[0][ReportNo]));
    } else {
        set("QRLabel125", reports.isEmpty() ? blank : attached);
        set("QRLabel126", reports.isEmpty() ? blank : attached);
    }

    // Has to run before the tick below. Without it a form printed for kind 2 and then for kind 7
    // would show both QRLabel103 and QRLabel105 ticked.
    for (const char* box : kKindBoxes) set(box, QString::fromUtf16(kTickRest));
    // toInt() gives 0 for an empty or non-numeric kind, which the range check then turns away,
    // leaving all boxes unticked.
    const int kind = record.kind().toInt();
    if (kind >= 1 && kind <= kKindCount) {
        // Codes start at 1 and the table at 0: kind 5 reads row 4, ticks QRLabel107 and has its
        // caption written beside it.
        const KindMark& mark = kKindMarks[kind - 1];
        set(mark.box, QString::fromUtf16(kTickMark));
        // For the other kinds QRLabel129 keeps the full-width space from the reset above.
        if (mark.named) set("QRLabel129", kindCaption(kind));
    }

    // The T prefix is added only to a number that exists, so an empty one prints 空白 and not a lone
    // T.
    const QByteArray applyNo = field(Field::ApplyNo);
    set("QRLabel127", applyNo.isEmpty() ? blank : QStringLiteral("T") + decoded(applyNo));
    set("QRLabel128", orBlank(field(Field::CertNo)));
}

}  // namespace rpt
