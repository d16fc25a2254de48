// Who decides an application's status: a clerk (承辦) moves it between 收件 and 審查中 and writes
// remarks; the supervisor (主管) may set any status, alone decides (核准, 退件) and alone reopens a
// decided application, back to 審查中 (never to 收件); a viewer (檢視) changes nothing. This is the
// one rule; the PostgreSQL trigger is written from it and SQLite's trigger calls it. The rule
// alone, without a connection: the operations under it are in RegisterStatus.h.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace rpt::reg {

enum class StatusRole { Viewer, Clerk, Chief };

// The role of a register role name (檢視, 承辦, 主管); Viewer for anything else.
StatusRole statusRoleOf(const QString& roleName);

// Why the role may not move an application from one status to another; std::nullopt when it
// may. A step to the same status (a remark alone) is refused only to a viewer.
std::optional<QString> refusedStep(StatusRole role, const QString& from, const QString& to);

// The statuses the role may give an application now in `from` (with `from` itself first), as
// the window offers them.
QStringList offeredStatuses(StatusRole role, const QString& from);

// The messages of a refused step, defined once (the PostgreSQL trigger raises the same texts).
namespace statusmsg {
inline constexpr const char16_t* kViewer = u"檢視人員不能變更申請案的狀態或備註";
inline constexpr const char16_t* kDecideChief = u"核准與退件只能由主管決定";
inline constexpr const char16_t* kReopenChief = u"已核准或退件的申請案只能由主管重新開啟";
inline constexpr const char16_t* kReopenReview = u"已核准或退件的申請案重新開啟時只能改為審查中";
}  // namespace statusmsg

// The rule as PostgreSQL's trigger function register_check_step() (CREATE OR REPLACE), for the
// schema: it asks the role of session_user, so that direct SQL keeps the same rule.
QString pgStepFunction();

}  // namespace rpt::reg
