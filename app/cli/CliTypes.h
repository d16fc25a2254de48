// What a command of rpt1106-cli is (a row of the table in Cli.h) and where it prints: apart from
// the table, so that the commands' headers and the table do not include each other.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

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

}  // namespace rpt::cli
