// The one place that knows how the database engines differ: connection settings, transaction
// state from the engine's own handle, error codes, null-safe comparison, identifier quoting,
// statement limits, savepoints, what the engine can do (a local prepare, a pipeline, exact text,
// login roles) and the one probe of a lost connection. The rest of the data side (platform/ and
// framework/) never tests which engine it is on: it asks this class.
#pragma once

#include "platform/data/AppServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

struct pg_conn;
struct sqlite3;

enum class TEngineKind { Unknown, SQLite, PostgreSQL };

// What the engine says of its transaction on a connection.
enum class TTransactionState {
    Unknown,  // not open, or an engine this class does not know
    Idle,     // no transaction open
    Active,   // a transaction is open
    Failed    // a transaction is open and a statement in it failed (PostgreSQL only)
};

// What a failed statement means, whatever engine said it.
enum class TSqlErrorKind {
    None,
    DuplicateKey,
    ForeignKey,
    NotNull,
    Check,
    Busy,  // the database is locked by another connection (SQLite)
    ConnectionLost,
    FailedTransaction,  // a statement after a failure in the same transaction (PostgreSQL)
    NoRight,            // the user's role is not granted the statement (PostgreSQL)
    Other
};

class TSqlEngine {
public:
    explicit TSqlEngine(const QSqlDatabase& db);
    explicit TSqlEngine(TEngineKind kind) : kind_(kind) {}
    static TEngineKind kindOf(const QString& driverName);

    TEngineKind kind() const { return kind_; }
    bool isPostgres() const { return kind_ == TEngineKind::PostgreSQL; }
    bool isSqlite() const { return kind_ == TEngineKind::SQLite; }

    // Settings made before open(): a bounded connect wait (PostgreSQL), a bounded wait for a
    // locked database (SQLite, milliseconds).
    void prepareToOpen(QSqlDatabase& db, int busyTimeoutMs = 5000) const;
    // Settings made on every opened connection: foreign keys on (SQLite), and a bounded wait for
    // a lock another connection holds (SQLite's busy timeout, PostgreSQL's lock timeout), so that
    // a statement never waits without end.
    TServerStatus configureOpened(QSqlDatabase& db, int busyTimeoutMs = 5000) const;

    // What the engine says of the connection's transaction. A statement whose results are still
    // unread (a forward-only query left open on PostgreSQL, where libpq then cannot tell whether
    // a transaction is open) is ended first, its remaining rows discarded, as the driver itself
    // does before it sends the next statement.
    TTransactionState transactionState(const QSqlDatabase& db) const;
    // Starts a transaction meant for writing. On SQLite it takes the write lock at once (waiting
    // the busy timeout for it): a transaction that read first could not take it later once
    // another connection had written meanwhile, and would fail at its first write without
    // waiting. The error, when it fails, is the connection's lastError() or in *error.
    bool beginTransaction(QSqlDatabase& db, QSqlError* error) const;

    TSqlErrorKind classify(const QSqlError& error) const;
    // The failure of a statement for the user: the kind's message, or `fallback` when the kind
    // has none of its own; the engine's code and text kept beside it.
    TServerStatus failure(const QSqlError& error, const QString& fallback) const;

