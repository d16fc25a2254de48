// Where the data side's connections get their settings: the engine, the database, the user,
// the time bounds, and the built-in test server of the server list. They come from an INI file
// of the user (RPT1106_DATA_SETTINGS names another one, else <config>/rpt1106/data.ini, else
// RPT1106DB.ini in the machine-wide folder); a missing file gives the defaults.
//
// No password is ever taken from here: PostgreSQL's own means serve (peer authentication, a
// password file named by PassFile or PGPASSFILE, a service file named by Service). A settings
// file holding a password key is refused as a whole, with a message that names no value; so is
// a file that cannot be read or holds a value that cannot be taken as written.
#pragma once

#include <QString>
#include <QStringList>

struct TConnectionSettings {
    // "QSQLITE" (one database file, no computer) or "QPSQL" (a database on a host).
    QString driver = QStringLiteral("QSQLITE");
    // SQLite: the database file. PostgreSQL: the database name (empty: libpq's default).
    QString databaseName;
    // PostgreSQL: the login. It names nobody on SQLite, where the data side has no user.
    QString userName;
    // libpq's service name (pg_service.conf) and password file; empty: libpq's defaults.
    QString service;
    QString passFile;
    QString sslMode;
    // The longest wait for one host, in seconds; libpq takes 2 at least.
    int connectTimeoutSeconds = 5;
    // The longest wait for the program launcher to take a message, in milliseconds.
    int launcherTimeoutMs = 3000;
    // The built-in test application server, first in the test list.
    QString testServer = QStringLiteral("localhost");
    // Why the file was refused, in the user's language; empty when it was fine.
    QString problem;
    // The file was refused: no connection is made with these settings, and every connect
    // fails with the problem as its message.
    bool refused = false;
    // The file the settings were read from, empty when none was found.
    QString sourceFile;

    static QString environmentVariable() { return QStringLiteral("RPT1106_DATA_SETTINGS"); }
    // The files looked at, in order; the first that exists is read.
    static QStringList searchPath();
    // Reads the first file of the search path, or the given file.
    static TConnectionSettings load(const QString& file = {});

    // Whether the driver's database is a server (host and port) rather than a file.
    bool onServer() const;
    // libpq's connection options without host, port, database and user (QtSql passes those):
    // the time bound always, then service, password file and SSL mode when set. Every value is
    // quoted as libpq reads it.
    QString connectOptions() const;
};
