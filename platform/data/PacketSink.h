// The receiver of a packet's rows: what the cursor (TProviderCursor.h) and the engines' own row
// readers (PgRows.h, LiteRows.h) hand rows to, apart from both.
#pragma once

#include "platform/data/TFieldDef.h"

#include <QByteArrayView>

class QSqlQuery;
struct sqlite3_stmt;

// Receives the rows of a packet, one query position at a time.
class TPacketSink {
public:
    virtual ~TPacketSink() = default;
    virtual void addRow(const QSqlQuery& query, int columns) = 0;
    // A sink that also takes a row as the engine's text says so; the cursor then reads
    // PostgreSQL through libpq, without the driver's conversion of every value. Each view holds a
    // column's text (UTF-8; byte columns already decoded), or no data for null.
    virtual bool acceptsText() const { return false; }
    virtual void addTextRow(const TFieldDefs& /*defs*/, const QByteArrayView* /*values*/) {}
    // A sink that also takes a row from the current row of a SQLite statement, as the driver
    // would give its values (see LiteRows.h); the cursor then steps kept statements itself.
    virtual bool acceptsLiteRows() const { return false; }
    virtual void addLiteRow(sqlite3_stmt* /*stmt*/, int /*columns*/) {}
};
