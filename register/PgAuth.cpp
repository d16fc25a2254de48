/*
 * Finds out by trial connections whether a server refuses for lack of a password. The location's
 * parts become libpq connection strings, one for a service or else one per host, and each attempt
 * is closed at once.
 */
#include "register/PgAuth.h"

#include "platform/data/PgApi.h"
#include "register/RegisterEngine.h"

namespace rpt::reg {
namespace {

// Backslashes are doubled first; the other way round, those added before quotes would be doubled
// too. So a'b becomes 'a\'b'.
QString quoted(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

bool wants(const QString& conninfo) {
    if (!pq::load()) return false;
    PGconn* conn = pq::PQconnectdb(conninfo.toUtf8().constData());
    const bool needs =
        pq::PQstatus(conn) != CONNECTION_OK && pq::PQconnectionNeedsPassword(conn);
    pq::PQfinish(conn);
    return needs;
}

}  // namespace

bool serverWantsPassword(const Location& loc) {
    if (!RegisterEngine(loc.engine).runsOnServer()) return false;
    QStringList common;
    if (!loc.database.isEmpty()) common << QStringLiteral("dbname=") + quoted(loc.database);
    if (!loc.user.isEmpty()) common << QStringLiteral("user=") + quoted(loc.user);
    common << loc.options;
    if (!loc.service.isEmpty())
        return wants(
            (QStringList{QStringLiteral("service=") + quoted(loc.service)} + common).join(u' '));
    // Hosts are tried in order up to the first that wants a password; an empty list gives false.
    for (const PgHost& h : loc.hosts) {
        QStringList info = common;
        if (!h.host.isEmpty()) info << QStringLiteral("host=") + quoted(h.host);
        if (h.port) info << QStringLiteral("port=%1").arg(h.port);
        if (wants(info.join(u' '))) return true;
    }
    return false;
}

}  // namespace rpt::reg
