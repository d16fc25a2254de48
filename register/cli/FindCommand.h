// rpt1106-cli find: the search (or one application's status history) as text or JSON, the same
// whichever engine runs its statements. Qt Core only: rpt1106-cli runs it on an SQLite register
// through SQLite's own API, everything else through Qt Sql (RegisterCommands.cpp).
#pragma once

#include "app/cli/Cli.h"
#include "register/RegisterFind.h"
#include "register/cli/CommandParse.h"

#include <functional>
#include <memory>

namespace rpt::reg::cli {

// What an opener returns in *code when it leaves the register to another way (nothing told).
inline constexpr int kFindDeclined = -1;

// Opens the register the options name for reading: the engine that runs the statements, or
// null with *code (the message told, or kFindDeclined).
using FindOpener =
    std::function<std::unique_ptr<FindEngine>(const Parsed& options, const rpt::cli::Io& io,
                                              int* code)>;

// Tells a usage error (with why, when not empty) and gives the exit code: rpt::cli::usageError.
using FindUsageError = int (*)(const rpt::cli::Io& io, const char* command, const QString& why);

// The command's arguments after its name; the exit code, or kFindDeclined as the opener or
// usage gave it (before anything was written).
int runFindWith(const QStringList& arguments, const rpt::cli::Io& io, const FindOpener& open,
                FindUsageError usage);

// find on the register file that --db names, through SQLite's own API (LiteFind.h);
// kFindDeclined, nothing written, for any other register, for a file that is not a register of
// this version opening read-only and for a usage error: Qt Sql's way (runFind) takes those (and
// tells the usage, with the help of the whole tool).
int runFindOnFile(const QStringList& arguments, const rpt::cli::Io& io);

}  // namespace rpt::reg::cli
