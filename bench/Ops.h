// The measured operations. Each runs in a process of its own, started by the driver, does its
// untimed preparation, times `iters` repetitions of the operation and prints one RESULT line
// (see BenchCommon.h). Returns the process exit code.
#pragma once

#include <QStringList>

namespace bench {

// Application file and history scenarios; args[0] is the operation's name.
int runOperation(const QStringList& args);

}  // namespace bench
