// Whether the PostgreSQL server of a location asks for a password the connection did not
// have (libpq's own judgement, whatever the language of its messages): the administrator's
// commands then ask for it on the terminal.
#pragma once

#include "register/RegisterLocation.h"

namespace rpt::reg {

// True when a host of the location refused the connection for want of a password.
bool serverWantsPassword(const Location& location);

}  // namespace rpt::reg
