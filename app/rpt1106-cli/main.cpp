// rpt1106-cli: checks, dumps, resaves and builds application files for scripts and for the
// agency's side. Messages are printed in UTF-8 whatever the locale.
#include "app/cli/Cli.h"
#include "register/cli/RegisterCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // The pdf command lays out text in the installed fonts, which needs a GUI application; it
    // shows nothing, so the offscreen platform serves where there is no display.
    const bool gui = argc > 1 && qstrcmp(argv[1], "pdf") == 0;
    if (gui && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const rpt::cli::Io io{&out, &err};
    rpt::reg::cli::addRegisterCommands();
    return rpt::cli::run(app->arguments().mid(1), io);
}
