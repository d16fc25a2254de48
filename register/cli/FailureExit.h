// How a register command ends on a failure of the register's library: a value that is not one
// is a usage error (the message and the command's usage line, exit 64); a failure or a refusal
// of the register, its message on standard error and exit 2.
#pragma once

#include "app/cli/CommandHelp.h"
#include "register/RegisterResult.h"

namespace rpt::reg::cli {

inline int fail(const rpt::cli::Io& io, const char* command, const Failure& f) {
    if (f.kind == FailureKind::BadValue) return rpt::cli::usageError(io, command, f.message);
    io.error(f.message);
    return rpt::cli::kExitError;
}

}  // namespace rpt::reg::cli
