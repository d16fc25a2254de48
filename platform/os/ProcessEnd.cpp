/*
 * Flushes by hand because _Exit need not write out buffered output.
 */
#include "platform/os/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

namespace rpt::os {

void endProcessNow(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace rpt::os
