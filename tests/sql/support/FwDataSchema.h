// The small schema of the data side's tests: a master table and a detail table whose rows
// refer to it by a foreign key, a few master rows with their details, and an application server
// over a connection with a provider for each table.
#pragma once

#include "SqlTestDb.h"

#include "platform/data/TSqlAppServer.h"

#include <QSqlQuery>
#include <memory>

namespace fwschema {

inline const char* const kTables[] = {
    "CREATE TABLE MASTER (M_ID INTEGER PRIMARY KEY, M_NAME VARCHAR(40), M_DATE DATE,"
    " M_AMOUNT INTEGER)",
    "CREATE TABLE DETAIL (M_ID INTEGER NOT NULL REFERENCES MASTER (M_ID), D_NO INTEGER NOT NULL,"
    " D_TEXT VARCHAR(40), PRIMARY KEY (M_ID, D_NO))",
    "CREATE TABLE NOTE (M_ID INTEGER NOT NULL REFERENCES MASTER (M_ID), N_NO INTEGER NOT NULL,"
    " N_TEXT VARCHAR(40), PRIMARY KEY (M_ID, N_NO))",
    "INSERT INTO MASTER VALUES (1, '甲', '2024-01-02', 10)",
    "INSERT INTO MASTER VALUES (2, 'O''Brien', '2024-02-03', 20)",
    "INSERT INTO MASTER VALUES (3, '許功蓋', NULL, NULL)",
    "INSERT INTO DETAIL VALUES (1, 1, 'a')",
    "INSERT INTO DETAIL VALUES (1, 2, 'b')",
    "INSERT INTO DETAIL VALUES (2, 1, 'c')",
    "INSERT INTO NOTE VALUES (1, 1, 'n')",
};

inline bool create(QSqlDatabase& db, QString* error) {
    QSqlQuery q(db);
    for (const char* sql : kTables)
        if (!q.exec(QString::fromUtf8(sql))) {
            *error = q.lastError().text() + QStringLiteral(" [") + QString::fromUtf8(sql) +
                     QLatin1Char(']');
            return false;
        }
    return true;
}

// The server with the providers MASTER (key M_ID), DETAIL and NOTE (keys M_ID and the number).
// busyTimeoutMs: how long a statement waits for a lock another connection holds.
inline std::unique_ptr<TSqlAppServer> server(QSqlDatabase db, int busyTimeoutMs = 5000) {
    auto s = std::make_unique<TSqlAppServer>(db, busyTimeoutMs);
    s->RegisterProvider(QStringLiteral("MASTER"), QStringLiteral("master"),
                        {QStringLiteral("M_ID")});
    s->RegisterProvider(QStringLiteral("DETAIL"), QStringLiteral("detail"),
                        {QStringLiteral("M_ID"), QStringLiteral("D_NO")});
    s->RegisterProvider(QStringLiteral("NOTE"), QStringLiteral("note"),
                        {QStringLiteral("M_ID"), QStringLiteral("N_NO")});
    return s;
}

inline int count(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(sql, db);
    return q.next() ? q.value(0).toInt() : -1;
}

}  // namespace fwschema

// The fresh database of the test row's engine with the schema; db is the connection that made it.
#define FWSCHEMA_FRESH(fresh, db)                                                    \
    SQLTEST_FRESH(fresh);                                                            \
    QSqlDatabase db = fresh.connect();                                               \
    do {                                                                             \
        QString fwschemaError_;                                                      \
        QVERIFY2(fwschema::create(db, &fwschemaError_), qPrintable(fwschemaError_)); \
    } while (false)
