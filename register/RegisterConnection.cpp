#include "register/RegisterConnection.h"

#include "framework/data/FailureText.h"
#include "framework/data/SimpleObjectBroker.h"
#include "register/LeaderProbe.h"
#include "register/RegisterFile.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterMessages.h"
#include "register/RegisterSqliteFunctions.h"

#include <QAtomicInteger>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/data/PgApi.h"

#include <sys/socket.h>

namespace rpt::reg {

namespace {

// A Patroni endpoint answers within a second on a healthy network; one that is paused or cut
// off is given up after this, the endpoints all asked at once.
constexpr int kRestTimeoutMs = 1500;
constexpr int kLeaderRetryMs = 500;
// How often a write that waits on the server looks whether its host still leads.
constexpr int kGuardIntervalMs = 2000;

QString nextName() {
    // Qt keeps connections in one table by name, and adding a name again replaces the earlier one,
    // so each attempt gets a number not used before in this process.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("rpt1106-register-%1").arg(counter.fetchAndAddRelaxed(1));
}

// How a host is named in the broker's list and the messages.
QString hostName(const PgHost& h) {
    // Port 0 means none given and is left out: host "db" with port 5433 shows as "db:5433", with
    // port 0 as "db".
    return (h.host.isEmpty() ? QStringLiteral("(預設)") : h.host) +
           (h.port ? QStringLiteral(":%1").arg(h.port) : QString());
}

// Whether the host's server accepts connections at all (libpq's ping: no login is made), to
// tell a server starting, stopping or gone from one that refuses this login or database.
bool acceptsConnections(const PgHost& h) {
    const QByteArray host = h.host.toUtf8(), port = QByteArray::number(h.port);
    const char* keys[] = {"host", "port", "connect_timeout", nullptr};
    const char* values[] = {host.isEmpty() ? nullptr : host.constData(),
                            h.port ? port.constData() : nullptr, "2", nullptr};
    return pq::load() && pq::PQpingParams(keys, values, 0) == PQPING_OK;
}

}  // namespace

Connection::~Connection() {
    close();
}

void Connection::close() {
    endpoints_.clear();
    leaderEndpoint_.clear();
    statements_.clear();
    tx_.reset();
    sqlEngine_.reset();
    if (name_.isEmpty()) return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

void Connection::setRegisterUser(const QString& name, const QString& role) {
    user_->name = name;
    user_->role = role;
}

bool Connection::open(const Location& location, Purpose purpose) {
    close();
    error_.clear();
    tried_.clear();
    warnings_.clear();
    engine_ = location.engine;
    return engine_ == Engine::Sqlite ? openSqlite(location) : openPostgres(location, purpose);
}

bool Connection::openSqlite(const Location& location) {
    const QString path = location.sqlitePath;
    const bool ownFolder = path == defaultSqlitePath();
    if (const Result<> ready = prepareRegisterFile(
            path, {location.sqliteCreate, location.sqliteGroup, ownFolder}, &warnings_);
        !ready) {
        error_ = ready.message();
        return false;
    }
    name_ = nextName();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(sqliteFileName(path));
    // Another clerk's transaction on the same file is waited for (a bounded wait), not refused.
    TSqlEngine(TEngineKind::SQLite).prepareToOpen(db_);
    if (!db_.open()) {
        error_ = FailureMessage(db_.lastError(), msg::kOpenFailed, path);
        close();
        return false;
    }
    QSqlQuery q(db_);
    // A register has its file to itself: another program's database is refused before
    // anything (the journal's mode, the register's tables) is changed in it.
    if (!q.exec(QStringLiteral(
            "SELECT count(*), count(CASE WHEN name = 'register_meta' THEN 1 END) FROM sqlite_master "
            "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")) ||
        !q.next()) {
        error_ = FailureMessage(q.lastError(), msg::kOpenFailed, path);
        close();
        return false;
    }
    if (q.value(0).toInt() > 0 && q.value(1).toInt() == 0) {
        error_ = QString::fromUtf16(msg::kNotARegister).arg(path);
        close();
        return false;
    }
    // Prefix searches compare letter case as PostgreSQL does (SQLite's LIKE folds ASCII).
    for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL",
                               "PRAGMA synchronous=FULL", "PRAGMA case_sensitive_like=ON"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            error_ = FailureMessage(q.lastError(), msg::kOpenFailed, path);
            close();
            return false;
        }
    }
    if (const Result<> installed = installSqliteFunctions(db_, user_.get()); !installed) {
        error_ = QString::fromUtf16(msg::kOpenFailed).arg(path, installed.message());
        close();
        return false;
    }
    server_ = path;
    attachTransactions();
    return true;
}

