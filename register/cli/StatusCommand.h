// rpt1106-cli status [--db WHERE] NUMBER STATUS [--remark TEXT]: one application's status (and
// remark) changed under the same rule as the window's, recorded in the status history (find
// shows the history: FindCommand.cpp).
#pragma once

#include "app/cli/Cli.h"
#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"

#include <QStringList>

namespace rpt::reg::cli {

int runStatus(const QStringList& arguments, const rpt::cli::Io& io);

}  // namespace rpt::reg::cli
