// Whether the process may be dumped (a core file written on a crash, a debugger attached by the
// same user): kept off while the program holds a secret, so that it never reaches a disk that
// way. Counted: off from the first hold to the last release, then back to what it was before.
#pragma once

namespace rpt::os {

void holdNotDumpable();
void releaseNotDumpable();
bool processDumpable();

}  // namespace rpt::os
