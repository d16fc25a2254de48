// The register's schema: created by the program, its version recorded in the database
// (register_meta.schema_version). A database of a newer version is refused; an older one is
// brought up to date by the steps after its version, all in one transaction. On PostgreSQL the
// steps also create the clerks' roles and their grants.
#pragma once

#include "framework/data/QelUSER.h"
#include "register/RegisterConnection.h"
#include "register/RegisterResult.h"
#include "register/RegisterSchemaVersion.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace rpt::reg {


// One step from version - 1 to version: the statements for the connection's engine.
struct Migration {
    int version;
    std::function<QStringList(Engine)> statements;
};

std::span<const Migration> migrations();

// The recorded version: 0 for a database without the register.
Result<int> schemaVersion(Connection& c);

// Runs the steps after the recorded version in one transaction (nothing changes on failure),
// with the current version's rules after the last step when it is the current version.
// Refuses a newer version. *changed tells whether anything was done.
Result<> upgradeSchema(Connection& c, bool* changed = nullptr,
                       std::span<const Migration> steps = migrations());

// What the current version defines besides its tables (PostgreSQL: the roles, the clerks'
// logins, the grants, the functions and triggers; SQLite: the triggers), as statements that may
// run again at any time.
QStringList currentRules(Engine e);

// Puts back the current version's rules on a register already current (after a restore onto a
// new server, or a grant or trigger dropped by hand), in one transaction.
Result<> repairSchema(Connection& c);

// The administrator's upgrade: the steps after the recorded version, or on a register already
// current its rules put back (repairSchema); *changed tells whether a step ran.
Result<> upgradeAndRepair(Connection& c, bool* changed = nullptr);

// Checks that the database can be used by this program: a current version passes; an older
// one is upgraded when mayUpgrade (the SQLite file is the user's own), else refused with the
// message that the administrator should run the upgrade.
Result<> ensureSchema(Connection& c, bool mayUpgrade);

// The clerks' database roles on PostgreSQL, by the register's role names.
struct ClerkRole {
    const char16_t* name;  // 檢視, 承辦, 主管
    const char* pgRole;
    quint8 rights;  // TUserRight bits
};
std::span<const ClerkRole> clerkRoles();
// The role of a name given on the command line (檢視, 承辦, 主管, or viewer, clerk, chief).
const ClerkRole* findClerkRole(const QString& name);

}  // namespace rpt::reg
