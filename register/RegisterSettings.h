// Where the register is for this user: --db (or, without it, the machine-wide server list,
// which names only the hosts and the database) with the user's own connection settings on top,
// the same ~/.config/rpt1106/data.ini as the data side reads: UserName (the clerk's database
// user), Service (a pg_service.conf entry, used when the server list names no host), PassFile,
// SslMode and ConnectTimeout. What --db says itself wins. A settings file holding a password
// key, or one that cannot be taken as written, is refused whole for a PostgreSQL register: no
// connection is made on it.
#pragma once

#include "framework/data/ConnectionSettings.h"
#include "register/RegisterLocation.h"

#include <optional>

namespace rpt::reg {

// where empty: the default location. A failure for a WHERE that cannot be read or refused
// settings.
Result<Location> registerLocation(const QString& where);

// The settings put onto a location (for the tests: settings given, not read).
Result<Location> withSettings(Location location, bool defaulted,
                              const TConnectionSettings& settings);

}  // namespace rpt::reg
