// One open connection to the register. On PostgreSQL the framework's object broker walks the
// hosts in their order: a host that cannot be reached, or one that is read-only (a standby)
// when the connection is for writing, counts as failed and the next one is tried; each
// failure is kept for the message.
// SQLite files are opened with foreign keys on and a write-ahead log synced at every commit.
#pragma once

#include "platform/data/SqlEngine.h"
#include "platform/data/TSqlDataBase.h"
#include "register/RegisterLocation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace rpt::reg {

enum class Purpose { Read, Write };

// What an error says: the database's text, else the driver's.
QString sqlErrorText(const QSqlError& e);

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the location; false with error() (and tried(), one line per host) on failure.
    bool open(const Location& location, Purpose purpose);
    // PostgreSQL: the password the next open() sends (a signed-on clerk's); it is not left in
    // the open connection.
    void setPassword(const QString& password) { password_ = password; }
    void close();

    QSqlDatabase& db() { return db_; }
    Engine engine() const { return engine_; }
    bool isPostgres() const { return engine_ == Engine::Postgres; }
    // The host:port (or file) actually connected.
    QString serverName() const { return server_; }
    QString error() const { return error_; }
    QStringList tried() const { return tried_; }

    // The transaction, through the data side's transaction interface: a commit that the engine
    // turned into a rollback (PostgreSQL after a failed statement) is reported as a failure.
    // transactionError() says why the last begin or commit failed.
    bool begin();
    bool commit();
    void rollback();
    QString transactionError() const { return txError_; }

    // A statement prepared once for the connection's lifetime (a search repeated with other
    // values costs no new prepare, which on PostgreSQL is a round trip of its own); nullptr
    // with *error when it cannot be prepared. A forward-only one holds no rows already read
    // (for a long result read whole at once).
    QSqlQuery* prepared(const QString& sql, QString* error, bool forwardOnly = false);

private:
    bool openSqlite(const Location& location);
    bool openPostgres(const Location& location, Purpose purpose);
    bool tryPostgres(const Location& location, const PgHost* host, Purpose purpose);
    void attachTransactions();

    QSqlDatabase db_;
    std::unique_ptr<TSqlEngine> sqlEngine_;
    std::unique_ptr<TSqlDataBase> tx_;
    QString txError_;
    std::map<QString, QSqlQuery> statements_;
    QString name_;
    Engine engine_ = Engine::Sqlite;
    QString server_;
    QString error_;
    QStringList tried_;
    QString password_;
};

}  // namespace rpt::reg
