// What the two readers and writers that talk to libpq directly (the row reader and the insert
// pipeline) share: the driver's '?' placeholders in libpq's form, and a failed statement as the
// QSqlError the rest of the data layer reads.
#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QString>

#include <libpq-fe.h>

namespace pgstatement {

// "?" outside quoted text becomes $1, $2, …; the text in UTF-8.
QByteArray withDollarPlaceholders(const QString& sql);

// The error of result r, or of the connection when r is null; a connection that went away is a
// connection error, with the SQLSTATE as the native code.
QSqlError errorOf(PGconn* pg, const PGresult* r);

}  // namespace pgstatement
