// What the register's commands share: their options (CommandParse.h), the location they name,
// the register opened with its schema checked.
#pragma once

#include "app/cli/Cli.h"
#include "register/RegisterConnection.h"
#include "register/RegisterLocation.h"
#include "register/cli/CommandParse.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace rpt::reg::cli {

// The location of --db, else the default one; std::nullopt (the message told) when it cannot
// be read.
std::optional<Location> locationOf(const Parsed& p, const rpt::cli::Io& io);

// Opens the register and checks its schema; the user's own SQLite file is made and brought up
// to date on the spot, a PostgreSQL register only by the administrator's register command.
bool openRegister(Connection& c, const Location& loc, Purpose purpose, const rpt::cli::Io& io);

}  // namespace rpt::reg::cli
