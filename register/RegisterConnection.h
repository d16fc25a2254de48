// One open connection to the register. On PostgreSQL:
// - reading: the framework's object broker walks the hosts in their order, a host that cannot
//   be reached counting as failed and the next one tried;
// - writing to hosts under Patroni (REST endpoints in the server list): the host whose Patroni
//   holds the leader key, checked not to be in recovery, waiting a bounded time for a leader
//   while a failover is under way;
// - writing to hosts without Patroni: every host is asked, the one writable host is used, and
//   two writable hosts (an old primary restarted beside a promoted standby) are refused.
// Each failure is kept for the message.
// SQLite files are opened with foreign keys on and a write-ahead log synced at every commit.
#pragma once

#include "framework/data/SecretText.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TSqlDataBase.h"
#include "register/RegisterLocation.h"
#include "register/RegisterResult.h"
#include "register/RegisterUser.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <map>
#include <memory>

namespace rpt::reg {

enum class Purpose { Read, Write };



class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the location; false with error() (and tried(), one line per host) on failure.
    bool open(const Location& location, Purpose purpose);
    // PostgreSQL: the password the next open() sends (a signed-on clerk's), held by the caller
    // in its one locked place; it is not left in the open connection.
    void setPassword(std::shared_ptr<const SecretText> password) {
        password_ = std::move(password);
    }
    void close();

    // SQLite: the register user of the changes made on this connection (kept across reopens).
    void setRegisterUser(const QString& name, const QString& role);
    RegisterUser& registerUser() { return *user_; }

    QSqlDatabase& db() { return db_; }
    Engine engine() const { return engine_; }
    // The host:port (or file) actually connected.
    QString serverName() const { return server_; }
    // PostgreSQL: the host connected (empty for a service).
    PgHost host() const { return host_; }
    // Called once while a writer waits for a leader to be named (a failover under way).
    void setWaitingNotice(std::function<void(const QString&)> notice) { waiting_ = std::move(notice); }
    QString error() const { return error_; }
    QStringList tried() const { return tried_; }
    // What the user should know about the register just opened (a file others may read).
    QStringList warnings() const { return warnings_; }

    // The transaction, through the data side's transaction interface: a commit that the engine
    // turned into a rollback (PostgreSQL after a failed statement) is reported as a failure.
    // transactionError() says why the last begin or commit failed.
    bool begin();
    bool commit();
    void rollback();
    QString transactionError() const { return txError_; }

    // A statement prepared once for the connection's lifetime (a search repeated with other
    // values costs no new prepare, which on PostgreSQL is a round trip of its own). A
    // forward-only one holds no rows already read (for a long result read whole at once).
    Result<QSqlQuery*> prepared(const QString& sql, bool forwardOnly = false);

private:
    bool openSqlite(const Location& location);
    bool openPostgres(const Location& location, Purpose purpose);
    bool openLeader(const Location& location);
    bool openOnlyWritable(const Location& location);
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
    QStringList warnings_;
    std::shared_ptr<const SecretText> password_;
    PgHost host_;
    bool readOnly_ = false;
    QStringList endpoints_;   // the hosts' Patroni endpoints, when the leader was asked
    QString leaderEndpoint_;  // the connected host's
    friend class LeaderGuard;
    std::function<void(const QString&)> waiting_;
    std::unique_ptr<RegisterUser> user_ = std::make_unique<RegisterUser>();
};

// Held around a write that may wait on the server (an import's transaction and commit). On a
// connection to a leader found through Patroni: every two seconds it asks the endpoints, and
// when another host has become the leader the connection is cut. A former leader whose Patroni
// died keeps accepting the write and holds its commit for ever (no standby confirms it); cut,
// the write fails as a lost connection and its outcome is looked up on the new leader.
// Without endpoints (SQLite, plain streaming) it does nothing.
class LeaderGuard {
public:
    explicit LeaderGuard(Connection& c);
    ~LeaderGuard();
    LeaderGuard(const LeaderGuard&) = delete;
    LeaderGuard& operator=(const LeaderGuard&) = delete;

private:
    std::thread watch_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
};

}  // namespace rpt::reg
