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

// The command's arguments after its name; the exit code, or kFindDeclined as the opener gave it
// (before anything was written).
int runFindWith(const QStringList& arguments, const rpt::cli::Io& io, const FindOpener& open);

// find on the register file that --db names, through SQLite's own API (LiteFind.h);
// kFindDeclined, nothing written, for any other register and for a file that is not a register
// of this version opening read-only: Qt Sql's way (runFind) takes those.
int runFindOnFile(const QStringList& arguments, const rpt::cli::Io& io);

}  // namespace rpt::reg::cli
