// The server's transaction interface on a QtSql connection: the engine's own transaction, with
// InTransaction asked of the engine (right also after a failed statement or a BEGIN sent as
// SQL). Commit fails when no transaction is open, and when the engine turned the commit into a
// rollback (PostgreSQL after a failed statement): the caller learns that nothing was kept.
#pragma once

#include "platform/data/AppServer.h"
#include "platform/data/SqlEngine.h"

#include <QSqlDatabase>
#include <QSqlQuery>

class TSqlDataBase : public IDataBase {
public:
    TSqlDataBase(QSqlDatabase db, const TSqlEngine& engine) : db_(std::move(db)), engine_(engine) {}

    TServerStatus StartTransaction() override;
    TServerStatus Commit() override;
    TServerStatus Rollback() override;
    bool InTransaction() const override;

private:
    TServerStatus run(const QString& sql);
    // SQLite: the statement of that text, prepared once for the connection and run by the
    // engine itself (a transaction per imported file starts and commits through these).
    bool runKept(QSqlQuery& kept, const QString& sql, QSqlError* error);
    QSqlDatabase db_;
    const TSqlEngine& engine_;
    QSqlQuery begin_, commit_;
};
