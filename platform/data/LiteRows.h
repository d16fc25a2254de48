// Reading the rows of a SELECT that Qt's SQLite driver prepared, straight from the engine: the
// values bound and every row handed to a sink as the driver would have given it (the same value
// kinds), without the driver's row cache and a QVariant per value. Used for the statements the
// providers keep on SQLite, where a short list is read again at every step and the driver's
// handling costs as much as the engine's own work. The driver keeps owning the statement (it
// finalizes it when the connection closes); this only resets it.
#pragma once

#include <QList>
#include <QSqlError>
#include <QVariantList>

#include <span>

class QSqlQuery;
class TPacketSink;
struct sqlite3_stmt;

namespace literows {

// Whether the values can be bound here exactly as the driver binds them (null, booleans,
// integers, doubles, text, bytes; other kinds go through the driver).
bool canBind(const QVariantList& values);
bool canBind(std::span<const QVariant* const> values);

// The SQLite statement the driver prepared for the query, or null (not SQLite, not prepared,
// or finalized since: the connection was closed).
sqlite3_stmt* statementOf(const QSqlQuery& query);

// The value of a column of the current row as the driver gives it: integers as qint64, reals
// as double, text as QString, blobs as QByteArray, NULL as a null QString.
QVariant valueAt(sqlite3_stmt* stmt, int column);

struct Result {
    int rows = 0;
    QVariantList lastKey;  // the key columns of row keyAtRow, when it was read
};

// Binds the values to the statement's "?" placeholders in order, steps through every row and
// hands each to the sink (which must accept them: TPacketSink::acceptsLiteRows), then resets
// the statement. keyColumns of the row numbered keyAtRow (1-based; 0 for none) are kept in
// the result. False with *error, as the driver would report it, when a value cannot be bound
// or a row cannot be read (rows before it were handed over).
bool read(sqlite3_stmt* stmt, const QVariantList& values, int columns,
          const QList<int>& keyColumns, int keyAtRow, TPacketSink& sink, Result& result,
          QSqlError* error);

// Binds the values as read() does and runs a statement that gives no rows (an insert), then
// resets it; false with *error as the driver would report it.
bool run(sqlite3_stmt* stmt, const QVariantList& values, QSqlError* error);

// The same for a statement that gives back one row (an insert with RETURNING): its values, as
// valueAt gives them, in *row (left empty when it gave none).
bool runReturning(sqlite3_stmt* stmt, const QVariantList& values, QVector<QVariant>* row,
                  QSqlError* error);

// The same with the values by reference (none copied), for a writer that binds many.
bool run(sqlite3_stmt* stmt, std::span<const QVariant* const> values, QSqlError* error);
bool runReturning(sqlite3_stmt* stmt, std::span<const QVariant* const> values,
                  QVector<QVariant>* row, QSqlError* error);

}  // namespace literows
