// The messages of the list buttons and of the offer to copy the applicant into the factory
// list, defined once. The entry checks bring their own (CheckMessages.h).
#pragma once

namespace rpt::msg {

inline constexpr const char16_t* kNoActiveList = u"無法擷取焦點元件!";
inline constexpr const char16_t* kSelectRowToModify = u"請選擇欲修改之資料列!";
inline constexpr const char16_t* kSelectRowToDelete = u"請選擇欲刪除之資料列!";
inline constexpr const char16_t* kAtFirst = u"已至最首筆!";
inline constexpr const char16_t* kAtLast = u"已至最末筆!";
inline constexpr const char16_t* kNothingToCopy = u"沒有資料，無法複製!!";
inline constexpr const char16_t* kOfferApplicantAsFactory =
    u"是否要在生產廠商新增一筆申請人基本資料(Y/N)?";

}  // namespace rpt::msg
