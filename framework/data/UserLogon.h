// The logon of a user component, one design for both engines. The user table (TableName,
// ID_FIELD, ROLE_FIELD) names each user and the role the user plays; the role table beside it
// (RoleTableName, ROLE_ID_FIELD, RIGHTS_FIELD) gives that role's right bits.
// - SQLite: PASSWORD_FIELD holds only an Argon2id hash of the (upper-cased) password, checked
//   here; the program's own connection goes on being used.
// - PostgreSQL: the identifier and password connect as that user's database role, so the
//   database checks them and its grants enforce the rights as well; nothing of the password is
//   stored or kept by the program.
// A wrong identifier and a wrong password give the same message. From the third failure for one
// identifier, each further try first waits twice as long as the one before (1 s, 2 s, … up to
// 30 s); a success clears the count. The clock is replaceable so that tests need not sleep.
// Every step answers a TLogonResult and never throws: a refused sign-on is an answer for the
// window to show, not a fault.
#pragma once

#include <QHash>
#include <QString>

#include <memory>

class TCustomUSER;
class QSqlDatabase;

class TLogonClock {
public:
    virtual ~TLogonClock() = default;
    virtual qint64 nowMs() const;
    // Waits while the user-interface thread goes on painting (a local event loop).
    virtual void waitMs(qint64 ms);
};

struct TLogonResult {
    bool ok = false;
    QString message;         // for the user, Traditional Chinese; empty on success
    QString connectionName;  // the connection the data side works on once signed on
    qint64 waitedMs = 0;     // how long this try was held back
};

class TUserLogon {
public:
    // serverConnection: the name of the program's connection (QSqlDatabase); on PostgreSQL its
    // host, port, database and options are taken and the user's own connection is opened.
    TUserLogon(TCustomUSER* user, QString serverConnection, TLogonClock* clock = nullptr);
    ~TUserLogon();

    // Checks the identifier and password (the password is upper-cased first, as the user
    // component keeps it); on success the user's ID is set, its role takes the rights of the
    // user's role (announced), OnLogonSuccess is raised. OnLogon is raised before the check.
    TLogonResult Logon(const QString& id, const QString& password);
    // Signs on with the user component's ID and Password, as the program set them.
    TLogonResult LogonAsSet();
    bool signedOn() const { return m_signedOn; }
    QString connectionName() const { return m_connection; }

    // Changes the signed-on user's password: both entries must match and not be empty.
    // SQLite: a fresh hash is stored; PostgreSQL: the role's password is changed (sent only as
    // the server's own SCRAM verifier, quoted by the server library).
    TLogonResult ChangePassword(const QString& newPassword, const QString& confirm);

    // Failures counted for the identifier since its last success.
    int failures(const QString& id) const { return m_failures.value(id.trimmed()).count; }
    // The wait before the next try for the identifier (0 when none is due).
    qint64 nextWaitMs(const QString& id) const;

    // The Argon2id hash string (libsodium) of the upper-cased password, for PASSWORD_FIELD.
    static QString HashPassword(const QString& password);
    static bool VerifyPassword(const QString& hash, const QString& password);
    // A table or column name the logon may use in SQL (a plain, optionally schema-qualified,
    // identifier); the logon refuses any other.
    static bool IsPlainIdentifier(const QString& name);

    // Messages.
    static QString WrongCredentialsText();
    static QString NoServerText();
    static QString UserTableText();
    static QString PasswordsDifferText();
    static QString EmptyPasswordText();
    static QString NotSignedOnText();
    static QString ChangeFailedText();

private:
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
        qint64 lastDelay = 0;
    };
    TLogonResult check(const QString& id, const QString& password);
    TLogonResult checkSqlite(const QString& id, const QString& password);
    TLogonResult checkPostgres(const QString& id, const QString& password);
    // What the user table says of an identifier: the user's hash (when wanted) and the role's
    // rights, no such user, or a table that cannot be read (UserTableText).
    struct UserRow {
        enum State { Unreadable, NoSuchUser, Found } state = Unreadable;
        QString hash;
        quint8 rights = 0;
    };
    UserRow readUser(const QSqlDatabase& db, const QString& id, bool withHash) const;
    void dropOwnConnection();

    TCustomUSER* m_user;
    QString m_server;
    TLogonClock* m_clock;
    std::unique_ptr<TLogonClock> m_ownClock;  // the clock when none was given
    QHash<QString, Failures> m_failures;
    bool m_signedOn = false;
    QString m_id;
    QString m_connection;
    bool m_ownConnection = false;
};