bool Connection::openPostgres(const Location& location, Purpose purpose) {
    if (!location.service.isEmpty()) {
        if (tryPostgres(location, nullptr, purpose)) return true;
        error_ = QString::fromUtf16(msg::kNoHost);
        return false;
    }
    if (purpose == Purpose::Write)
        return location.hasRestEndpoints() ? openLeader(location) : openOnlyWritable(location);
    // The framework's broker hands out the hosts in list order and passes over each one that
    // failed; when none is left it raises its error.
    TSimpleObjectBroker broker;
    QHash<QString, const PgHost*> byName;
    for (const PgHost& h : location.hosts) {
        const QString name = hostName(h);
        broker.addServer(name);
        byName.insert(name, &h);
    }
    for (;;) {
        QString computer;
        try {
            computer = broker.GetComputerForGUID(QStringLiteral("rpt1106.register"));
        } catch (const EBrokerError&) {
            break;
        }
        const bool ok = tryPostgres(location, byName.value(computer), purpose);
        broker.SetConnectStatus(computer, ok);
        if (ok) return true;
    }
    error_ = QString::fromUtf16(msg::kNoHost);
    return false;
}

// Hosts under Patroni: the writer connects only to the host whose Patroni holds the leader key
// (a PostgreSQL whose Patroni died may still accept writes: it is never chosen for being
// writable). While no host, or more than one, answers as the leader (a failover under way),
// the endpoints are asked again until the location's wait is over.
bool Connection::openLeader(const Location& location) {
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = qint64(location.leaderWaitSeconds) * 1000;
    bool told = false;
    for (;;) {
        tried_.clear();
        QStringList endpoints;
        QList<const PgHost*> asked;
        for (const PgHost& h : location.hosts) {
            if (h.rest.isEmpty()) continue;
            endpoints << h.rest;
            asked << &h;
        }
        const QList<RestAnswer> answers = askPrimary(endpoints, kRestTimeoutMs);
        QList<const PgHost*> leaders;
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const RestAnswer& a = answers[i];
            if (a.status == 200) {
                leaders << asked[i];
                continue;
            }
            const QString why =
                !validRestEndpoint(endpoints[i]) ? QString::fromUtf16(msg::kBadUri).arg(endpoints[i])
                : a.status ? QString::fromUtf16(msg::kRestNotLeader).arg(a.status)
                           : QString::fromUtf16(msg::kRestNoAnswer).arg(a.error);
            tried_ << QString::fromUtf16(msg::kRestAnswer).arg(hostName(*asked[i]), endpoints[i], why);
        }
        if (leaders.size() == 1) {
            if (tryPostgres(location, leaders.first(), Purpose::Write)) {
                endpoints_ = endpoints;
                leaderEndpoint_ = leaders.first()->rest;
                return true;
            }
            error_ = tried_.isEmpty() ? QString::fromUtf16(msg::kNoHost) : tried_.takeLast();
            // A server that accepts connections and still refused this one (no such database,
            // a refused login) will refuse again: no waiting for that. One still in recovery
            // is being promoted: waited for.
            if (!readOnly_ && acceptsConnections(*leaders.first())) return false;
        } else if (leaders.size() > 1) {
            error_ = QString::fromUtf16(msg::kTwoLeaders)
                         .arg(hostName(*leaders[0]), hostName(*leaders[1]));
        } else {
            error_ = QString::fromUtf16(msg::kNoLeader).arg(waited.elapsed() / 1000);
        }
        if (waited.elapsed() >= limit) return false;
        if (!told && waiting_) waiting_(QString::fromUtf16(msg::kWaitingLeader));
        told = true;
        QThread::msleep(kLeaderRetryMs);
    }
}

// Plain streaming replication, no Patroni: every listed host is asked. Exactly one writable
// host is written to; two writable hosts mean a standby was promoted while the old primary
// came back as a primary, and writing to either would split the register: refused.
bool Connection::openOnlyWritable(const Location& location) {
    if (location.hosts.size() == 1) {
        if (tryPostgres(location, &location.hosts.first(), Purpose::Write)) return true;
        error_ = QString::fromUtf16(msg::kNoHost);
        return false;
    }
    QList<const PgHost*> writable;
    for (const PgHost& h : location.hosts) {
        if (!tryPostgres(location, &h, Purpose::Read)) continue;  // why is in tried()
        if (readOnly_)
            tried_.append(QString::fromUtf16(msg::kHostReadOnly).arg(hostName(h)));
        else
            writable << &h;
        close();
    }
    if (writable.size() > 1) {
        error_ = QString::fromUtf16(msg::kSplitBrain)
                     .arg(hostName(*writable[0]), hostName(*writable[1]));
        return false;
    }
    // The one writable host, asked again for writing (it may have changed meanwhile).
    if (writable.size() == 1 && tryPostgres(location, writable.first(), Purpose::Write))
        return true;
    error_ = QString::fromUtf16(msg::kNoHost);
    return false;
}

