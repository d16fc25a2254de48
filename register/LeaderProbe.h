// Asks the Patroni REST endpoints of the register's hosts which of them holds the leader key:
// GET /primary answers 200 only on the leader. All endpoints are asked at once through libcurl,
// within a bounded time: a Patroni that is stopped, paused or cut off gives no answer, which
// counts as "not the leader" (its PostgreSQL may still accept writes: a zombie).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rpt::reg {

struct RestAnswer {
    long status = 0;  // the HTTP status; 0 when no answer came in time
    QString error;    // why there was no answer
};

// An endpoint is "host:port" (plain HTTP) or "http://host:port" / "https://host:port".
bool validRestEndpoint(const QString& endpoint);

// One answer per endpoint, in their order, after at most timeoutMs in all.
QList<RestAnswer> askPrimary(const QStringList& endpoints, int timeoutMs);

}  // namespace rpt::reg
