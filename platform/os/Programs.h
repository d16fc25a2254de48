// The programs of the system: their version, and where a program finds the helper programs it
// hands work over to. In the build tree every program sits in one folder; installed, the
// programs a user starts are in <prefix>/bin and the helpers in <prefix>/lib/rpt1106.
#pragma once

#include <string>

namespace rpt::os {

// The version of the whole system, "1.0".
const char* programVersion();

// The helper program (or module, a name ending in ".so") of that name beside the running
// program, else in ../lib/rpt1106 beside its folder; empty when neither is there. Needs no Qt (a program may look before it makes
// its application object).
std::string helperProgram(const char* name);

// The running program is an installed one: it sits in a bin/ folder with ../lib/rpt1106 beside
// it (in the build tree every program is in one folder). Its folder is then the system's, not
// a place for the user's files.
bool installedProgram();

}  // namespace rpt::os
