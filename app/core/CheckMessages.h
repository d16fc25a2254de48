// The messages of the record checks, the entry checks and the applicant history, defined once.
// The hints of required fields and the messages of empty entry fields stay in RecordTables.
#pragma once

namespace rpt::msg {

// Completeness of the record before Save and Print.
inline constexpr const char16_t* kFactoriesMissing = u"生產廠場資料必須輸入!";
inline constexpr const char16_t* kCodesMissing = u"至少輸入一項商品分類號列!";
inline constexpr const char16_t* kKindMissing = u"申請類別必須輸入!\r\n(變更申請案需選擇申請種類)";
inline constexpr const char16_t* kCertNoWrong = u"證書號碼輸入錯誤!";

// Checks of one list entry before Add and Modify.
inline constexpr const char16_t* kSeriesExists = u"此系列型號已存在,請重新輸入!";
inline constexpr const char16_t* kReportExists = u"此試驗報告已存在,請重新輸入!";
inline constexpr const char16_t* kCertKindWrong = u"請輸入正確證書種類!";
inline constexpr const char16_t* kRegDateFormat = u"證書登錄日期輸入格式錯誤!請參考輔助說明";
inline constexpr const char16_t* kCodeWrong = u"商品分類號列輸入錯誤!";

// The date edits' message for a date that is not in the calendar.
inline constexpr const char16_t* kDateWrong = u"日期輸入錯誤！";

// Where a count that is not a decimal integer was found; %1 the file, %2 the key.
inline constexpr const char16_t* kCountWhere = u" (%1: %2)";
// A count below zero or larger than the file could ever hold (a damaged file); %1 the value,
// %2 the file.
inline constexpr const char16_t* kCountImplausible =
    u"申請人歷史檔 %2 的筆數 %1 不合理，檔案已損壞";
// The history is busy in another running copy for too long; %1 the file.
inline constexpr const char16_t* kHistoryBusy = u"申請人歷史檔 %1 使用中，請稍後再試";
// The history exists but cannot be read; %1 the platform's reason.
inline constexpr const char16_t* kHistoryUnreadable = u"無法讀取申請人歷史檔: %1";
// A file read over a number the history knows with another applicant: the file's stands.
inline constexpr const char16_t* kHistoryDiffers = u"歷史資料與申請檔不同，以申請檔為準";

}  // namespace rpt::msg
