// Several statements sent to PostgreSQL in one round trip (libpq's pipeline mode) on the
// connection behind a QtSql connection, their values bound as parameters: byte arrays in
// binary, numbers, truth values and texts as text. Once a statement fails the server skips the
// rest; every result is consumed before returning, so the connection is free again for QtSql.
// For statements that give no rows back.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

namespace pgpipeline {

struct Statement {
    QString sql;  // positional "?" placeholders
    QVariantList values;
    // With a name, the statement runs as that prepared statement of the connection, prepared
    // first (in the same round trip) when `prepare` is set; without, it is parsed each time.
    QByteArray name;
    bool prepare = false;
};

// A name no statement of this process has had.
QByteArray newStatementName();

// Whether a value is one the pipeline binds (null, text, bytes, whole numbers, truth values).
bool canBind(const QVariant& value);

// -1 when every statement ran; else the index of the first that failed (or of the first not
// sent), with its error in *error.
int run(const QSqlDatabase& db, const QList<Statement>& statements, QSqlError* error);

}  // namespace pgpipeline
