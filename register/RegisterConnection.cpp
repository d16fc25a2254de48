#include "register/RegisterConnection.h"

#include "framework/data/SimpleObjectBroker.h"
#include "register/RegisterMessages.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace rpt::reg {

QString sqlErrorText(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    return t;
}

namespace {

QString nextName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("rpt1106-register-%1").arg(counter.fetchAndAddRelaxed(1));
}

// How a host is named in the broker's list and the messages.
QString hostName(const PgHost& h) {
    return (h.host.isEmpty() ? QStringLiteral("(預設)") : h.host) +
           (h.port ? QStringLiteral(":%1").arg(h.port) : QString());
}

}  // namespace

Connection::~Connection() {
    close();
}

void Connection::close() {
    statements_.clear();
    tx_.reset();
    sqlEngine_.reset();
    if (name_.isEmpty()) return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

bool Connection::open(const Location& location, Purpose purpose) {
    close();
    error_.clear();
    tried_.clear();
    engine_ = location.engine;
    return engine_ == Engine::Sqlite ? openSqlite(location) : openPostgres(location, purpose);
}

bool Connection::openSqlite(const Location& location) {
    const QString path = location.sqlitePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    name_ = nextName();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(path);
    // Another clerk's transaction on the same file is waited for (a bounded wait), not refused.
    TSqlEngine(TEngineKind::SQLite).prepareToOpen(db_);
    if (!db_.open()) {
        error_ = QString::fromUtf16(msg::kOpenFailed).arg(path, sqlErrorText(db_.lastError()));
        close();
        return false;
    }
    QSqlQuery q(db_);
    // Prefix searches compare letter case as PostgreSQL does (SQLite's LIKE folds ASCII).
    for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL",
                               "PRAGMA synchronous=FULL", "PRAGMA case_sensitive_like=ON"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            error_ = QString::fromUtf16(msg::kOpenFailed).arg(path, sqlErrorText(q.lastError()));
            close();
            return false;
        }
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

bool Connection::tryPostgres(const Location& location, const PgHost* host, Purpose purpose) {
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
    if (!password_.isEmpty()) db_.setPassword(password_);
    const bool opened = db_.open();
    db_.setPassword(QString());
    if (!opened) {
        tried_.append(
            QString::fromUtf16(msg::kHostFailed).arg(shown, sqlErrorText(db_.lastError())));
        close();
        return false;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on', "
            "coalesce(inet_server_addr()::text, 'local') || ':' || current_setting('port')")) ||
        !q.next()) {
        tried_.append(QString::fromUtf16(msg::kHostFailed).arg(shown, sqlErrorText(q.lastError())));
        close();
        return false;
    }
    const bool readOnly = q.value(0).toBool();
    server_ = host && !host->host.isEmpty() ? shown : q.value(1).toString();
    q.finish();
    if (readOnly && purpose == Purpose::Write) {
        tried_.append(QString::fromUtf16(msg::kHostReadOnly).arg(shown));
        close();
        return false;
    }
    QSqlQuery(db_).exec(QStringLiteral("SET client_encoding = 'UTF8'"));
    attachTransactions();
    return true;
}

void Connection::attachTransactions() {
    sqlEngine_ = std::make_unique<TSqlEngine>(db_);
    tx_ = std::make_unique<TSqlDataBase>(db_, *sqlEngine_);
}

QSqlQuery* Connection::prepared(const QString& sql, QString* error, bool forwardOnly) {
    const QString key = forwardOnly ? QStringLiteral("forward ") + sql : sql;
    auto it = statements_.find(key);
    if (it != statements_.end()) return &it->second;
    // Not forward-only unless asked: on PostgreSQL Qt's driver then takes each result whole, so
    // that no result left half-read makes the connection look busy to the next transaction's
    // start (a forward-only one is read to its end and finished by its user).
    QSqlQuery q(db_);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql)) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
        return nullptr;
    }
    return &statements_.emplace(key, std::move(q)).first->second;
}

namespace {

QString statusText(const TServerStatus& st) {
    return st.nativeText.isEmpty() ? st.message : st.message + QStringLiteral(": ") + st.nativeText;
}

}  // namespace

bool Connection::begin() {
    const TServerStatus st =
        tx_ ? tx_->StartTransaction() : TServerStatus::failure(QString::fromUtf16(msg::kNoHost));
    txError_ = st.ok ? QString() : statusText(st);
    return st.ok;
}

bool Connection::commit() {
    const TServerStatus st =
        tx_ ? tx_->Commit() : TServerStatus::failure(QString::fromUtf16(msg::kNoHost));
    txError_ = st.ok ? QString() : statusText(st);
    return st.ok;
}

void Connection::rollback() {
    if (tx_ && tx_->InTransaction()) tx_->Rollback();
}

}  // namespace rpt::reg
