// The names of the application record's parts: its fields, its lists and their entry fields,
// and the kinds of application. The record, its tables and the code that walks them name the
// parts by these, so the tables need not know the record itself.
#pragma once

namespace rpt {

// The single-valued fields of the record, in the order of the field table.
enum class Field {
    ApplyNo,
    CertNo,
    Regno,
    Company,
    Address,
    Name,
    Officer,
    Tel,
    Fax,
    Email,
    CName,
    EName,
    Type,
    ListReason,
    Code,
    Code1,
    Code2,
};
inline constexpr int kFieldCount = 17;

// The five detail lists.
enum class ListId { Factories, ClassificationCodes, SeriesModels, TestReports, Certificates };
inline constexpr int kListCount = 5;

// Entry field indices of each list; single-valued lists use index 0.
enum FactoryField { FactoryRegno, FactoryName, FactoryAddress, FactoryValueO, FactoryValueR };
enum TestReportField { ReportLabNo, ReportNo };
enum CertificateField { CertKind, CertNumber, CertRegDate };

// The chosen class of the kind page.
enum class KindClass { None, New, Change };

// The kinds of application, by the code the file stores (1 to 7); 0 means no kind button is
// checked. Code that means one kind names it; code that walks the buttons goes by number.
enum class ApplyKind {
    New = 1,            // 新申請
    AddSeries = 2,      // 增列系列型式
    Renewal = 3,        // 延展申請案
    Approval = 4,       // 申請核准
    Conversion = 5,     // 轉換
    SeriesWithEmc = 6,  // 申請系列(持EMC證書)
    Reissue = 7,        // 補換發證書
};
inline constexpr int kKindCount = 7;
constexpr int code(ApplyKind k) {
    return static_cast<int>(k);
}
// The kinds of the new-application class and of the change class, in code order.
inline constexpr ApplyKind kNewClassKinds[] = {ApplyKind::New, ApplyKind::Conversion,
                                               ApplyKind::SeriesWithEmc};
inline constexpr ApplyKind kChangeClassKinds[] = {ApplyKind::AddSeries, ApplyKind::Renewal,
                                                  ApplyKind::Approval, ApplyKind::Reissue};

}  // namespace rpt
