// The register's commands of rpt1106-cli: register init|upgrade|adduser, import, export, find,
// report.
#pragma once

#include "app/cli/Cli.h"

namespace rpt::reg::cli {

// Adds the commands to the tool's table; the program calls it before running the command line.
void addRegisterCommands();

int runRegister(const QStringList& arguments, const rpt::cli::Io& io);
int runImport(const QStringList& arguments, const rpt::cli::Io& io);
int runExport(const QStringList& arguments, const rpt::cli::Io& io);
int runFind(const QStringList& arguments, const rpt::cli::Io& io);
int runReport(const QStringList& arguments, const rpt::cli::Io& io);

}  // namespace rpt::reg::cli
