/*
 * Keeps the record's fields, the five detail lists and two sets of captions as fixed arrays, and
 * hands them out by position or as whole spans. An enum value is cast straight to an array index,
 * so the order of rows carries meaning. Each list row points to its own entry field table and
 * column titles, which EntryPages reads to set limits, case and hints. Nothing here changes at run
 * time, so the references and spans stay valid throughout the program.
 */
#include "app/core/RecordTables.h"

#include <array>

namespace rpt {
namespace {

// Rows must follow the numeric order of Field, because fieldDef indexes this array with the enum
// value. Members left out take the defaults in FieldDef: case kept, not required, no hint. Limits
// count bytes: a Big5 Chinese character takes two, so 120 bytes hold 60 of them.
constexpr FieldDef kFields[] = {
    {.field = Field::ApplyNo,
     .name = "ApplyNo",
     .control = "Edit22",
     .label = u"申請人代碼：",
     .maxBytes = 5,
     .upper = true},
    {.field = Field::CertNo,
     .name = "CertNo",
     .control = "Edit23",
     .label = u"原證書號碼：",
     .maxBytes = 14,
     .upper = true},
    {.field = Field::Regno,
     .name = "Regno",
     .control = "Edit4",
     .label = u"統一編號：",
     .maxBytes = 10,
     .required = true,
     .hint = u"統一編號必須輸入"},
    {.field = Field::Company,
     .name = "Company",
     .control = "Edit1",
     .label = u"公司或營業所名稱：",
     .maxBytes = 120,
     .required = true,
     .hint = u"公司或營業所名稱必須輸入"},
    {.field = Field::Address,
     .name = "Address",
     .control = "Edit2",
     .label = u"地    址：",
     .maxBytes = 200,
     .required = true,
     .hint = u"地址必須輸入"},
    {.field = Field::Name,
     .name = "Name",
     .control = "Edit3",
     .label = u"負 責 人：",
     .maxBytes = 60},
    {.field = Field::Officer,
     .name = "Officer",
     .control = "Edit5",
     .label = u"聯 絡 人：",
     .maxBytes = 20,
     .required = true,
     .hint = u"聯絡人必須輸入"},
    {.field = Field::Tel,
     .name = "Tel",
     .control = "Edit6",
     .label = u"電話號碼：",
     .maxBytes = 30,
     .required = true,
     .hint = u"電話號碼必須輸入"},
    {.field = Field::Fax,
     .name = "Fax",
     .control = "Edit7",
     .label = u"傳真號碼：",
     .maxBytes = 30},
    {.field = Field::Email,
     .name = "Email",
     .control = "Edit8",
     .label = u"電子郵件：",
     .maxBytes = 50},
    {.field = Field::CName,
     .name = "CName",
     .control = "Edit13",
     .label = u"中文名稱：",
     .maxBytes = 250,
     .required = true,
     .hint = u"產品中文名稱必須輸入"},
    // Optional despite its hint: no check uses it.
    {.field = Field::EName,
     .name = "EName",
     .control = "Edit14",
     .label = u"英文名稱：",
     .maxBytes = 250,
     .hint = u"產品英文名稱必須輸入"},
    {.field = Field::Type,
     .name = "Type",
     .control = "Edit15",
     .label = u"主 型 式：",
     .maxBytes = 200,
     .required = true,
     .hint = u"產品型式必須輸入"},
    {.field = Field::ListReason,
     .name = "List_Reason",
     .control = "Edit11",
     .label = u"核備事項：",
     .maxBytes = 300,
     .hint = u"核備事項必須輸入"},
    {.field = Field::Code,
     .name = "Code",
     .control = "HMaskEdit1",
     .label = u"",
     .maxBytes = 12,
     .upper = true},
    {.field = Field::Code1,
     .name = "Code1",
     .control = "HMaskEdit2",
     .label = u"",
     .maxBytes = 12,
     .upper = true},
    {.field = Field::Code2,
     .name = "Code2",
     .control = "HMaskEdit3",
     .label = u"",
     .maxBytes = 12,
     .upper = true},
};
// Catches a missing or surplus row when compiling, but not two rows in the wrong order.
static_assert(std::size(kFields) == kFieldCount);

// A row's position is the entry field number used by the editor and the pages. The two carried
// values have no control and stand last, so the edits above them keep the same numbers as their
// fields.
constexpr EntryFieldDef kFactoryFields[] = {
    {.name = "Regno", .control = "Edit42", .label = u"統一編號：", .maxBytes = 8},
    {.name = "Name",
     .control = "Edit9",
     .label = u"廠場名稱：",
     .maxBytes = 120,
     .required = true,
     .message = u"請輸入生產廠場名稱"},
    {.name = "Address",
     .control = "Edit10",
     .label = u"廠    址：",
     .maxBytes = 200,
     .required = true,
     .message = u"請輸入廠址"},
    {.name = "ValueO", .control = nullptr, .label = u"", .maxBytes = 0},
    {.name = "ValueR", .control = nullptr, .label = u"", .maxBytes = 0},
};
// EntryPages gives this list's edit the must-enter colour; required fields of the other lists keep
// the ordinary one.
constexpr EntryFieldDef kCodeFields[] = {
    {.name = "Code",
     .control = "HMaskEdit4",
     .label = u"",
     .maxBytes = 12,
     .upper = true,
     .required = true,
     .message = u"商品分類號列必須輸入"},
};
constexpr EntryFieldDef kSeriesFields[] = {
    {.name = "Model",
     .control = "Edit16",
     .label = u"系列型式：",
     .maxBytes = 200,
     .required = true,
     .message = u"請輸入系列型式"},
};
constexpr EntryFieldDef kReportFields[] = {
    {.name = "LabNo",
     .control = "Edit17",
     .label = u"認可試驗室編號：",
     .maxBytes = 16,
     .upper = true,
     .required = true,
     .message = u"請輸入認可試驗室編號"},
    {.name = "ReportNo",
     .control = "Edit18",
     .label = u"試驗報告編號：",
     .maxBytes = 20,
     .upper = true,
     .required = true,
     .message = u"請輸入試驗報告編號"},
};
// The kind is a single digit, named by certificateKindName. The date is optional and so has no
// message; its 7 bytes are three for the year, two for the month and two for the day, as in
// 0900101.
constexpr EntryFieldDef kCertFields[] = {
    {.name = "CertKind",
     .control = "Edit19",
     .label = u"證書類別：",
     .maxBytes = 1,
     .required = true,
     .message = u"請輸入證書類別"},
    {.name = "CertNumber",
     .control = "Edit20",
     .label = u"證書號碼：",
     .maxBytes = 16,
     .upper = true,
     .required = true,
     .message = u"請輸入證書號碼"},
    {.name = "RegDate", .control = "Edit21", .label = u"登錄日期：", .maxBytes = 7},
};

// Titles go by column position. Factories have five entry fields but three titles, since the
// carried values are not shown.
constexpr const char16_t* kFactoryColumns[] = {u"統一編號", u"廠場名稱", u"廠址"};
constexpr const char16_t* kCodeColumns[] = {u"商品分類號列"};
constexpr const char16_t* kSeriesColumns[] = {u"系列型號"};
constexpr const char16_t* kReportColumns[] = {u"認可試驗室編號", u"試驗報告編號"};
constexpr const char16_t* kCertColumns[] = {u"類別", u"證書號碼", u"登錄日期"};

// Rows must stand in the order of ListId, since listDef indexes by it. The spans take their
// lengths from the arrays, so a field added above is picked up without a count to change.
const ListDef kLists[] = {
    {ListId::Factories, "Factories", u"三、生產廠場", kFactoryFields, kFactoryColumns},
    {ListId::ClassificationCodes, "ClassificationCodes", u"商品分類號列", kCodeFields,
     kCodeColumns},
    {ListId::SeriesModels, "SeriesModels", u"系列型式", kSeriesFields, kSeriesColumns},
    {ListId::TestReports, "TestReports", u"試驗報告", kReportFields, kReportColumns},
    {ListId::Certificates, "Certificates", u"相關證書", kCertFields, kCertColumns},
};

// Kind codes start at 1, so code 4 is the caption at index 3, "申請核准".
constexpr const char16_t* kKindCaptions[] = {u"新申請",    u"增列系列型式", u"延展申請案",
                                             u"申請核准",  u"轉換",         u"申請系列(持EMC證書)",
                                             u"補換發證書"};
constexpr const char16_t* kCertKinds[] = {u"ISO證書", u"EMC證書", u"安全標誌證書", u"正字標記證書",
                                          u"型式認可證書"};

}  // namespace

// No range check: the value must be a real Field, not a count or a marker.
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

// Codes outside the range give an empty string instead of reading past the array. Code 7 reads
// index 6, the last caption.
QString kindCaption(int code) {
    if (code < 1 || code > kKindCount) return {};
    return QString::fromUtf16(kKindCaptions[code - 1]);
}

// Digit 2 reads index 1, "EMC證書"; 0 or 6 gives an empty string.
QString certificateKindName(int digit) {
    if (digit < 1 || digit > 5) return {};
    return QString::fromUtf16(kCertKinds[digit - 1]);
}

}  // namespace rpt
