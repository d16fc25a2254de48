// The help of rpt1106-cli, made from its table of commands: `COMMAND --help` (the usage line,
// the summary, the operands and options, the exit codes), `--version`, the short message of a
// usage error, and the commands' section of the manual page, so that a command added to the
// table has all of them at once.
#pragma once

#include "app/cli/CliTypes.h"

namespace rpt::cli {

// The option that prints the commands' section of the manual page (troff), for the build.
inline constexpr char kManualOption[] = "--manual-commands";

const Command* findCommand(const QString& name);

bool isHelpOption(const QString& argument);
// --help or -h among the arguments, before a "--".
bool asksHelp(const QStringList& arguments);
// --version among the arguments, before a "--".
bool asksVersion(const QStringList& arguments);

// "用法: rpt1106-cli NAME ARGUMENTS".
QString usageLine(const Command& c);
QString commandHelp(const Command& c);
// "rpt1106-cli 1.0".
QString versionText();
// why (when given) and the command's usage line on standard error; returns kExitUsage.
int usageError(const Io& io, const char* command, const QString& why = {});

QString manualCommands();

}  // namespace rpt::cli
