// Who decides an application's status: a clerk (承辦) moves it between 收件 and 審查中 and writes
// remarks; the supervisor (主管) may set any status, alone decides (核准, 退件) and alone reopens a
// decided application, back to 審查中 (never to 收件); a viewer (檢視) changes nothing. This is the one rule; the
// PostgreSQL trigger is written from it and SQLite's trigger calls it. Also the status change of
// one application with its remark (the history row is written by the register's trigger in the
// same transaction, on both engines).
#pragma once

#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"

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

// The role on this connection: PostgreSQL the server's (membership of session_user), SQLite the
// register user set on the connection. std::nullopt with *error when it cannot be read.
std::optional<StatusRole> connectionRole(Connection& c, QString* error);

// The register role (檢視, 承辦, 主管) of a clerk by the register's clerk table; an empty text when
// the name is no clerk, std::nullopt with *error when the table cannot be read.
std::optional<QString> clerkRoleName(Connection& c, const QString& name, QString* error);

// SQLite: makes name the register user of the connection's changes, with its role from the
// clerk table; a register without clerks yet is its owner's own file (主管). False with *error
// when the register has clerks and name is none of them. PostgreSQL: nothing to do (the server
// knows its session user).
bool useRegisterUser(Connection& c, const QString& name, QString* error);

struct StatusChange {
    qint64 number = 0;
    QString status;
    std::optional<QString> remark;  // unset: the remark stays
    QString token;                  // written with the history row when set
};

// Changes the status (and remark) of one application under the rule, in one transaction; false
// with *error (Chinese) when refused or failed. *refused tells a refusal by the rule or the
// server's rights from a failure.
bool changeStatus(Connection& c, const StatusChange& change, QString* error,
                  bool* refused = nullptr);

// The status history of one application, oldest first (HistoryRow: RegisterFind.h).
std::optional<QList<HistoryRow>> statusHistory(Connection& c, qint64 number, QString* error);

}  // namespace rpt::reg
