// pdf FILE OUT.pdf: reads FILE as the window's Read does, runs the completeness check and
// writes the printout as Print would show it, without a preview.
#pragma once

#include "app/cli/Cli.h"

namespace rpt::cli {

// Exit codes: 0 written, 1 a gap (its message on standard output), 2 the file cannot be read
// or the PDF cannot be written (message on standard error).
int runPdf(const QStringList& arguments, const Io& io);

}  // namespace rpt::cli
