// The creation of an application-server object on a computer: what a connection calls to
// reach a server. The default factory opens a database connection with the data settings; tests
// and other engines put their own in place.
#pragma once

#include "platform/data/AppServer.h"

#include <QString>

#include <memory>

class IServerFactory {
public:
    virtual ~IServerFactory() = default;
    // Creates the server object for the class on the computer (empty: the local computer, or
    // for an engine without computers its database file). A computer that does not answer in
    // the time bound gives nullptr and *status tells why; never raises.
    virtual std::unique_ptr<IAppServer> createServer(const QString& computerName,
                                                     const QString& classId,
                                                     TServerStatus* status) = 0;

    // The factory connections use when none is set on them: the database factory on the data
    // settings, made on first use, unless another was set (both defined in SqlServerFactory.cpp).
    static IServerFactory* defaultFactory();
    // Puts another default in place (not owned); nullptr restores the database factory.
    static void setDefaultFactory(IServerFactory* factory);
};
