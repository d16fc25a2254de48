// pdf FILE OUT.pdf: reads FILE as the window's Read does, runs the completeness check and
// writes the printout as Print would show it, without a preview. It needs Qt Gui for the fonts,
// so it lives in a program of its own, rpt1106-cli-pdf, that rpt1106-cli starts for it: the
// other commands load Qt Core alone.
#pragma once

#include "app/cli/Cli.h"

namespace rpt::cli {

// Exit codes: 0 written, 1 a gap (its message on standard output), 2 the file cannot be read
// or the PDF cannot be written (message on standard error).
int runPdf(const QStringList& arguments, const Io& io);

}  // namespace rpt::cli
