// Backing up and restoring the register by the program alone.
// - SQLite: SQLite's online backup copies the register in one read transaction, so the copy
//   is consistent while the window and other clerks write (a plain copy of a live file misses
//   what is still in its write-ahead log). The copy is one self-contained file.
// - PostgreSQL: PostgreSQL's own client programs, pg_dump (custom format) from the leader and
//   pg_restore into an empty database, run with an argument list (no shell) and the connection
//   in the environment's password file or PGPASSWORD, never on the command line. Owners and
//   grants are not restored: the register's roles may not exist on a new server; the schema
//   upgrade run after the restore puts back what the register's version defines.
// Both write the backup under a temporary name and rename it only when it is complete.
#pragma once

#include "register/RegisterConnection.h"
#include "register/RegisterLocation.h"
#include "register/RegisterResult.h"

#include <QString>

namespace rpt::reg {

// Writes a backup of the register on the open connection to out.
Result<> backupRegister(Connection& c, const Location& location, const QString& out);

// Restores the backup in into the location, which must hold no register yet (a missing SQLite
// file, an empty PostgreSQL database). On success the connection is left open on the restored
// register for the schema check.
Result<> restoreRegister(const QString& in, const Location& location, Connection& c);

}  // namespace rpt::reg
