// Where the register lives: an SQLite file, or a PostgreSQL database on one or more hosts.
// The command line's WHERE is an SQLite file's path, a PostgreSQL connection URI
// (postgresql://user@h1:p1,h2:p2/db?sslmode=…) or "service=NAME"; without it, the server list
// of QVTACFG.ini when it names hosts, else the user's own register file. A URI holding a
// password is refused: a command line shows in the process list.
// Hosts under Patroni name their REST endpoints beside the hosts: in a URI the parameter
// patroni=r1,r2,… (one per host, in order; libpq never sees it), in QVTACFG.ini the section
// [Patroni] with the keys of the server list (APServer1=host:8008 beside APServer1=host:5432).
// leader_wait=SECONDS (URI) or [Register] LeaderWait bounds a writer's wait for a leader.
#pragma once

#include "register/RegisterResult.h"

#include <QList>
#include <QString>

#include <optional>

namespace rpt::reg {

enum class Engine { Sqlite, Postgres };

struct PgHost {
    QString host;
    int port = 0;  // 0: libpq's default
    // The host's Patroni REST endpoint ("host:port" or an http(s) URL), empty when the host
    // does not run under Patroni. With endpoints a writer connects only to the host whose
    // Patroni holds the leader key.
    QString rest;
};

struct Location {
    Engine engine = Engine::Sqlite;
    QString sqlitePath;   // Sqlite
    bool sqliteCreate = false;  // Sqlite: a missing file is made (the user's own, register init)
    QString sqliteGroup;        // Sqlite: made for the clerks of this group (register init)
    QList<PgHost> hosts;  // Postgres: walked in order; empty with a service
    QString service;      // Postgres: a pg_service.conf entry, libpq walks its hosts
    QString database;     // Postgres: empty for libpq's default
    QString user;         // Postgres: empty for libpq's default (PGUSER, the login name)
    QStringList options;  // Postgres: further key=value connection options, checked
    // Postgres with REST endpoints: how long a writer waits for a leader to be named (a
    // failover under way) before it gives up.
    int leaderWaitSeconds = 40;
    bool hasRestEndpoints() const;
    // What the messages call it: the path, or the hosts and database (never a password).
    QString display() const;
};

// The database name used with the server list of QVTACFG.ini unless its [Register] section
// names another under "Database".
inline constexpr char kDefaultPgDatabase[] = "rpt1106_register";

// The user's own register file in the user's data folder.
QString defaultSqlitePath();

// The location named by WHERE; a failure for a URI that holds a password or cannot be read.
Result<Location> parseWhere(const QString& where);

// The location without --db: the hosts of the [APServer] keys 1 to 30 of QVTACFG.ini in the
// system folder (each "host" or "host:port", with its [Patroni] endpoint when there is one)
// and its [Register] Database, else the user's own file. The user's own settings come on top
// (RegisterSettings.h).
Location defaultLocation();

}  // namespace rpt::reg
