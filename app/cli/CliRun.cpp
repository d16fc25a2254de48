// The tool's dispatch (run, Cli.h): the command's name to its row of the table, with the
// tool's own options and each command's --help answered first.
#include "app/cli/Cli.h"
#include "app/cli/CommandHelp.h"

namespace rpt::cli {

int run(const QStringList& arguments, const Io& io) {
    if (arguments.size() == 1 && isHelpOption(arguments[0])) {
        io.print(usage());
        return kExitOk;
    }
    if (arguments.size() == 1 && arguments[0] == QLatin1String("--version")) {
        io.print(versionText());
        return kExitOk;
    }
    if (arguments.size() == 1 && arguments[0] == QLatin1String(kManualOption)) {
        io.out->write(manualCommands().toUtf8());
        return kExitOk;
    }
    const Command* c = arguments.isEmpty() ? nullptr : findCommand(arguments[0]);
    if (!c) {
        if (!arguments.isEmpty() && !arguments[0].startsWith(u'-'))
            io.error(QString::fromUtf16(u"rpt1106-cli: 不明的命令「%1」").arg(arguments[0]));
        io.error(usage());
        return kExitUsage;
    }
    const QStringList rest = arguments.mid(1);
    if (asksHelp(rest)) {
        io.print(commandHelp(*c));
        return kExitOk;
    }
    if (asksVersion(rest)) {
        io.print(versionText());
        return kExitOk;
    }
    if (c->argumentCount != kAnyArguments && rest.size() != c->argumentCount)
        return usageError(io, c->name);
    return c->run(rest, io);
}

}  // namespace rpt::cli
