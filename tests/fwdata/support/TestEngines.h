// The two engines the data tests run on, from one table of rows ("engine": sqlite, postgres),
// with the small schema of the data tests: a master table and a detail table with a foreign key,
// and the user and role tables of the logon. Roles: QUERY (query only), EDIT (query, add and
// modify), ALL (all four); on PostgreSQL each is also a group role whose grants match.
#pragma once

#include "support/PgCluster.h"

#include "framework/data/UserLogon.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace engines {

inline void addEngineRows() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

struct Engine {
    QString kind;
    QString admin;   // connection name of the administrator (schema, checks from outside)
    QString server;  // connection name of the program's server settings
    bool postgres() const { return kind == QLatin1String("postgres"); }
};

inline bool exec(const QString& connection, const QString& sql, QString* error = nullptr) {
    QSqlQuery q(QSqlDatabase::database(connection));
    if (q.exec(sql)) return true;
    if (error) *error = q.lastError().text() + QStringLiteral(" [") + sql + QStringLiteral("]");
    return false;
}

inline PgCluster* cluster(QString* error) {
    static std::unique_ptr<PgCluster> c;
    static bool tried = false;
    static QString why;
    if (!tried) {
        tried = true;
        c = std::make_unique<PgCluster>();
        if (!c->start(&why)) c.reset();
    }
    if (!c && error) *error = why;
    return c.get();
}

inline QTemporaryDir& tempDir() {
    static QTemporaryDir d;
    return d;
}

inline const char* kSchema[] = {
    "CREATE TABLE ROLES (ROLE_ID VARCHAR(10) PRIMARY KEY, RIGHTS INTEGER NOT NULL)",
    "CREATE TABLE USERS (USER_ID VARCHAR(40) PRIMARY KEY, PWD VARCHAR(255),"
    " ROLE_ID VARCHAR(10) REFERENCES ROLES (ROLE_ID))",
    "CREATE TABLE MASTER (M_ID INTEGER PRIMARY KEY, M_NAME VARCHAR(40), M_DATE DATE,"
    " M_AMOUNT INTEGER)",
    "CREATE TABLE DETAIL (M_ID INTEGER NOT NULL REFERENCES MASTER (M_ID), D_NO INTEGER NOT NULL,"
    " D_TEXT VARCHAR(40), PRIMARY KEY (M_ID, D_NO))",
    "INSERT INTO ROLES VALUES ('QUERY', 8)",
    "INSERT INTO ROLES VALUES ('EDIT', 11)",
    "INSERT INTO ROLES VALUES ('ALL', 15)",
};

inline const char* kPgGrants[] = {
    "CREATE ROLE query NOLOGIN",
    "CREATE ROLE edit NOLOGIN",
    "CREATE ROLE \"all\" NOLOGIN",
    "GRANT SELECT ON ROLES, USERS, MASTER, DETAIL TO query, edit, \"all\"",
    "GRANT INSERT, UPDATE ON MASTER, DETAIL TO edit, \"all\"",
    "GRANT DELETE ON MASTER, DETAIL TO \"all\"",
};

// A fresh engine with the schema; each call gives new tables (a new file, or a new database on
// the shared cluster). Skips the test when PostgreSQL cannot be started.
inline Engine open(const QString& kind, QString* error) {
    static int serial = 0;
    ++serial;
    Engine e;
    e.kind = kind;
    e.admin = kind + QStringLiteral("-admin-%1").arg(serial);
    e.server = kind + QStringLiteral("-server-%1").arg(serial);
    if (kind == QLatin1String("sqlite")) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), e.admin);
        db.setDatabaseName(tempDir().path() + QStringLiteral("/db%1.sqlite").arg(serial));
        if (!db.open()) {
            *error = db.lastError().text();
            return {};
        }
        exec(e.admin, QStringLiteral("PRAGMA foreign_keys=ON"));
        QSqlDatabase s = QSqlDatabase::cloneDatabase(db, e.server);
        s.open();
        exec(e.server, QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        PgCluster* c = cluster(error);
        if (!c) return {};
        const QString dbName = QStringLiteral("t%1").arg(serial);
        {
            QSqlDatabase root = c->adminConnection(e.admin + QStringLiteral("-root"));
            if (!root.open()) {
                *error = root.lastError().text();
                return {};
            }
            exec(root.connectionName(), QStringLiteral("CREATE DATABASE ") + dbName);
            root.close();
        }
        QSqlDatabase::removeDatabase(e.admin + QStringLiteral("-root"));
        QSqlDatabase a = c->adminConnection(e.admin);
        a.setDatabaseName(dbName);
        if (!a.open()) {
            *error = a.lastError().text();
            return {};
        }
        QSqlDatabase s = c->serverSettings(e.server);
        s.setDatabaseName(dbName);
    }
    for (const char* sql : kSchema)
        if (!exec(e.admin, QString::fromUtf8(sql), error)) return {};
    if (e.postgres()) {
        // Roles are cluster-wide: created once, granted in every database.
        static bool groups = false;
        for (int i = 0; i < 3; ++i)
            if (!groups) exec(e.admin, QString::fromUtf8(kPgGrants[i]));
        groups = true;
        for (int i = 3; i < 6; ++i)
            if (!exec(e.admin, QString::fromUtf8(kPgGrants[i]), error)) return {};
    }
    return e;
}

// A user of the program playing the role (QUERY, EDIT, ALL).
inline bool addUser(const Engine& e, const QString& id, const QString& password,
                    const QString& role, QString* error) {
    QSqlQuery q(QSqlDatabase::database(e.admin));
    q.prepare(QStringLiteral("INSERT INTO USERS (USER_ID, PWD, ROLE_ID) VALUES (?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(e.postgres() ? QVariant() : QVariant(TUserLogon::HashPassword(password)));
    q.addBindValue(role);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    if (e.postgres()) {
        // Test identifiers and passwords are plain constants of the tests.
        exec(e.admin, QStringLiteral("DROP ROLE IF EXISTS ") + id);
        return exec(
            e.admin,
            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                .arg(id, password.toUpper(),
                     role == QLatin1String("ALL") ? QStringLiteral("\"all\"") : role.toLower()),
            error);
    }
    return true;
}

}  // namespace engines
