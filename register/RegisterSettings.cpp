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

std::optional<Location> withSettings(Location loc, bool defaulted, const TConnectionSettings& s,
                                     QString* error) {
    // The server list names no host: the user's service, when there is one, is the register.
    if (defaulted && loc.engine == Engine::Sqlite && !s.refused && !s.service.isEmpty()) {
        loc = Location{};
        loc.engine = Engine::Postgres;
        loc.service = s.service;
    }
    if (loc.engine != Engine::Postgres) return loc;
    if (s.refused) {
        *error = s.problem;
        return std::nullopt;
    }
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

std::optional<Location> registerLocation(const QString& where, QString* error) {
    if (where.isEmpty())
        return withSettings(defaultLocation(), true, TConnectionSettings::load(), error);
    std::optional<Location> loc = parseWhere(where, error);
    if (!loc) return std::nullopt;
    return withSettings(*loc, false, TConnectionSettings::load(), error);
}

}  // namespace rpt::reg
