// Where a command prints (CliTypes.h), apart from the table of commands: a command linked into a
// module of its own (the register's find on a file) carries no other command with it.
#include "app/cli/CliTypes.h"

namespace rpt::cli {

void Io::print(const QString& text) const {
    out->write(text.toUtf8());
    out->write("\n");
}

void Io::error(const QString& text) const {
    err->write(text.toUtf8());
    err->write("\n");
}

}  // namespace rpt::cli
