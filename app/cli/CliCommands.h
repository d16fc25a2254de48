// The commands of rpt1106-cli; each is listed in the table of Cli.cpp.
#pragma once

#include "app/cli/Cli.h"

namespace rpt::cli {

// check FILE: reads FILE as the window's Read does, then runs the completeness check.
int runCheck(const QStringList& arguments, const Io& io);
// dump FILE: the record as JSON.
int runDump(const QStringList& arguments, const Io& io);
// resave IN OUT: reads IN and writes OUT as Save does.
int runResave(const QStringList& arguments, const Io& io);
// build JSON OUT: a record in the dump's form, checked and written as Save does.
int runBuild(const QStringList& arguments, const Io& io);

}  // namespace rpt::cli
