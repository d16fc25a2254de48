// The register's messages, defined once.
#pragma once

namespace rpt::reg::msg {

// UTF-16 templates for the register's general messages: locations, connecting, the schema's
// version, registering and the checks of entered values. Callers wrap them in QString::fromUtf16
// and fill the numbered places with arg, or pass a whole template to FailureMessage together with
// the database's error.
inline constexpr const char16_t* kPasswordInUri =
    u"連線位址含有密碼，已拒絕 (命令列會出現在行程清單中)；請改用 ~/.pgpass 或 PGPASSFILE";
inline constexpr const char16_t* kBadUri = u"無法解讀資料庫位址: %1";
inline constexpr const char16_t* kNoHost = u"無法連上任何資料庫主機";
inline constexpr const char16_t* kHostFailed = u"主機 %1 無法連線: %2";
inline constexpr const char16_t* kHostReadOnly = u"主機 %1 為唯讀 (備援主機)，不能寫入";
inline constexpr const char16_t* kOpenFailed = u"無法開啟登記資料庫 %1: %2";
// %1 is the version found in the database and %2 the one this program knows; kOlderSchema takes
// them in the same order.
inline constexpr const char16_t* kNewerSchema =
    u"登記資料庫的版本為 %1，比本程式所知的版本 %2 新；請更新程式後再使用";
inline constexpr const char16_t* kNoSchema =
    u"登記資料庫尚未建立；請由管理者執行 rpt1106-cli register init";
inline constexpr const char16_t* kNotARegister =
    u"%1 不是登記資料庫（其中已有別的資料），未作任何變更";
inline constexpr const char16_t* kOlderSchema =
    u"登記資料庫的版本為 %1，須更新為 %2；請由管理者執行 rpt1106-cli register upgrade";
inline constexpr const char16_t* kUpgradeFailed = u"登記資料庫更新失敗，未做任何變更: %1";
inline constexpr const char16_t* kSqlFailed = u"資料庫作業失敗: %1";
inline constexpr const char16_t* kDuplicate = u"此申請檔已登記 (登記號碼 %1)";
inline constexpr const char16_t* kRegistered = u"已登記";
inline constexpr const char16_t* kRegisteredWithGap = u"已登記，資料不完整: %1";
// Give both values in one arg call, as the importer does: with two chained calls, a file name
// containing %2 would receive the reason as well.
inline constexpr const char16_t* kUnreadable = u"無法讀取 %1：%2";
inline constexpr const char16_t* kNotFound = u"查無登記號碼 %1";
inline constexpr const char16_t* kBadRole = u"角色必須是 檢視、承辦 或 主管: %1";
inline constexpr const char16_t* kBadUserName =
    u"使用者名稱只能由小寫英文字母、數字與底線組成，以字母開頭，最多 63 字: %1";
inline constexpr const char16_t* kUserExists = u"使用者 %1 已存在";
inline constexpr const char16_t* kBadStatus = u"狀態必須是 收件、審查中、核准 或 退件: %1";
inline constexpr const char16_t* kBadRocDate = u"日期必須是七位數字的民國日期 YYYMMDD: %1";
inline constexpr const char16_t* kBadRegno = u"統一編號必須是最多八位的數字: %1";
inline constexpr const char16_t* kNoRight = u"沒有權限: %1";

}  // namespace rpt::reg::msg
