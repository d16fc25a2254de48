// rpt1106-cli status [--db WHERE] NUMBER STATUS [--remark TEXT]: one application's status (and
// remark) changed under the same rule as the window's, recorded in the status history; and the
// history as find shows it.
#pragma once

#include "app/cli/Cli.h"
#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"

#include <QStringList>

namespace rpt::reg::cli {

int runStatus(const QStringList& arguments, const rpt::cli::Io& io);

// find --number N --history: the application (when still registered) and its status history,
// oldest first, also that of a deleted application; as text or one JSON object.
int printHistory(Connection& c, const FindCriteria& criteria, bool json, const rpt::cli::Io& io);

}  // namespace rpt::reg::cli
