#include "app/core/RecordTables.h"

#include <array>

namespace rpt {
namespace {

// Field, name, control, label, bytes, upper, required, hint.
constexpr FieldDef kFields[] = {
    {Field::ApplyNo, "ApplyNo", "Edit22", u"申請人代碼：", 5, true, false, nullptr},
    {Field::CertNo, "CertNo", "Edit23", u"原證書號碼：", 14, true, false, nullptr},
    {Field::Regno, "Regno", "Edit4", u"統一編號：", 10, false, true, u"統一編號必須輸入"},
    {Field::Company, "Company", "Edit1", u"公司或營業所名稱：", 120, false, true,
     u"公司或營業所名稱必須輸入"},
    {Field::Address, "Address", "Edit2", u"地    址：", 200, false, true, u"地址必須輸入"},
    {Field::Name, "Name", "Edit3", u"負 責 人：", 60, false, false, nullptr},
    {Field::Officer, "Officer", "Edit5", u"聯 絡 人：", 20, false, true, u"聯絡人必須輸入"},
    {Field::Tel, "Tel", "Edit6", u"電話號碼：", 30, false, true, u"電話號碼必須輸入"},
    {Field::Fax, "Fax", "Edit7", u"傳真號碼：", 30, false, false, nullptr},
    {Field::Email, "Email", "Edit8", u"電子郵件：", 50, false, false, nullptr},
    {Field::CName, "CName", "Edit13", u"中文名稱：", 250, false, true, u"產品中文名稱必須輸入"},
    // Optional despite its hint: no check uses it.
    {Field::EName, "EName", "Edit14", u"英文名稱：", 250, false, false, u"產品英文名稱必須輸入"},
    {Field::Type, "Type", "Edit15", u"主 型 式：", 200, false, true, u"產品型式必須輸入"},
    {Field::ListReason, "List_Reason", "Edit11", u"核備事項：", 300, false, false,
     u"核備事項必須輸入"},
    {Field::Code, "Code", "HMaskEdit1", u"", 12, true, false, nullptr},
    {Field::Code1, "Code1", "HMaskEdit2", u"", 12, true, false, nullptr},
    {Field::Code2, "Code2", "HMaskEdit3", u"", 12, true, false, nullptr},
};
static_assert(std::size(kFields) == kFieldCount);

constexpr EntryFieldDef kFactoryFields[] = {
    {"Regno", "Edit42", u"統一編號：", 8, false, false, nullptr},
    {"Name", "Edit9", u"廠場名稱：", 120, false, true, u"請輸入生產廠場名稱"},
    {"Address", "Edit10", u"廠    址：", 200, false, true, u"請輸入廠址"},
    {"ValueO", nullptr, u"", 0, false, false, nullptr},
    {"ValueR", nullptr, u"", 0, false, false, nullptr},
};
constexpr EntryFieldDef kCodeFields[] = {
    {"Code", "HMaskEdit4", u"", 12, true, true, u"商品分類號列必須輸入"},
};
constexpr EntryFieldDef kSeriesFields[] = {
    {"Model", "Edit16", u"系列型式：", 200, false, true, u"請輸入系列型式"},
};
constexpr EntryFieldDef kReportFields[] = {
    {"LabNo", "Edit17", u"認可試驗室編號：", 16, true, true, u"請輸入認可試驗室編號"},
    {"ReportNo", "Edit18", u"試驗報告編號：", 20, true, true, u"請輸入試驗報告編號"},
};
constexpr EntryFieldDef kCertFields[] = {
    {"CertKind", "Edit19", u"證書類別：", 1, false, true, u"請輸入證書類別"},
    {"CertNumber", "Edit20", u"證書號碼：", 16, true, true, u"請輸入證書號碼"},
    {"RegDate", "Edit21", u"登錄日期：", 7, false, false, nullptr},
};

constexpr const char16_t* kFactoryColumns[] = {u"統一編號", u"廠場名稱", u"廠址"};
constexpr const char16_t* kCodeColumns[] = {u"商品分類號列"};
constexpr const char16_t* kSeriesColumns[] = {u"系列型號"};
constexpr const char16_t* kReportColumns[] = {u"認可試驗室編號", u"試驗報告編號"};
constexpr const char16_t* kCertColumns[] = {u"類別", u"證書號碼", u"登錄日期"};

const ListDef kLists[] = {
    {ListId::Factories, "Factories", u"三、生產廠場", kFactoryFields, kFactoryColumns},
    {ListId::ClassificationCodes, "ClassificationCodes", u"商品分類號列", kCodeFields,
     kCodeColumns},
    {ListId::SeriesModels, "SeriesModels", u"系列型式", kSeriesFields, kSeriesColumns},
    {ListId::TestReports, "TestReports", u"試驗報告", kReportFields, kReportColumns},
    {ListId::Certificates, "Certificates", u"相關證書", kCertFields, kCertColumns},
};

constexpr const char16_t* kKindCaptions[] = {u"新申請",    u"增列系列型式", u"延展申請案",
                                             u"申請核准",  u"轉換",         u"申請系列(持EMC證書)",
                                             u"補換發證書"};
constexpr const char16_t* kCertKinds[] = {u"ISO證書", u"EMC證書", u"安全標誌證書", u"正字標記證書",
                                          u"型式認可證書"};

}  // namespace

const FieldDef& fieldDef(Field f) {
    return kFields[static_cast<int>(f)];
}
std::span<const FieldDef> fieldDefs() {
    return kFields;
}
const ListDef& listDef(ListId l) {
    return kLists[static_cast<int>(l)];
}
std::span<const ListDef> listDefs() {
    return kLists;
}

QString kindCaption(int code) {
    if (code < 1 || code > kKindCount) return {};
    return QString::fromUtf16(kKindCaptions[code - 1]);
}

QString certificateKindName(int digit) {
    if (digit < 1 || digit > 5) return {};
    return QString::fromUtf16(kCertKinds[digit - 1]);
}

}  // namespace rpt
