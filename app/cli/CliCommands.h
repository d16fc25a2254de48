// The commands of rpt1106-cli; each is listed in the table of Cli.cpp.
#pragma once

#include "app/cli/CliTypes.h"
#include "app/core/ApplicationRecord.h"

namespace rpt::cli {

// check FILE: reads FILE as the window's Read does, then runs the completeness check.
int runCheck(const QStringList& arguments, const Io& io);
// dump FILE: the record as JSON.
int runDump(const QStringList& arguments, const Io& io);
// resave IN OUT: reads IN and writes OUT as Save does.
int runResave(const QStringList& arguments, const Io& io);
// build JSON OUT: a record in the dump's form, checked and written as Save does.
int runBuild(const QStringList& arguments, const Io& io);
// pdf FILE OUT.pdf: runs rpt1106-cli-pdf, the program beside this one that lays out the
// printout (it needs Qt Gui, which the other commands do not load), and passes on what it
// prints and its exit code.
int runPdfProgram(const QStringList& arguments, const Io& io);

// The read step the commands share: the record starts as a window just shown, then path is read
// as the window's Read does. Returns kExitOk, or kExitError with the message (and its cause,
// when the file could not be read at all) on standard error.
int readRecord(ApplicationRecord& record, const QString& path, const Io& io);
// "警告: <text>", the form of every warning the tool prints.
QString warning(const QString& text);

}  // namespace rpt::cli
