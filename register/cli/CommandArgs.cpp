#include "register/cli/CommandArgs.h"

#include "register/RegisterEngine.h"
#include "register/RegisterSchema.h"
#include "register/RegisterSettings.h"

namespace rpt::reg::cli {

using rpt::cli::Io;

std::optional<Location> locationOf(const Parsed& p, const Io& io) {
    QString error;
    // --db "" is a mistake, not a wish for the default.
    if (p.values.contains(QStringLiteral("--db")) &&
        p.values.value(QStringLiteral("--db")).isEmpty()) {
        (void)parseWhere(QString(), &error);
        io.error(error);
        return std::nullopt;
    }
    std::optional<Location> loc = registerLocation(p.values.value(QStringLiteral("--db")), &error);
    if (!loc) io.error(error);
    return loc;
}

bool openRegister(Connection& c, const Location& loc, Purpose purpose, const Io& io) {
    if (!c.open(loc, purpose)) {
        for (const QString& t : c.tried()) io.error(t);
        io.error(c.error());
        return false;
    }
    for (const QString& w : c.warnings()) io.error(w);
    QString error;
    if (!ensureSchema(c, !RegisterEngine(loc.engine).runsOnServer(), &error)) {
        io.error(error);
        return false;
    }
    return true;
}

}  // namespace rpt::reg::cli
