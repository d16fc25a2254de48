// The module rpt1106-cli loads first for find: a search of an SQLite register file through
// SQLite's own API, on Qt Core alone (no Qt Sql, no libpq). It answers "not mine" for every
// other find, which then goes to the register's commands module.
#include "app/cli/Cli.h"
#include "platform/os/ProcessEnd.h"
#include "platform/os/QtMessages.h"
#include "register/cli/FindCommand.h"
#include "register/cli/RegisterCommandTable.h"

#include <QFile>
#include <QStringList>

#include <cstring>

// argv as main gets it (argv[1] is "find"); the exit code, or -1 when the search is not one for
// this module (nothing was written).
extern "C" __attribute__((visibility("default"))) int rpt1106FindOnFile(int argc, char** argv) {
    using rpt::reg::cli::kCommandTexts;
    rpt::os::handleQtMessages("rpt1106-cli");
    int code = rpt::reg::cli::kFindDeclined;
    {
        // No application object: nothing here needs one, and its start (the C library's locale
        // among it) is a good part of a search's time. The arguments as it would read them.
        QStringList arguments;
        for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        QFile out;
        QFile err;
        out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
        err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
        const rpt::cli::Io io{&out, &err, true};
        // The command's usage and help as the register's commands give them.
        static rpt::cli::Command find[1];
        for (const rpt::reg::cli::CommandText& t : kCommandTexts) {
            if (std::strcmp(t.name, "find") != 0) continue;
            find[0] = {t.name, t.arguments, rpt::cli::kAnyArguments, t.summary,
                       rpt::reg::cli::runFindOnFile, t.details, t.exitCodes};
        }
        rpt::cli::addCommands(find);
        code = rpt::cli::run(arguments, io);
        if (code != rpt::reg::cli::kFindDeclined && !rpt::os::kFreeAtEnd)
            rpt::os::endProcessNow(code);
    }
    return code;
}
