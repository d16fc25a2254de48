// The search's rows on PostgreSQL read through libpq (platform/data/PgRows.h), every value taken
// as the server's text, without the driver's conversion of each into a QVariant; a statement
// prepared on the server for the connection, or planned for its values where the best plan
// depends on them (a status alone: one of four values, very unequal in count; a plan made once
// for any status walks the whole register for a rare one).
#pragma once

#include "register/RegisterFind.h"

#include <QSqlDatabase>

#include <optional>

namespace rpt::reg {

std::optional<QList<FoundRow>> pgFoundRows(const QSqlDatabase& db, const FindStatement& s,
                                           bool planForValues, QString* error);

}  // namespace rpt::reg
