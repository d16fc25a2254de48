/*
 * Takes a command from its parsed options to a register ready for use: locationOf() settles which
 * one is meant, openRegister() opens it and checks the schema. Both write their own messages, so
 * the caller only has to stop on nullopt or false.
 */
#include "register/cli/CommandArgs.h"

#include "register/RegisterEngine.h"
#include "register/RegisterSchema.h"
#include "register/RegisterSettings.h"

namespace rpt::reg::cli {

using rpt::cli::Io;

std::optional<Location> locationOf(const Parsed& p, const Io& io) {
    // --db "" is a mistake, not a wish for the default.
    const QString where = p.values.value(QStringLiteral("--db"));
    // The empty text goes to parseWhere() for the sake of its failure message; registerLocation()
    // gets it only when --db is absent.
    const Result<Location> loc = p.values.contains(QStringLiteral("--db")) && where.isEmpty()
                                     ? parseWhere(QString())
                                     : registerLocation(where);
    if (!loc) {
        io.error(loc.message());
        return std::nullopt;
    }
    return *loc;
}

bool openRegister(Connection& c, const Location& loc, Purpose purpose, const Io& io) {
    if (!c.open(loc, purpose)) {
        for (const QString& t : c.tried()) io.error(t);
        io.error(c.error());
        return false;
    }
    for (const QString& w : c.warnings()) io.error(w);
    if (const Result<> r = ensureSchema(c, !RegisterEngine(loc.engine).runsOnServer()); !r) {
        io.error(r.message());
        return false;
    }
    return true;
}

}  // namespace rpt::reg::cli
