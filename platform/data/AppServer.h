// What the framework's data side relies on of an application server: a server object with
// providers, an optional transaction interface, and its name. Here the application server is a
// database engine reached through QtSql (SQLite embedded, or PostgreSQL on one host of a list);
// the providers resolve to tables of that database.
#pragma once

#include <QString>
#include <QVariant>

class QSqlDatabase;
class TProvider;

// The outcome of one call to the server: ok, or a message for the user with the engine's own
// code and text kept apart (PostgreSQL's codes hold letters). Every call of a server object (the
// server, its providers and cursors, the transaction interface) answers one and never throws; the
// data sets above turn a failed one into EDatabaseError.
struct TServerStatus {
    bool ok = true;
    QString message;     // Traditional Chinese, for the user
    QString nativeCode;  // the engine's code (SQLSTATE, SQLite extended code), may be empty
    QString nativeText;  // the engine's own text, for a detail line or the log

    static TServerStatus success() { return {}; }
    static TServerStatus failure(QString message, QString nativeCode = {},
                                 QString nativeText = {}) {
        return {false, std::move(message), std::move(nativeCode), std::move(nativeText)};
    }
    explicit operator bool() const { return ok; }
};

// The server's transaction interface. Maps to the engine's own transaction on the server's
// connection; InTransaction answers from the engine itself, so it is right also after a failed
// statement or a BEGIN sent as SQL. A Commit that the engine turned into a rollback is a failure.
class IDataBase {
public:
    virtual ~IDataBase() = default;
    virtual TServerStatus StartTransaction() = 0;
    virtual TServerStatus Commit() = 0;
    virtual TServerStatus Rollback() = 0;
    virtual bool InTransaction() const = 0;
};

// The application-server object of a connection.
class IAppServer {
public:
    virtual ~IAppServer() = default;
    // The transaction interface, or nullptr when the server offers none. Never raises.
    virtual IDataBase* dataBase() = 0;
    // Host and port (or the database file) actually connected; a failure is an empty string.
    virtual QString GetServerName() const = 0;
    // The provider registered under the name, or nullptr.
    virtual TProvider* provider(const QString& providerName) = 0;
    // The connection the providers use.
    virtual QSqlDatabase database() const = 0;
    // False once the database connection has gone (closed, or ended by the engine): the
    // server object is of no further use, a new connection is needed.
    virtual bool Alive() const { return true; }
    // What the engine last said of its connection (why it went), for a detail line.
    virtual QString ConnectionText() const { return {}; }
};
