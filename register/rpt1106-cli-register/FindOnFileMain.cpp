// The module rpt1106-cli loads first for find: a search of an SQLite register file through
// SQLite's own API, on Qt Core alone (no Qt Sql, no libpq). It answers "not mine" for every
// other find, which then goes to the register's commands module.
#include "platform/os/ProcessEnd.h"
#include "platform/os/QtMessages.h"
#include "register/cli/FindCommand.h"

#include <QFile>
#include <QStringList>

// argv as main gets it (argv[1] is "find"; --help and --version the front program answers);
// the exit code, or -1 when the search is not one for this module (nothing was written).
extern "C" __attribute__((visibility("default"))) int rpt1106FindOnFile(int argc, char** argv) {
    rpt::os::handleQtMessages("rpt1106-cli");
    int code = rpt::reg::cli::kFindDeclined;
    {
        // No application object: nothing here needs one, and its start (the C library's locale
        // among it) is a good part of a search's time. The command's arguments as it would read them.
        QStringList arguments;
        for (int i = 2; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        QFile out;
        QFile err;
        out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
        err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
        const rpt::cli::Io io{&out, &err, true};
        code = rpt::reg::cli::runFindOnFile(arguments, io);
        if (code != rpt::reg::cli::kFindDeclined && !rpt::os::kFreeAtEnd)
            rpt::os::endProcessNow(code);
    }
    return code;
}
