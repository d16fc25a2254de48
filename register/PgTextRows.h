// The rows of one select on PostgreSQL read through libpq (platform/data/PgRows.h), every value
// taken as the server's text, without the driver's conversion of each into a QVariant: for the
// register's searches, whose rows go out as text. The statement is prepared on the server for
// the connection, or planned for its values where the best plan depends on them (a status
// alone: one of four values, very unequal in count; a plan made once for any status walks the
// whole register for a rare one).
#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

namespace rpt::reg {

// Hands each row's values (a view per column, no data for null) to `row`; the statement gives
// at most a packet's rows, read as one result. False with *error (the register's message).
bool pgTextRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                bool planForValues, int columns,
                const std::function<void(const QByteArrayView* values)>& row, QString* error);

}  // namespace rpt::reg
