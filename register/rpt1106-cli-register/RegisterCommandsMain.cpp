/*
 * Runs the register's commands inside a Qt Core application over unbuffered standard output and
 * error, then either ends the process with the exit code or returns it.
 */
#include "register/rpt1106-cli-register/RegisterCommandsMain.h"

#include "app/cli/Cli.h"
#include "platform/os/ProcessEnd.h"
#include "platform/os/QtMessages.h"
#include "register/cli/DriverWarnings.h"
#include "register/cli/RegisterCommands.h"

#include <QCoreApplication>
#include <QFile>

int rpt1106RegisterCommands(int argc, char** argv) {
    rpt::os::handleQtMessages("rpt1106-cli");
    QCoreApplication app(argc, argv);
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const rpt::cli::Io io{&out, &err, true};
    // Comes before the commands are added and run, so the hold is in place by the time one of them
    // can open a connection.
    rpt::reg::cli::holdBackLostConnectionWarnings();
    rpt::reg::cli::addRegisterCommands();
    const int code = rpt::cli::run(app.arguments().mid(1), io);
    // Every file the command writes is committed before it returns.
    if (!rpt::os::kFreeAtEnd) rpt::os::endProcessNow(code);
    return code;
}
