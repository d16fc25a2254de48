// The register user of a connection, in a header of its own: the connection holds it and the
// SQLite functions the register's triggers call read it, neither knowing the other.
#pragma once

#include <QString>

namespace rpt::reg {

// SQLite: who works on the connection, for the register's triggers (the history records the
// name, the status rule asks the role: 檢視, 承辦, 主管), and the token the next change's
// history row carries. A change without a user is refused by the triggers.
struct RegisterUser {
    QString name;
    QString role;
    QString token;
};

}  // namespace rpt::reg
