/*
 * Prints a fixed checklist from one constant table placed in a single title band; no record is
 * read and every row's name is null, so a fill step has no named place to address here. The rows
 * give their values by position (name, text, x, y, face, points, flags), so the order within a row
 * matters and a swapped x and y would still compile. Where a Chinese line has an English
 * rendering, that is a separate row three to six units lower, and the two have to be moved
 * together.
 */
#include "reports/MCN9160_R03.h"

#include "reports/FormTable.h"

namespace rpt {
namespace {

// The misspelling "Approcal" and the trailing blanks are the form's own.
constexpr LabelRow kTexts[] = {
    {nullptr, u"申請商品型式認可應檢附文件", 46.3, 1.3, K, 20, kCentre},
    {nullptr, u"List of Attachment to the Application", 63.2, 9.0, T, 12, kBold | kCentre},
    {nullptr, u"for Type Approcal of Product ", 69.6, 13.8, T, 12, kBold | kCentre},
    {nullptr, u"一、基本文件：", 5.6, 20.9, K, 14, 0},
    {nullptr, u"Basic documents", 16.9, 25.7, A, 8, 0},
    {nullptr, u"□1.商品型式認可申請書", 14.0, 29.4, K, 12, 0},
    {nullptr, u"Application Form", 20.4, 33.6, A, 8, 0},
    {nullptr, u"□2.申請人：", 14.0, 37.3, K, 12, 0},
    {nullptr, u"□公司登記證或執照(影本)或", 40.5, 37.3, K, 12, 0},
    {nullptr, u"□營利事業登記證(影本)", 96.6, 37.3, K, 12, 0},
    {nullptr, u"□工廠登記證(影本)", 144.2, 37.3, K, 12, 0},
    {nullptr, u"Applicant", 20.4, 41.5, A, 8, 0},
    {nullptr, u"Certificate of the Company", 45.0, 41.5, A, 8, 0},
    {nullptr, u"Certificate of the Registered Business", 101.1, 41.5, A, 8, 0},
    {nullptr, u"Certificate of the Factory", 152.7, 41.5, A, 8, 0},
    {nullptr, u"二、認可文件", 5.8, 46.3, K, 14, 0},
    {nullptr, u"Approval documents", 16.4, 51.1, A, 8, 0},
    {nullptr, u"□(一) 型式試驗報告：", 14.0, 55.3, K, 12, 0},
    {nullptr, u"Type - test report", 30.7, 59.8, A, 8, 0},
    {nullptr, u"□(二) 指定之技術文件：", 14.0, 64.6, K, 12, 0},
    {nullptr, u"Designated technical documents", 28.3, 68.5, A, 8, 0},
    {nullptr, u"□機械類商品", 15.9, 73.3, K, 14, 0},
    {nullptr, u"□A、產品型錄及4X6吋以上彩色照片(含外觀及內部結構) ", 22.0, 78.8, K, 12, 0},
    {nullptr, u"□B、使用說明書(如必要之安全裝置、安裝、操作與維護等事項知說明) ", 22.0, 84.4, K, 12,
     0},
    {nullptr, u"□C、零組件清單(如零組件名稱、尺寸、規格、使用材料、滅火藥劑、液壓油料)", 22.0, 90.0,
     K, 12, 0},
    {nullptr, u"     及零組件圖 ", 22.0, 95.2, K, 12, 0},
    {nullptr, u"□D、產品組立圖", 22.0, 100.8, K, 12, 0},
    {nullptr, u"□E、分析或計算資料(如吊鉤之危險斷面積、鋼瓶各部之厚度、鋼瓶(含CO2滅火器", 22.0,
     106.4, K, 12, 0},
    {nullptr, u"     無縫鋼瓶)之熱處理)", 22.0, 111.9, K, 12, 0},
    {nullptr, u"□F、其他", 22.0, 117.5, K, 12, 0},
    {nullptr, u"□電機電子類商品(電磁相容性)", 15.9, 127.8, K, 14, 0},
    {nullptr, u"□1、中文使用手冊及規格", 22.0, 133.6, K, 12, 0},
    {nullptr, u"□2、型式認可標識之樣式及位置說明", 22.0, 139.2, K, 12, 0},
    {nullptr, u"□3、電路方塊圖(BLOCK DIAGRAM)", 22.0, 144.7, K, 12, 0},
    {nullptr, u"□4、對策元件及干擾源一覽表", 22.0, 150.3, K, 12, 0},
    {nullptr, u"□5、產品型錄4X6吋以上彩色照片(含外觀及內部結構)", 22.0, 155.8, K, 12, 0},
    {nullptr, u"□電機電子類商品(安全規範)", 15.9, 164.3, K, 14, 0},
    {nullptr, u"□1、中文使用手冊及規格", 22.0, 170.1, K, 12, 0},
    {nullptr, u"□2、型式認可標識之樣式及位置說明", 22.0, 175.7, K, 12, 0},
    {nullptr, u"□3、電路方塊圖(BLOCK DIAGRAM)", 22.0, 181.2, K, 12, 0},
    {nullptr, u"□4、對策元件及干擾源一覽表", 22.0, 186.8, K, 12, 0},
    {nullptr, u"□5、產品型錄4X6吋以上彩色照片(含外觀及內部結構)", 22.0, 192.4, K, 12, 0},
    {nullptr, u"□化工類商品(依商品別另行指定)", 15.9, 202.4, K, 14, 0},
    {nullptr, u"三、其他文件", 5.3, 213.0, K, 14, 0},
    {nullptr, u"Other basic documents", 16.9, 218.5, A, 8, 0},
    {nullptr, u"經Dravonel指定之", 17.2, 223.3, K, 11, 0},
    {nullptr, u"□原登錄證書、", 56.1, 223.0, K, 11, 0},
    {nullptr, u"□樣品或", 85.7, 223.0, K, 11, 0},
    {nullptr, u"□其他相關資料。", 104.8, 223.0, K, 11, 0},
    {nullptr, u"Designated by the QVTA:", 17.2, 227.8, A, 8, 0},
    {nullptr, u"Original Certificate", 60.1, 227.8, A, 8, 0},
    {nullptr, u"Sample or", 89.7, 227.8, A, 8, 0},
    {nullptr, u"other related Information.", 108.7, 227.8, A, 8, 0},
    {nullptr, u"四、備註", 5.3, 243.7, K, 14, 0},
    {nullptr, u"Remarks", 16.7, 249.0, A, 8, 0},
    {nullptr, u"1.應繳證件必須齊備，否則恕難辦理。", 16.9, 253.2, K, 10, 0},
    {nullptr,
     u"All necessary documents shall be presented, otherwise the application will not be accepted.",
     20.4, 256.9, A, 8, 0},
    {nullptr, u"2.無論通過與否，繳驗之文件概不退還。", 16.9, 260.6, K, 10, 0},
    {nullptr, u"Whether the application is approved or not, the document will not be returned.",
     20.4, 263.8, A, 8, 0},
};

}  // namespace

// Long items are broken by hand into two rows at the same x, the second starting with blanks to
// indent it under the first: the parts list starts at y 90.0 and goes on at 95.2. A longer text
// needs a new break of this kind, and the rows below it need new y values, because each row has
// its own absolute place.
TMCN9160_REP03::TMCN9160_REP03() : ReportForm(QStringLiteral("TMCN9160_REP03")) {
    // The band must reach below the lowest row. That row starts at 263.8, which leaves 12.4 of the
    // 276.2 for its 8-point text; rows added at the bottom have to fit in this rest or the height
    // has to grow.
    addLabels(addBand(report::BandKind::Title, 276.2), kTexts);
}

}  // namespace rpt
