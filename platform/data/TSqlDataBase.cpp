#include "platform/data/TSqlDataBase.h"

#include "platform/data/DataMessages.h"

#include <QSqlError>

TServerStatus TSqlDataBase::StartTransaction() {
    if (!db_.isOpen()) return TServerStatus::failure(datamsg::notConnected());
    // PostgreSQL only warns about a second BEGIN and SQLite refuses it: refuse on both.
    if (engine_.transactionState(db_) != TTransactionState::Idle)
        return TServerStatus::failure(datamsg::transactionOpen());
    QSqlError error;
    if (!engine_.beginTransaction(db_, &error))
        return engine_.failure(error, datamsg::statementFailed());
    return TServerStatus::success();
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
    if (!db_.commit()) {
        // Whatever the engine's reason (a busy SQLite file, a lost connection), nothing is kept:
        // a commit that cannot finish is rolled back, and the message says so.
        TServerStatus st = engine_.failure(db_.lastError(), datamsg::commitRolledBack());
        st.message = datamsg::commitRolledBack();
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
    if (engine_.transactionState(db_) == TTransactionState::Idle)
        return TServerStatus::failure(datamsg::noTransaction());
    if (!db_.rollback()) return engine_.failure(db_.lastError(), datamsg::statementFailed());
    return TServerStatus::success();
}

bool TSqlDataBase::InTransaction() const {
    const TTransactionState state = engine_.transactionState(db_);
    return state == TTransactionState::Active || state == TTransactionState::Failed;
}
