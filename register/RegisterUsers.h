// The register's clerks. On PostgreSQL a clerk is a database user who logs in and is a member
// of one of the clerks' roles, whose grants the server enforces; on SQLite a clerk is a row of
// the file with the role and a password hash of the framework's logon.
#pragma once

#include "register/RegisterConnection.h"
#include "register/RegisterResult.h"
#include "register/RegisterSchema.h"

#include <QString>

namespace rpt::reg {

// Whether a clerk's name can be a database user's name as it stands (lower-case letters,
// digits, underscores, a letter first, at most 63): no quoting games in the statement.
bool validClerkName(const QString& name);

// Adds the clerk with the role. password may be empty on PostgreSQL (the user then logs in by
// another method the administrator sets up); it is sent only as a SCRAM verifier.
Result<> addClerk(Connection& c, const QString& name, const ClerkRole& role,
                  const QString& password);

}  // namespace rpt::reg
