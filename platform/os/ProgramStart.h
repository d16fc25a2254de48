// The start of a window program, before its application object: --help and --version are
// answered on standard output, a missing display is said in one line (exit 2) rather than
// left to Qt's abort, and Qt's fatal messages end the program the same way.
#pragma once

namespace rpt::os {

// -1 when the program goes on to make its window, else the exit code to end with at once.
// help is the text of --help (usage, parameters, exit codes).
int startWindowProgram(int argc, char** argv, const char* program, const char16_t* help);

}  // namespace rpt::os