bool Connection::tryPostgres(const Location& location, const PgHost* host, Purpose purpose) {
    readOnly_ = false;
    const QString shown = host ? hostName(*host) : QStringLiteral("service=") + location.service;
    name_ = nextName();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    QStringList options = location.options;
    bool timeout = false;
    for (const QString& o : options)
        timeout = timeout || o.startsWith(QLatin1String("connect_timeout="));
    // Without a timeout a host that accepts and never answers would hold the walk for ever.
    if (!timeout) options.append(QStringLiteral("connect_timeout=5"));
    if (host) {
        if (!host->host.isEmpty()) db_.setHostName(host->host);
        if (host->port) db_.setPort(host->port);
    } else {
        options.prepend(QStringLiteral("service=") + location.service);
        if (purpose == Purpose::Write)
            options.append(QStringLiteral("target_session_attrs=read-write"));
    }
    if (!location.database.isEmpty()) db_.setDatabaseName(location.database);
    if (!location.user.isEmpty()) db_.setUserName(location.user);
    db_.setConnectOptions(options.join(u';'));
    const bool opened = password_ ? password_->openWith(db_) : db_.open();
    if (!opened) {
        tried_.append(FailureMessage(db_.lastError(), msg::kHostFailed, shown));
        close();
        return false;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on', "
            "coalesce(inet_server_addr()::text, 'local') || ':' || current_setting('port')")) ||
        !q.next()) {
        tried_.append(FailureMessage(q.lastError(), msg::kHostFailed, shown));
        close();
        return false;
    }
    readOnly_ = q.value(0).toBool();
    server_ = host && !host->host.isEmpty() ? shown : q.value(1).toString();
    host_ = host ? *host : PgHost{};
    q.finish();
    if (readOnly_ && purpose == Purpose::Write) {
        tried_.append(QString::fromUtf16(host && !host->rest.isEmpty() ? msg::kLeaderInRecovery
                                                                       : msg::kHostReadOnly)
                          .arg(shown));
        close();
        return false;
    }
    QSqlQuery(db_).exec(QStringLiteral("SET client_encoding = 'UTF8'"));
    attachTransactions();
    return true;
}

void Connection::attachTransactions() {
    // The transaction object is built on the engine, so the engine is made first here and dropped
    // last in close().
    sqlEngine_ = std::make_unique<TSqlEngine>(db_);
    tx_ = std::make_unique<TSqlDataBase>(db_, *sqlEngine_);
}

Result<QSqlQuery*> Connection::prepared(const QString& sql, bool forwardOnly) {
    const QString key = forwardOnly ? QStringLiteral("forward ") + sql : sql;
    auto it = statements_.find(key);
    if (it != statements_.end()) return &it->second;
    // Not forward-only unless asked: on PostgreSQL Qt's driver then takes each result whole, so
    // that no result left half-read makes the connection look busy to the next transaction's
    // start (a forward-only one is read to its end and finished by its user).
    QSqlQuery q(db_);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql)) return failed(FailureMessage(q.lastError(), msg::kSqlFailed));
    return &statements_.emplace(key, std::move(q)).first->second;
}

bool Connection::begin() {
    const TServerStatus st =
        tx_ ? tx_->StartTransaction() : TServerStatus::failure(QString::fromUtf16(msg::kNoHost));
    txError_ = st.ok ? QString() : FailureMessage(st);
    return st.ok;
}

bool Connection::commit() {
    const TServerStatus st =
        tx_ ? tx_->Commit() : TServerStatus::failure(QString::fromUtf16(msg::kNoHost));
    txError_ = st.ok ? QString() : FailureMessage(st);
    return st.ok;
}

void Connection::rollback() {
    // Does nothing without an open transaction, so error paths may call it freely. txError_ is
    // left alone, and the reason a commit failed can still be read afterwards.
    if (tx_ && tx_->InTransaction()) tx_->Rollback();
}

}  // namespace rpt::reg

namespace rpt::reg {

LeaderGuard::LeaderGuard(Connection& c) {
    // Only a connection to a leader found through Patroni has endpoints.
    if (c.endpoints_.isEmpty() || !c.db().isOpen()) return;
    const QVariant h = c.db().driver()->handle();
    if (qstrcmp(h.typeName(), "pg_conn*") != 0 || !pq::load()) return;
    const int fd = pq::PQsocket(*static_cast<PGconn* const*>(h.data()));
    if (fd < 0) return;
    const QStringList endpoints = c.endpoints_;
    const QString mine = c.leaderEndpoint_;
    watch_ = std::thread([this, fd, endpoints, mine] {
        std::unique_lock<std::mutex> lock(m_);
        // A write of a healthy cluster is done long before the first look.
        while (!cv_.wait_for(lock, std::chrono::milliseconds(kGuardIntervalMs), [this] { return done_; })) {
            lock.unlock();
            const QList<RestAnswer> answers = askPrimary(endpoints, kRestTimeoutMs);
            QStringList leaders;
            for (qsizetype i = 0; i < answers.size(); ++i)
                if (answers[i].status == 200) leaders << endpoints[i];
            lock.lock();
            if (done_) break;
            if (leaders.size() == 1 && leaders.first() != mine) {
                // Another host leads: this one's commit would wait for ever, or be rewound.
                ::shutdown(fd, SHUT_RDWR);
                break;
            }
        }
    });
}

LeaderGuard::~LeaderGuard() {
    if (!watch_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        done_ = true;
    }
    cv_.notify_all();
    watch_.join();
}

}  // namespace rpt::reg
