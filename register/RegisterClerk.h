// Who registers on a register file (SQLite), where no server says who is connected: the
// operating system's account of the real user id, never the environment ($USER and the like,
// which anyone sets at will). Once the file has clerks (the window's sign-on), the account must
// be one of them, with the right to add applications. On PostgreSQL the server's session_user
// is the clerk and its grants decide.
#pragma once

#include "register/RegisterConnection.h"
#include "register/RegisterResult.h"

#include <QString>

namespace rpt::reg {

// The account name of the real user id (the number itself when the system has no name for it).
QString accountName();

// Whether the account may register into the open SQLite register: done when the file has no
// clerks yet, or the account is a clerk whose role may add; refused, saying why, otherwise.
Result<> mayRegisterAs(Connection& c, const QString& account);

}  // namespace rpt::reg
