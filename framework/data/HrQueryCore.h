// What a client query (THrQuery) asks of its core besides what every core answers
// (THCustomCore: mode, SQL, conditions, link fields): which query the core works through, and
// the connection, provider and packet size the query takes on before it opens. THrCore
// answers it; the query knows its core by these two faces alone, so that the core may hold its
// query while the query's unit never includes the core's.
#pragma once

#include <QString>

class TDispatchConnection;
class THrQuery;

class IHrQueryCore {
public:
    virtual THrQuery* DataSet() const = 0;
    virtual TDispatchConnection* RemoteServer() const = 0;
    virtual QString ProviderName() const = 0;
    virtual int PacketRecords() const = 0;

protected:
    ~IHrQueryCore() = default;
};