    // "column IS ?" null-safe equality in this engine's words (a positional placeholder).
    QString nullSafeEquals(const QString& quotedColumn) const;
    // A date (kind 'd'), time ('t') or date-and-time ('s') in the form this engine compares by
    // value: on SQLite, whose dates are text, the date functions' own form of it, so that
    // "2024-03-01T10:30:00.000" (as QtSql binds a QDateTime) and "2024-03-01 10:30:00" (as SQL
    // text writes it) or "2024/03/01 10:30:00" (the framework's text of it) compare as the one
    // moment; elsewhere the expression itself.
    QString temporalValue(const QString& expression, char kind) const;
    static QString quoteIdentifier(const QString& name);
    // The name as the engine stores an identifier written without quotes: PostgreSQL folds it
    // to lower case; SQLite keeps it (and finds it in any case).
    QString foldUnquoted(const QString& name) const;
    // Bound values one statement may carry.
    int maxBoundValues() const;
    // Whether a failed statement spoils the rest of the transaction, so that statements whose
    // failure is expected must each run inside a savepoint.
    bool failureSpoilsTransaction() const { return isPostgres(); }
    // Whether a prepare costs no round trip (SQLite), so that even a statement run once is worth
    // keeping prepared.
    bool preparesLocally() const { return isSqlite(); }
    // Whether statements can go to the server in one round trip, their results read after
    // (libpq's pipeline on PostgreSQL).
    bool sendsInPipeline() const { return isPostgres(); }
    // Whether the engine keeps some values more exactly than the client reads them (times to the
    // microsecond, a NUMERIC beyond a double's digits on PostgreSQL), so that the data side reads
    // the engine's own text of them too, to find a row again by it.
    bool keepsExactText() const { return isPostgres(); }
    // Whether the rows of a select can be read by the engine's own client library rather than
    // row by row through the driver (PostgreSQL: libpq's rows as text).
    bool readsRowsNatively() const { return isPostgres(); }
    // Whether a select prepared once may be kept for the next open of it: not on PostgreSQL; SQLite
    // prepares a kept statement anew after a change of the schema.
    bool keepsSelects() const { return !isPostgres(); }
    // Whether the database is a server reached by host and port (PostgreSQL) rather than a file
    // (SQLite).
    bool runsOnServer() const { return isPostgres(); }
    // Whether the engine has login roles of its own (PostgreSQL), so that a user signs on as a
    // role of the server rather than by a users table.
    bool hasLoginRoles() const { return isPostgres(); }
    // Makes LIKE compare case-sensitively, as it does on PostgreSQL (SQLite folds ASCII letters
    // by default).
    TServerStatus makeLikeCaseSensitive(QSqlDatabase& db) const;

    // Whether a statement prepared earlier can still run on its connection (SQLite drops every
    // statement of a connection that is closed, even when opened again).
    bool statementValid(const QSqlQuery& q) const;
    // Whether the connection is closed or its server connection is gone (PostgreSQL), without a
    // round trip.
    bool connectionBroken(const QSqlDatabase& db) const;
    // The connection-lost probe: whether the connection still answers a statement (false when
    // closed, or when a trivial statement fails, its error in *error). Asked after a failure, to
    // tell a refusal from a connection that is gone.
    bool answers(const QSqlDatabase& db, QSqlError* error = nullptr) const;
    // The last message of the engine's connection: on PostgreSQL libpq's own (kept until the
    // driver closes it, also after it took the connection for closed), else the driver's last
    // error.
    QString connectionText(const QSqlDatabase& db) const;
    // What tells the engine's connection behind an open connection from the one it had before
    // it was opened again (on PostgreSQL also the server process); 0 when closed.
    static quint64 connectionId(const QSqlDatabase& db);
    // libpq's connection behind an open PostgreSQL connection, or nullptr.
    static pg_conn* postgresHandle(const QSqlDatabase& db);

    // The host and port, or the database file, a connection is actually on; empty when closed.
    QString serverName(const QSqlDatabase& db) const;

private:
    TEngineKind kind_ = TEngineKind::Unknown;
};

// Several reads seen at one state of the database: on SQLite, outside a transaction, the reads
// within its life share one read transaction (one snapshot and one taking of the file's locks
// instead of one per statement: a record's lists read at every step). Elsewhere it does nothing
// (on PostgreSQL a BEGIN and COMMIT would be two round trips more). Meant for selects only.
class TReadSnapshot {
public:
    explicit TReadSnapshot(const QSqlDatabase& db);
    ~TReadSnapshot();
    TReadSnapshot(const TReadSnapshot&) = delete;
    TReadSnapshot& operator=(const TReadSnapshot&) = delete;

private:
    sqlite3* lite_ = nullptr;  // set while its own read transaction is open
};
