// The command-line tool rpt1106-cli: commands for scripts and for the agency's side, on
// application files, without the applicant history. Each command is one entry in a table and
// one function; messages are UTF-8 whatever the locale.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <span>

namespace rpt::cli {

enum ExitCode { kExitOk = 0, kExitGap = 1, kExitError = 2, kExitUsage = 64 };

// Where a command prints: its result on out, errors and warnings on err.
struct Io {
    QIODevice* out;
    QIODevice* err;
    // The process ends right after the command: what it built is left to the operating system.
    bool processEnds = false;
    void print(const QString& text) const;  // one line on out
    void error(const QString& text) const;  // one line on err
};

struct Command {
    const char* name;
    const char* arguments;  // as shown in the usage, "FILE", "IN OUT"
    int argumentCount;      // kAnyArguments: the command checks its own
    const char16_t* summary;
    int (*run)(const QStringList& arguments, const Io& io);
    // What `COMMAND --help` shows under the usage line: the operands and options, one a line
    // ("  --db WHERE  …"); null for none.
    const char16_t* details = nullptr;
    // The command's exit codes, one a line ("0  …"); null: the tool's own (toolExitCodes()).
    const char16_t* exitCodes = nullptr;
};

inline constexpr int kAnyArguments = -1;

std::span<const Command> commands();
// Commands of the layers above (the register) join the table before run.
void addCommands(std::span<const Command> more);
QString usage();
// The exit codes every command shares, one a line.
QString toolExitCodes();

// Runs the command line without the program name; returns the exit code.
int run(const QStringList& arguments, const Io& io);

}  // namespace rpt::cli
