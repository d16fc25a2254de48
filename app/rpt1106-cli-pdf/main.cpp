// rpt1106-cli-pdf FILE OUT.pdf: the pdf command of rpt1106-cli, in a program of its own because
// laying out text in the installed fonts needs a GUI application. It shows nothing, so the
// offscreen platform serves where there is no display.
#include "app/cli_pdf/CliPdf.h"

#include "platform/os/QtMessages.h"

#include <QFile>
#include <QGuiApplication>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    rpt::os::handleQtMessages("rpt1106-cli");
    QGuiApplication app(argc, argv);
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const rpt::cli::Io io{&out, &err};
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 2) {
        io.error(QStringLiteral("rpt1106-cli pdf FILE OUT.pdf"));
        return rpt::cli::kExitUsage;
    }
    return rpt::cli::runPdf(arguments, io);
}
