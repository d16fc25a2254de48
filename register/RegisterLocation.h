// Where the register lives: an SQLite file, or a PostgreSQL database on one or more hosts.
// The command line's WHERE is an SQLite file's path, a PostgreSQL connection URI
// (postgresql://user@h1:p1,h2:p2/db?sslmode=…) or "service=NAME"; without it, the server list
// of QVTACFG.ini when it names hosts, else the user's own register file. A URI holding a
// password is refused: a command line shows in the process list.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace rpt::reg {

enum class Engine { Sqlite, Postgres };

struct PgHost {
    QString host;
    int port = 0;  // 0: libpq's default
};

struct Location {
    Engine engine = Engine::Sqlite;
    QString sqlitePath;   // Sqlite
    QList<PgHost> hosts;  // Postgres: walked in order; empty with a service
    QString service;      // Postgres: a pg_service.conf entry, libpq walks its hosts
    QString database;     // Postgres: empty for libpq's default
    QString user;         // Postgres: empty for libpq's default (PGUSER, the login name)
    QStringList options;  // Postgres: further key=value connection options, checked
    // What the messages call it: the path, or the hosts and database (never a password).
    QString display() const;
};

// The database name used with the server list of QVTACFG.ini unless its [Register] section
// names another under "Database".
inline constexpr char kDefaultPgDatabase[] = "rpt1106_register";

// The user's own register file in the user's data folder.
QString defaultSqlitePath();

// The location named by WHERE; std::nullopt with *error for a URI that holds a password or
// cannot be read.
std::optional<Location> parseWhere(const QString& where, QString* error);

// The location without --db: the hosts of the [APServer] keys 1 to 30 of QVTACFG.ini in the
// system folder (each "host" or "host:port") and its [Register] Database, else the user's own
// file. The user's own settings come on top (RegisterSettings.h).
Location defaultLocation();

}  // namespace rpt::reg
