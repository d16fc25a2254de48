// rpt1106-cli: checks, dumps, resaves and builds application files for scripts and for the
// agency's side. Messages are printed in UTF-8 whatever the locale. It loads Qt Core alone; the
// pdf command runs rpt1106-cli-pdf; the register's commands run through their module, loaded
// only for them (rpt1106-cli-register when it is missing), and find on a register file through
// a module of its own without Qt Sql.
#include "app/cli/Cli.h"
#include "platform/os/ProcessEnd.h"
#include "platform/os/Programs.h"
#include "platform/os/QtMessages.h"
#include "register/cli/RegisterCommandTable.h"

#include <QCoreApplication>
#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Why the register's program could not take over the command, for the table's stand-in.
std::string g_execError;

// The register's commands in this process, through their module among the helper programs
// (loaded only for them); false when the module is not there, and the program of the register
// is asked instead.
bool runRegisterModule(int argc, char** argv, int* code) {
    const std::string module = rpt::os::helperProgram("rpt1106-register-commands.so");
    if (module.empty()) return false;
    void* lib = ::dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return false;
    using Run = int (*)(int, char**);
    const auto run = reinterpret_cast<Run>(::dlsym(lib, "rpt1106RegisterCommands"));
    if (!run) return false;
    *code = run(argc, argv);
    return true;
}

// find on a register file: its own module runs it on Qt Core and SQLite alone (no Qt Sql, no
// libpq); false when the module is not there or leaves the search to the register's module.
bool runFindModule(int argc, char** argv, int* code) {
    if (std::strcmp(argv[1], "find") != 0) return false;
    const std::string module = rpt::os::helperProgram("rpt1106-register-find.so");
    if (module.empty()) return false;
    void* lib = ::dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return false;
    using Run = int (*)(int, char**);
    const auto run = reinterpret_cast<Run>(::dlsym(lib, "rpt1106FindOnFile"));
    if (!run) return false;
    *code = run(argc, argv);
    return *code >= 0;
}

// Reached only when the register's program could not be started.
int registerProgramMissing(const QStringList&, const rpt::cli::Io& io) {
    io.error(QString::fromUtf16(u"無法執行登記資料庫的命令: rpt1106-cli-register %1")
                 .arg(QString::fromLocal8Bit(g_execError.c_str())));
    return rpt::cli::kExitError;
}

template <std::size_t... I>
std::array<rpt::cli::Command, sizeof...(I)> forwardedCommands(std::index_sequence<I...>) {
    using rpt::reg::cli::kCommandTexts;
    return {{{kCommandTexts[I].name, kCommandTexts[I].arguments, rpt::cli::kAnyArguments,
              kCommandTexts[I].summary, registerProgramMissing, kCommandTexts[I].details,
              kCommandTexts[I].exitCodes}...}};
}

// --help and --version are answered from the table here, without the register's program.
bool asksForText(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
            std::strcmp(argv[i], "--version") == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The register's commands: their module runs them here, or the program of the register
    // takes over the process, with the arguments, the terminal and the exit code as they are.
    if (argc > 1 && rpt::reg::cli::isRegisterCommand(argv[1]) && !asksForText(argc, argv)) {
        if (int code = 0; runFindModule(argc, argv, &code)) return code;
        if (int code = 0; runRegisterModule(argc, argv, &code)) return code;
        const std::string program = rpt::os::helperProgram("rpt1106-cli-register");
        if (!program.empty()) {
            argv[0] = const_cast<char*>(program.c_str());
            ::execv(program.c_str(), argv);
        }
        g_execError = program.empty() ? "找不到程式" : std::strerror(errno);
    }
    rpt::os::handleQtMessages("rpt1106-cli");
    QCoreApplication app(argc, argv);
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const rpt::cli::Io io{&out, &err, true};
    static const auto forwarded = forwardedCommands(
        std::make_index_sequence<std::size(rpt::reg::cli::kCommandTexts)>());
    rpt::cli::addCommands(forwarded);
    const int code = rpt::cli::run(app.arguments().mid(1), io);
    // Every file the command writes is committed before it returns.
    if (!rpt::os::kFreeAtEnd) rpt::os::endProcessNow(code);
    return code;
}
