// A provider of the application server: registered under its ProviderName with the table its
// changes go to and that table's key columns (without key columns it is read-only and refuses
// every change with a clear message). It takes the SQL hand-over (an array of 4096, 4097 and
// the SQL text), selects its rows by that SQL with the parameters' values bound, gives them in
// packets (TProviderCursor), and applies a change log with bound values only: an UPDATE or
// DELETE finds its row by the key and the original values of the other fields (null-safe) and
// must touch exactly one row, else the change is refused with code 1. New rows go in batches
// (several rows a statement); only when a batch fails are its rows tried one by one, each inside
// a savepoint where the engine needs one, so that every refused row gets its own error. Where a
// failure spoils the transaction (PostgreSQL), the apply first runs without those savepoints
// and, only when a statement fails, goes back to its start and runs again with them. A lock
// wait run out (rows or a file another connection holds) ends the apply at once, nothing of it
// kept. The original values are compared exactly: a real as the same double, a NUMERIC or a
// time by the engine's own text of it where the client keeps one. The table's description and
// the prepared statements are kept for the connection.
#pragma once

#include "platform/data/AppServer.h"
#include "platform/data/ProviderTypes.h"
#include "platform/data/TParams.h"
#include "platform/data/TProviderCursor.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class TSqlEngine;

// A column of the provider's table that a change's values go to.
struct TProviderColumn {
    int value;       // position in the change's values
    QString quoted;  // the table's column, quoted
    // Found again only by the engine's own text of its value (a time on PostgreSQL, where the
    // client's value has milliseconds and the engine microseconds): without that text the
    // column is left out of the check rather than refuse every change of the row.
    bool byTextOnly;
};

class TProvider {
public:
    TProvider(IAppServer& server, const TSqlEngine& engine, QString providerName, QString tableName,
              QStringList keyFields);

    QString ProviderName() const { return providerName_; }
    QString TableName() const { return tableName_; }
    QStringList KeyFields() const { return keyFields_; }
    bool IsReadOnly() const { return keyFields_.isEmpty(); }

    // The SQL hand-over: a list of the integers 4096 and 4097 and the SQL text makes that text
    // the provider's command; anything else is refused (and changes nothing).
    TServerStatus DataRequest(const QVariant& request);
    // The SQL the provider selects by; until a hand-over: every row of its table.
    QString CommandText() const;
    void SetCommandText(const QString& sql) { commandText_ = sql; }

    // Opens a selection by the command text with the parameters' values bound and reads the
    // first `packetRecords` rows (every row for −1). Null with the reason in `status`.
    std::unique_ptr<TProviderCursor> Open(const TParams& params, int packetRecords,
                                          TPacketSink& sink, TServerStatus& status);

    // Applies the changes (values by `fieldNames`); every refused change gives one error.
    // maxErrors < 0: no limit, every change that can be applied is kept. Otherwise, when more
    // than maxErrors changes are refused, the apply stops and nothing of it is kept (the
    // remaining changes are reported as not applied). Runs inside the connection's open
    // transaction when there is one, else in a transaction of its own. Returns the error count.
    // A new row sent without its key (an identity or serial column) is inserted alone and, with
    // `generated`, its values as the engine stored them are given back by the change's tag.
    int ApplyUpdates(const QStringList& fieldNames, const QList<TProviderChange>& changes,
                     int maxErrors, QList<TProviderError>& errors,
                     QHash<int, QVector<QVariant>>* generated = nullptr);

    // Reads one row of the table again, found by the key values in `values` (by `fieldNames`):
    // the fields that are columns of the table get the values stored now, the others keep
    // theirs. False when no row has that key any more, or when the engine failed (`status`).
    // `exact`, when given, gets the engine's text of each value that a value cannot hold
    // exactly (see TProviderChange::exact), an invalid entry for the others.
    bool RefreshRow(const QStringList& fieldNames, QVector<QVariant>& values,
                    TServerStatus& status, QVector<QVariant>* exact = nullptr);

private:
    // The table's description and its name as the engine stores it: the name as registered,
    // else as the engine folds an unquoted name (a table created as MASTER is "master" on
    // PostgreSQL). Empty when neither is found.
    // Kept for the connection it was read on, with the prepared statements of the applies.
    QSqlRecord describeTable(const QSqlDatabase& db, QString* storedName) const;
    void forgetConnection() const;
    class Apply;  // the steps of one ApplyUpdates

    IAppServer& server_;
    const TSqlEngine& engine_;
    QString providerName_;
    QString tableName_;
    QStringList keyFields_;
    std::shared_ptr<TSelectStatements> selects_ = std::make_shared<TSelectStatements>();

public:
    // The kept selects of another owner (say, of every server object on one connection), so
    // that a provider made again finds the statements prepared by the one before it.
    void ShareSelects(std::shared_ptr<TSelectStatements> selects) {
        if (selects) selects_ = std::move(selects);
    }

private:
    QString commandText_;
    QString parsedCommand_;  // the SQL last opened, and its placeholders
    TParsedSql parsed_;
    struct Described {
        quint64 connection = 0;
        QString storedName;
        QSqlRecord record;
        QStringList fieldNames;  // of the last apply, and where their values go
        QList<TProviderColumn> columns;
    };
    mutable Described described_;
    mutable QHash<QString, QSqlQuery> statements_;
    mutable QHash<QByteArray, QString> insertTexts_;  // an insert's text by its shape
    mutable QHash<QString, QByteArray> pipelineNames_;  // PostgreSQL: prepared for the pipeline
    mutable quint64 statementsConnection_ = 0;
};
