// The database factory: creates an application-server object by opening a database
// connection with the data settings. A computer is a PostgreSQL host (ComputerAddress.h);
// SQLite has none and opens its database file. Every open is bounded in time (libpq's
// connect_timeout), so a host that accepts and never answers costs the bound, not a hang.
// No password is ever passed: libpq finds it in the password or service file, or the server
// authenticates by peer. The server object is the data side's TSqlAppServer on a connection of
// its own, which it closes and removes when it goes.
#pragma once

#include "framework/data/ConnectionSettings.h"
#include "framework/data/ServerFactory.h"

#include <QSqlDatabase>

class TSqlServerFactory : public IServerFactory {
public:
    explicit TSqlServerFactory(TConnectionSettings settings);

    std::unique_ptr<IAppServer> createServer(const QString& computerName, const QString& classId,
                                             TServerStatus* status) override;

    const TConnectionSettings& settings() const { return m_settings; }

private:
    TConnectionSettings m_settings;
};
