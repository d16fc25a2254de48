// The database factory: creates an application-server object by opening a database
// connection with the data settings. A computer is a PostgreSQL host (ComputerAddress.h);
// SQLite has none and opens its database file. Every open is bounded in time (libpq's
// connect_timeout), so a host that accepts and never answers costs the bound, not a hang.
// No password is ever passed: libpq finds it in the password or service file, or the server
// authenticates by peer.
#pragma once

#include "framework/data/ConnectionSettings.h"
#include "framework/data/ServerFactory.h"

#include <QSqlDatabase>

#include <functional>

class TSqlServerFactory : public IServerFactory {
public:
    explicit TSqlServerFactory(TConnectionSettings settings);

    std::unique_ptr<IAppServer> createServer(const QString& computerName, const QString& classId,
                                             TServerStatus* status) override;

    const TConnectionSettings& settings() const { return m_settings; }

    // Turns an open connection into the server object (the data side's server over its
    // engines); the connection's name is handed over, and the server object removes it when
    // it goes. Without one, a plain server with the engine's transactions is made.
    using ServerMaker = std::function<std::unique_ptr<IAppServer>(const QString& connectionName)>;
    static void setServerMaker(ServerMaker maker);

private:
    TConnectionSettings m_settings;
};
