/*
 * Turns the differences between SQLite and PostgreSQL into plain answers for code that holds a
 * QSqlDatabase. The kind fixed at construction from the driver's name chooses the SQL text, limits
 * and settings, while live state is read through the native handle inside the QtSql driver. A
 * connection passes through prepareToOpen before open() and configureOpened after it; a failed
 * statement's error then goes through classify, on which failure builds its message. The engine
 * object keeps nothing about a connection, so one object serves several of the same kind.
 * TReadSnapshot is the exception: it holds a SQLite handle for as long as its own transaction
 * lasts.
 */
#include "platform/data/SqlEngine.h"

#include "platform/data/DataMessages.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringList>
#include <algorithm>

#include "platform/data/PgApi.h"
#include <sqlite3.h>

namespace {

// Adds key=value to a driver's connect options unless the key is there already (a connection
// set up by its owner keeps the owner's choice).
void addConnectOption(QSqlDatabase& db, const QString& key, const QString& value) {
    // Skipping empty parts makes an empty option string an empty list, so the join below writes no
    // leading ';'. With "QSQLITE_BUSY_TIMEOUT=100" already set, a call with 5000 finds the key in
    // the text before '=' and leaves 100 in place.
    QStringList options = db.connectOptions().split(u';', Qt::SkipEmptyParts);
    for (const QString& o : options)
        if (o.section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0) return;
    options << key + u'=' + value;
    db.setConnectOptions(options.join(u';'));
}

// Gives null for a closed driver without a handle or for another engine, so callers use the result
// itself as the test for PostgreSQL. The type name has to match before the cast below, because the
// variant's bytes are read as a pointer without further checking.
PGconn* pgHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() ||
        (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    // Every call on the handle goes through the libpq the driver loaded.
    if (!pq::load()) return nullptr;
    // data() is the address of the pointer stored in the variant, hence the extra level of
    // indirection.
    return *static_cast<PGconn* const*>(h.data());
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

}  // namespace

// On engines other than SQLite an open driver is enough. On SQLite the statement must also belong
// to the handle the driver holds now, which is no longer so once the connection has been closed
// and opened again. A null statement pointer counts as not valid.
bool TSqlEngine::statementValid(const QSqlQuery& q) const {
    const QSqlDriver* driver = q.driver();
    if (!driver || !driver->isOpen()) return false;
    if (!isSqlite()) return true;
    const QSqlResult* r = q.result();
    const QVariant h = r ? r->handle() : QVariant();
    const QVariant d = driver->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0 || !d.isValid() ||
        qstrcmp(d.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(h.data());
    return stmt && sqlite3_db_handle(stmt) == *static_cast<sqlite3* const*>(d.data());
}

bool TSqlEngine::connectionBroken(const QSqlDatabase& db) const {
    if (!db.isOpen()) return true;
    // PQstatus reads libpq's local state and sends nothing, so a server that has gone shows here
    // only after some call on the connection has noticed it; answers() finds out by asking.
    if (PGconn* pg = pgHandle(db)) return pq::PQstatus(pg) == CONNECTION_BAD;
    return false;
}

bool TSqlEngine::answers(const QSqlDatabase& db, QSqlError* error) const {
    // A closed connection returns here with *error untouched; it is filled only when the probe
    // statement itself fails.
    if (!db.isOpen()) return false;
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT 1"))) return true;
    if (error) *error = probe.lastError();
    return false;
}

QString TSqlEngine::connectionText(const QSqlDatabase& db) const {
    // libpq ends its messages with a newline and may spread them over several lines; simplified()
    // makes one line of them.
    if (isPostgres())
        if (PGconn* pg = pgHandle(db)) return QString::fromUtf8(pq::PQerrorMessage(pg)).simplified();
    const QSqlError e = db.lastError();
    return e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
}

TServerStatus TSqlEngine::makeLikeCaseSensitive(QSqlDatabase& db) const {
    if (!isSqlite()) return TServerStatus::success();
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA case_sensitive_like = ON"))) return TServerStatus::success();
    const QSqlError e = q.lastError();
    return TServerStatus::failure(datamsg::statementFailed(), e.nativeErrorCode(),
                                  e.databaseText());
}

quint64 TSqlEngine::connectionId(const QSqlDatabase& db) {
    if (!db.isOpen()) return 0;
    // A new connection can be allocated at the address of the old one, so the server process
    // number is mixed into the top 16 bits: process 4660 (0x1234) gives 0x1234 there. Only the low
    // 16 bits of the number survive the shift.
    if (PGconn* pg = pgHandle(db))
        return quint64(reinterpret_cast<quintptr>(pg)) ^ (quint64(pq::PQbackendPID(pg)) << 48);
    return quint64(reinterpret_cast<quintptr>(sqliteHandle(db)));
}

// The handle stays the driver's: the caller must not finish it, nor keep it past the closing of
// the connection.
pg_conn* TSqlEngine::postgresHandle(const QSqlDatabase& db) {
    return db.isOpen() ? pgHandle(db) : nullptr;
}

TSqlEngine::TSqlEngine(const QSqlDatabase& db) : kind_(kindOf(db.driverName())) {}

TEngineKind TSqlEngine::kindOf(const QString& driverName) {
    if (driverName == u"QSQLITE") return TEngineKind::SQLite;
    if (driverName == u"QPSQL") return TEngineKind::PostgreSQL;
    return TEngineKind::Unknown;
}

void TSqlEngine::prepareToOpen(QSqlDatabase& db, int busyTimeoutMs) const {
    // The driver reads connect options while opening, so a call after open() has no effect on the
    // connection already made.
    if (isSqlite())
        addConnectOption(db, QStringLiteral("QSQLITE_BUSY_TIMEOUT"),
                         QString::number(busyTimeoutMs));
    else if (isPostgres())
        // Without it, open() never returns for a host that accepts and never answers.
        addConnectOption(db, QStringLiteral("connect_timeout"), QStringLiteral("5"));
}

TServerStatus TSqlEngine::configureOpened(QSqlDatabase& db, int busyTimeoutMs) const {
    if (!db.isOpen()) return TServerStatus::failure(datamsg::notConnected());
    // Both engines take a bare number here as milliseconds, so 5000 is five seconds. PostgreSQL
    // refuses a negative lock_timeout, hence the lower bound.
    const QString wait = QString::number(std::max(0, busyTimeoutMs));
    QStringList settings;
    if (isSqlite())
        settings << QStringLiteral("PRAGMA foreign_keys=ON")
                 << QStringLiteral("PRAGMA busy_timeout=") + wait;
    else if (isPostgres())
        settings << QStringLiteral("SET lock_timeout = ") + wait;
    QSqlQuery q(db);
    for (const QString& s : std::as_const(settings))
        if (!q.exec(s)) return failure(q.lastError(), datamsg::statementFailed());
    return TServerStatus::success();
}

TTransactionState TSqlEngine::transactionState(const QSqlDatabase& db) const {
    if (!db.isOpen()) return TTransactionState::Unknown;
    if (PGconn* pg = pgHandle(db)) {
        if (pq::PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
            // Results still pending: the state before that statement is not known until they
            // are consumed. The driver finds the end of its rows when it reads on.
            while (PGresult* r = pq::PQgetResult(pg)) pq::PQclear(r);
        }
        // Asked anew, because consuming the results above changes the status from active to the
        // one the transaction is really in.
        switch (pq::PQtransactionStatus(pg)) {
            case PQTRANS_IDLE:
                return TTransactionState::Idle;
            case PQTRANS_INTRANS:
                return TTransactionState::Active;
            case PQTRANS_INERROR:
                return TTransactionState::Failed;
            default:
                return TTransactionState::Unknown;
        }
    }
    // SQLite has autocommit on exactly while no explicit transaction is open, so a BEGIN turns it
    // off. Failed is never reported for SQLite.
    if (sqlite3* lite = sqliteHandle(db))
        return sqlite3_get_autocommit(lite) ? TTransactionState::Idle : TTransactionState::Active;
    return TTransactionState::Unknown;
}

bool TSqlEngine::beginTransaction(QSqlDatabase& db, QSqlError* error) const {
    if (isSqlite()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return true;
        *error = q.lastError();
        return false;
    }
    if (db.transaction()) return true;
    *error = db.lastError();
    return false;
}

TSqlErrorKind TSqlEngine::classify(const QSqlError& error) const {
    if (error.type() == QSqlError::NoError) return TSqlErrorKind::None;
    const QString code = error.nativeErrorCode();
    if (isPostgres()) {
        if (code == u"23505") return TSqlErrorKind::DuplicateKey;
        if (code == u"23503") return TSqlErrorKind::ForeignKey;
        if (code == u"23502") return TSqlErrorKind::NotNull;
        if (code == u"23514") return TSqlErrorKind::Check;
        if (code == u"25P02") return TSqlErrorKind::FailedTransaction;
        if (code == u"55P03") return TSqlErrorKind::Busy;  // lock_timeout ran out
        if (code == u"42501") return TSqlErrorKind::NoRight;
        // 57P01, the code of a server being shut down by its administrator, matches the prefix,
        // while 57014, a cancelled statement, does not and ends as Other.
        if (code.startsWith(u"08") || code.startsWith(u"57P")) return TSqlErrorKind::ConnectionLost;
        // After the server ended the connection, later statements fail without any code.
        if (code.isEmpty() && error.type() == QSqlError::ConnectionError)
            return TSqlErrorKind::ConnectionLost;
        return TSqlErrorKind::Other;
    }
    if (isSqlite()) {
        bool ok = false;
        const int n = code.toInt(&ok);
        if (!ok) return TSqlErrorKind::Other;
        // The constraint kinds are told apart on the whole extended code, since they share the low
        // byte 19: a unique violation is 2067, that is 8 * 256 + 19. A bare 19 names no kind and
        // ends as Other.
        switch (n) {
            case SQLITE_CONSTRAINT_PRIMARYKEY:
            case SQLITE_CONSTRAINT_UNIQUE:
                return TSqlErrorKind::DuplicateKey;
            case SQLITE_CONSTRAINT_FOREIGNKEY:
                return TSqlErrorKind::ForeignKey;
            case SQLITE_CONSTRAINT_NOTNULL:
                return TSqlErrorKind::NotNull;
            case SQLITE_CONSTRAINT_CHECK:
                return TSqlErrorKind::Check;
            default:
                break;
        }
        // The low byte is the primary code, so the extended forms of a lock count as busy too: 517
        // (2 * 256 + 5) gives 5, SQLITE_BUSY.
        switch (n & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return TSqlErrorKind::Busy;
            default:
                return TSqlErrorKind::Other;
        }
    }
    return TSqlErrorKind::Other;
}

TServerStatus TSqlEngine::failure(const QSqlError& error, const QString& fallback) const {
    QString message;
    switch (classify(error)) {
        case TSqlErrorKind::ForeignKey:
            message = datamsg::foreignKey();
            break;
        case TSqlErrorKind::NotNull:
            message = datamsg::notNull();
            break;
        case TSqlErrorKind::Check:
            message = datamsg::checkFailed();
            break;
        case TSqlErrorKind::Busy:
            message = datamsg::databaseBusy();
            break;
        case TSqlErrorKind::ConnectionLost:
            message = datamsg::connectionLost();
            break;
        case TSqlErrorKind::FailedTransaction:
            message = datamsg::failedTransaction();
            break;
        case TSqlErrorKind::NoRight:
            message = datamsg::noRight();
            break;
        // DuplicateKey comes here as well as Other, so a caller that wants a message of its own
        // for a duplicate passes it as the fallback.
        default:
            message = fallback;
            break;
    }
    QString text = error.databaseText();
    if (text.isEmpty()) text = error.driverText();
    return TServerStatus::failure(message, error.nativeErrorCode(), text);
}

// With a plain "=", a null on either side gives null and the row is not found; both forms here
// treat two nulls as equal.
QString TSqlEngine::nullSafeEquals(const QString& quotedColumn) const {
    return quotedColumn +
           (isPostgres() ? QStringLiteral(" IS NOT DISTINCT FROM ?") : QStringLiteral(" IS ?"));
}

QString TSqlEngine::temporalValue(const QString& expression, char kind) const {
    if (!isSqlite()) return expression;
    // The framework's own text of a date has "/" where ISO has "-".
    const QString iso = QStringLiteral("replace(") + expression + QStringLiteral(", '/', '-')");
    // For 's', "2024/03/01 10:30:00" and "2024-03-01T10:30:00.000" both become "2024-03-01
    // 10:30:00.000". The expression is pasted in once, so a "?" remains one placeholder; text
    // SQLite cannot read as a date gives null.
    switch (kind) {
        case 'd':
            return QStringLiteral("date(") + iso + u')';
        case 't':
            return QStringLiteral("strftime('%H:%M:%f', ") + iso + u')';
        default:
            return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', ") + iso + u')';
    }
}

// Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b". A quoted name is
// matched by exact case on PostgreSQL, so one meant as unquoted goes through foldUnquoted first.
QString TSqlEngine::quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString TSqlEngine::foldUnquoted(const QString& name) const {
    if (!isPostgres()) return name;
    // PostgreSQL folds only the ASCII letters of an unquoted name.
    QString folded = name;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

// A statement carrying several rows must divide by its columns: with 10 values a row, 3276 rows
// fit on SQLite and 6553 on PostgreSQL.
int TSqlEngine::maxBoundValues() const {
    // SQLite 3.32 and later: 32766; PostgreSQL's protocol: 65535.
    return isPostgres() ? 65535 : 32766;
}

QString TSqlEngine::serverName(const QSqlDatabase& db) const {
    if (!db.isOpen()) return {};
    if (PGconn* pg = pgHandle(db)) {
        const QString host = QString::fromUtf8(pq::PQhost(pg));
        const QString port = QString::fromUtf8(pq::PQport(pg));
        return port.isEmpty() ? host : host + u':' + port;
    }
    if (sqlite3* lite = sqliteHandle(db)) {
        // An in-memory or temporary database has an empty file name, and is then given by the name
        // it was opened with.
        const char* file = sqlite3_db_filename(lite, "main");
        if (file && *file) return QFileInfo(QString::fromUtf8(file)).absoluteFilePath();
        return db.databaseName();
    }
    return {};
}

// A plain BEGIN takes no lock yet: the snapshot starts at the first select after it. An inner
// snapshot finds autocommit off and leaves the transaction to the outer one. If BEGIN fails, lite_
// stays null and the reads run one by one. The connection must stay open until the destructor has
// run.
TReadSnapshot::TReadSnapshot(const QSqlDatabase& db) {
    sqlite3* lite = sqliteHandle(db);
    if (!lite || !sqlite3_get_autocommit(lite)) return;  // not SQLite, or in a transaction
    if (sqlite3_exec(lite, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) lite_ = lite;
}

TReadSnapshot::~TReadSnapshot() {
    // Autocommit being on again means the transaction was already ended by other code, and a
    // COMMIT would then fail.
    if (!lite_ || sqlite3_get_autocommit(lite_)) return;
    // Nothing was written: a commit that cannot end it now is rolled back, never left open.
    if (sqlite3_exec(lite_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(lite_, "ROLLBACK", nullptr, nullptr, nullptr);
}
