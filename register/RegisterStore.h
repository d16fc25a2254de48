// Stores one application through the framework's client queries and data cores: a core per
// register table over a provider of an application server on the register's connection, the
// application row first (its number from the engine), then the detail rows, all in one
// transaction of the server's transaction interface. Nothing of a refused application stays.
#pragma once

#include "register/RecordRows.h"
#include "register/RegisterConnection.h"
#include "register/RegisterResult.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class THrCore;
class THrQuery;
class THRemoteServer;
class TField;

namespace rpt::reg {

class ApplicationStore {
public:
    // The connection must be open for writing with the schema current; it outlives the store.
    explicit ApplicationStore(Connection& c);
    ~ApplicationStore();
    ApplicationStore(const ApplicationStore&) = delete;
    ApplicationStore& operator=(const ApplicationStore&) = delete;

    struct Stored {
        qint64 number = 0;       // the new register number
        bool duplicate = false;  // refused because a row with that SHA-256 is there already
        QString error;           // why it was refused
    };
    // Stores the application and its details in one transaction; the clerk is written on
    // SQLite (PostgreSQL takes the session's user).
    Stored store(const ApplicationRecord& record, const ApplicationRow& row, const QString& clerk);

private:
    struct Table;
    Result<> open();
    void clear();

    Connection& c_;
    class Factory;
    std::unique_ptr<Factory> factory_;
    std::unique_ptr<THRemoteServer> server_;
    std::unique_ptr<Table> application_;
    QList<std::shared_ptr<Table>> details_;  // in the order of detailTables()
    bool opened_ = false;
};

}  // namespace rpt::reg
