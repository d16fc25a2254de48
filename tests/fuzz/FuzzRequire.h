// The harnesses' contract check: a broken contract is a finding; name it, then stop as a crash
// would, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define require(cond)                                                                 \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "contract broken: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                             \
        }                                                                             \
    } while (false)
