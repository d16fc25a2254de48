// The status operations on a register connection under the status rule (StatusRule.h): the
// role on the connection, the register user of SQLite's changes, the status change of one
// application with its remark (the history row is written by the register's trigger in the
// same transaction, on both engines) and an application's status history.
#pragma once

#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"
#include "register/RegisterResult.h"
#include "register/StatusRule.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace rpt::reg {

// The role on this connection: PostgreSQL the server's (membership of session_user), SQLite the
// register user set on the connection.
Result<StatusRole> connectionRole(Connection& c);

// The register role (檢視, 承辦, 主管) of a clerk by the register's clerk table; an empty text when
// the name is no clerk.
Result<QString> clerkRoleName(Connection& c, const QString& name);

// SQLite: makes name the register user of the connection's changes, with its role from the
// clerk table; a register without clerks yet is its owner's own file (主管). Refused when the
// register has clerks and name is none of them. PostgreSQL: nothing to do (the server knows its
// session user).
Result<> useRegisterUser(Connection& c, const QString& name);

struct StatusChange {
    qint64 number = 0;
    QString status;
    std::optional<QString> remark;  // unset: the remark stays
    QString token;                  // written with the history row when set
};

// Changes the status (and remark) of one application under the rule, in one transaction. A
// refusal by the rule or the server's rights is FailureKind::Refused, anything else Failed.
Result<> changeStatus(Connection& c, const StatusChange& change);

// The status history of one application, oldest first (HistoryRow: RegisterFind.h).
Result<QList<HistoryRow>> statusHistory(Connection& c, qint64 number);

}  // namespace rpt::reg
