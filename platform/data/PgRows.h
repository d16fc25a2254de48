// Reading the rows of one SELECT on PostgreSQL through libpq, on the connection behind a QtSql
// connection: the values bound as text parameters, the rows streamed one at a time (single-row
// mode) to a sink as the server's text, and every result consumed before returning, so that
// nothing stays open on the connection. Used where the driver's conversion of every value into a
// QVariant would cost more than the rows themselves.
#pragma once

#include "platform/data/AppServer.h"
#include "platform/data/TFieldDef.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class TPacketSink;
class TSqlEngine;

namespace pgrows {

// Whether the values can go as text parameters (byte arrays cannot).
bool canBind(const QVariantList& values);

struct Result {
    int rows = 0;
    QVariantList lastKey;  // the key columns' text in the last row read
};

// How a statement is sent: as one prepared on the server for the connection (its parse kept;
// the server may then plan it once for any values), or parsed and planned for its values each
// time (a statement whose best plan depends on the values, read a few times).
enum class Planning { Kept, ForValues };

// Runs the SQL (positional "?" placeholders) with the values; sets `defs` from the result when
// `takeDefs`; hands every row to the sink; keeps the key columns of the last row. `shortResult`:
// the statement gives at most a packet's rows, taken as one result (else a row at a time, so that
// a long result holds no more than a row in memory).
TServerStatus read(const QSqlDatabase& db, const TSqlEngine& engine, const QString& sql,
                   const QVariantList& values, bool takeDefs, TFieldDefs& defs,
                   const QList<int>& keyColumns, TPacketSink& sink, Result& result,
                   Planning planning = Planning::Kept, bool shortResult = false);

}  // namespace pgrows
