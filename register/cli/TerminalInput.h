// Reading a secret: from the terminal without echo when there is one, else one line of
// standard input (for scripts). Never from the command line.
#pragma once

#include <QString>

#include <optional>

namespace rpt::reg::cli {

bool stdinIsTerminal();
std::optional<QString> readSecret(const QString& prompt);

}  // namespace rpt::reg::cli
