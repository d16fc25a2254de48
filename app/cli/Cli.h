// The command-line tool rpt1106-cli: commands for scripts and for the agency's side, on
// application files, without the applicant history. Each command is one entry in a table and
// one function; messages are UTF-8 whatever the locale.
#pragma once

#include "app/cli/CliTypes.h"

#include <QString>
#include <QStringList>

#include <span>

namespace rpt::cli {

std::span<const Command> commands();
// Commands of the layers above (the register) join the table before run.
void addCommands(std::span<const Command> more);
QString usage();
// The exit codes every command shares, one a line.
QString toolExitCodes();

// Runs the command line without the program name; returns the exit code (CliRun.cpp).
int run(const QStringList& arguments, const Io& io);

}  // namespace rpt::cli
