// The messages of the application file, defined once. The write error ("Unable to write to")
// and the conversion error ("is not a valid integer value") are the platform's own, from
// IniFile and StrToInt.
#pragma once

namespace rpt::msg {

inline constexpr const char16_t* kSaved = u"儲存完畢!";
inline constexpr const char16_t* kReadDone = u"讀取完畢!";
inline constexpr const char16_t* kVersionMismatch = u"無法讀取!資料版本不符.";
// A list's Count promises more entries than its section holds keys for; %1 the section, %2 the
// count, %3 the entries read.
inline constexpr const char16_t* kCountBeyondKeys = u"[%1] Count=%2，檔案只有 %3 筆資料";

}  // namespace rpt::msg
