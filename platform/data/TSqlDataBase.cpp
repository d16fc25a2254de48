/*
 * Starts, commits and rolls back transactions on one connection, asking the engine for the current
 * state each time instead of keeping a flag. On SQLite, BEGIN and COMMIT go through statements
 * kept prepared between calls; other engines use their own begin and Qt's commit. Commit reports
 * success only if the engine is idle afterwards.
 */
#include "platform/data/TSqlDataBase.h"

#include "platform/data/DataMessages.h"
#include "platform/data/LiteRows.h"

#include <QSqlError>

TServerStatus TSqlDataBase::StartTransaction() {
    if (!db_.isOpen()) return TServerStatus::failure(datamsg::notConnected());
    // PostgreSQL only warns about a second BEGIN and SQLite refuses it: refuse on both.
    if (engine_.transactionState(db_) != TTransactionState::Idle)
        return TServerStatus::failure(datamsg::transactionOpen());
    QSqlError error;
    // IMMEDIATE takes SQLite's write lock at once, so a competing writer shows up here and not at
    // the first change.
    const bool begun = engine_.isSqlite()
                           ? runKept(begin_, QStringLiteral("BEGIN IMMEDIATE"), &error)
                           : engine_.beginTransaction(db_, &error);
    if (!begun) return engine_.failure(error, datamsg::statementFailed());
    return TServerStatus::success();
}

// A new QSqlQuery has an empty text, so the first call prepares it; later calls reuse it until the
// engine finds it invalid. The error is written only on failure.
bool TSqlDataBase::runKept(QSqlQuery& kept, const QString& sql, QSqlError* error) {
    if (!engine_.statementValid(kept) || kept.lastQuery() != sql) {
        kept = QSqlQuery(db_);
        if (!kept.prepare(sql)) {
            *error = kept.lastError();
            return false;
        }
    }
    // With no native statement handle, Qt runs the query instead. The span is empty because these
    // statements have no parameters.
    if (sqlite3_stmt* stmt = literows::statementOf(kept))
        return literows::run(stmt, std::span<const QVariant* const>(), error);
    if (kept.exec()) {
        // Resets the statement but keeps it prepared for the next call.
        kept.finish();
        return true;
    }
    *error = kept.lastError();
    return false;
}

TServerStatus TSqlDataBase::Commit() {
    if (!db_.isOpen()) return TServerStatus::failure(datamsg::notConnected());
    const TTransactionState state = engine_.transactionState(db_);
    if (state == TTransactionState::Idle) return TServerStatus::failure(datamsg::noTransaction());
    if (state == TTransactionState::Failed) {
        // The engine would answer COMMIT with a rollback; say so instead of reporting success.
        db_.rollback();
        return TServerStatus::failure(datamsg::commitRolledBack());
    }
    QSqlError error;
    const bool committed = engine_.isSqlite()
                               ? runKept(commit_, QStringLiteral("COMMIT"), &error)
                               : db_.commit();
    if (!committed) {
        // Whatever the engine's reason (a busy SQLite file, a lost connection), nothing is kept:
        // a commit that cannot finish is rolled back, and the message says so.
        if (!engine_.isSqlite()) error = db_.lastError();
        TServerStatus st = engine_.failure(error, datamsg::commitRolledBack());
        // Replaces whatever message failure() chose, keeping its other details.
        st.message = datamsg::commitRolledBack();
        // A busy SQLite COMMIT leaves the transaction open, which would make the next
        // StartTransaction fail.
        if (engine_.transactionState(db_) != TTransactionState::Idle) db_.rollback();
        return st;
    }
    if (engine_.transactionState(db_) != TTransactionState::Idle) {
        db_.rollback();
        return TServerStatus::failure(datamsg::commitRolledBack());
    }
    return TServerStatus::success();
}

TServerStatus TSqlDataBase::Rollback() {
    if (!db_.isOpen()) return TServerStatus::failure(datamsg::notConnected());
    // A Failed transaction passes this check, since rolling back is how it ends.
    if (engine_.transactionState(db_) == TTransactionState::Idle)
        return TServerStatus::failure(datamsg::noTransaction());
    if (!db_.rollback()) return engine_.failure(db_.lastError(), datamsg::statementFailed());
    return TServerStatus::success();
}

// Failed counts as well, because that transaction stays open until it is rolled back.
bool TSqlDataBase::InTransaction() const {
    const TTransactionState state = engine_.transactionState(db_);
    return state == TTransactionState::Active || state == TTransactionState::Failed;
}
