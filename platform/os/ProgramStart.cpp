/*
 * Answers what needs no window first: arguments are scanned left to right, the first --help or
 * --version wins, and others pass without complaint. Both return before the message handler is
 * installed or a display is looked for.
 */
#include "platform/os/ProgramStart.h"

#include "platform/os/Programs.h"
#include "platform/os/QtMessages.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace rpt::os {

int startWindowProgram(int argc, char** argv, const char* program, const char16_t* help) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(QString::fromUtf16(help).toUtf8().constData(), stdout);
            std::fputs("\n", stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, programVersion());
            return 0;
        }
    }
    handleQtMessages(program);
    if (!displayNamed(program)) return kExitNoDisplay;
    return -1;
}

}  // namespace rpt::os
