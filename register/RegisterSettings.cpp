#include "register/RegisterSettings.h"

namespace rpt::reg {
namespace {

bool hasOption(const Location& loc, const char* key) {
    const QString prefix = QLatin1String(key) + u'=';
    for (const QString& o : loc.options)
        if (o.startsWith(prefix)) return true;
    return false;
}

// libpq's quoting of a value in a connection string.
QString quoted(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

}  // namespace

Result<Location> withSettings(Location loc, bool defaulted, const TConnectionSettings& s) {
    // The server list names no host: the user's service, when there is one, is the register.
    if (defaulted && loc.engine == Engine::Sqlite && !s.refused && !s.service.isEmpty()) {
        loc = Location{};
        loc.engine = Engine::Postgres;
        loc.service = s.service;
    }
    if (loc.engine != Engine::Postgres) return loc;
    if (s.refused) return failed(s.problem);
    if (loc.user.isEmpty()) loc.user = s.userName;
    if (!hasOption(loc, "connect_timeout"))
        loc.options.append(
            QStringLiteral("connect_timeout=%1").arg(qMax(2, s.connectTimeoutSeconds)));
    // QtSql turns every ';' of the options into a blank: such a value was refused when read.
    if (!s.passFile.isEmpty() && !hasOption(loc, "passfile"))
        loc.options.append(QStringLiteral("passfile=") + quoted(s.passFile));
    if (!s.sslMode.isEmpty() && !hasOption(loc, "sslmode"))
        loc.options.append(QStringLiteral("sslmode=") + s.sslMode);
    return loc;
}

Result<Location> registerLocation(const QString& where) {
    if (where.isEmpty()) return withSettings(defaultLocation(), true, TConnectionSettings::load());
    const Result<Location> loc = parseWhere(where);
    if (!loc) return loc.failure();
    return withSettings(*loc, false, TConnectionSettings::load());
}

}  // namespace rpt::reg
