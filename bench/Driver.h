// The benchmark driver: generates the inputs into a temporary folder, runs every scenario's
// contenders side by side (one process per run, interleaved, several runs each), and prints
// the table of medians and ratios with the goals, as Markdown.
#pragma once

#include <QStringList>

namespace bench {

// Options: --reps N (runs per contender, default 5), --quick (3 runs, smaller naive and Python
// runs), --only SCENARIO (read, write, recall, print, startup; may repeat), --out FILE.
int runDriver(const QStringList& args);

}  // namespace bench
