#include "platform/os/ProcessDump.h"

#include <sys/prctl.h>

namespace rpt::os {
namespace {

// How many holders keep the process from being dumped, and what it was before the first.
int g_holders = 0;
int g_before = 1;

}  // namespace

void holdNotDumpable() {
    if (g_holders++ == 0) {
        g_before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
}

void releaseNotDumpable() {
    // Back to what the process was, never more (a program that was not dumpable stays so).
    if (g_holders > 0 && --g_holders == 0 && g_before == 1) ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

bool processDumpable() {
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
}

}  // namespace rpt::os
