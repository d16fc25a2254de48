// The register's functions on the program's SQLite connections, which the file's triggers call:
// rpt1106_user() (the register user, the history's db_user; an error when none is set, so
// that no tool without the program changes a status unrecorded), rpt1106_token() (the change's
// token or null) and rpt1106_check_step(old, new) (the status rule for the user's role: an
// error with the rule's message when refused).
#pragma once

#include "register/RegisterResult.h"
#include "register/RegisterUser.h"

#include <QSqlDatabase>
#include <QString>

namespace rpt::reg {

// Registers the functions on the open connection; user outlives it.
Result<> installSqliteFunctions(QSqlDatabase& db, const RegisterUser* user);

}  // namespace rpt::reg
