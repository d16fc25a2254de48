// Once a connection is gone, Qt's SQL drivers write on standard error what the command already
// says once in its own words ("Database not open", "Unable to free statement: no connection to
// the server"), a line for every statement and transaction left. Those lines are held back;
// every other message passes as before.
#pragma once

namespace rpt::reg::cli {

void holdBackLostConnectionWarnings();

}  // namespace rpt::reg::cli
