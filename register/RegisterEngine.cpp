/*
 * Builds SQL text for the register and runs none of it. The engine given to the constructor
 * becomes a TSqlEngine, whose runsOnServer() picks one of two constant tables at each call. The
 * methods return a table entry as it stands or with the caller's names put in; an empty result
 * means the engine has no such statement, so there is nothing to execute.
 */
#include "register/RegisterEngine.h"

namespace rpt::reg {
namespace {

// The register's SQL that differs by engine; %1 stands for a column where one is given.
struct EngineTexts {
    const char* lockSuffix;
    const char* token;
    const char* utcTime;
    const char* localTime;
    const char* schemaLock;
    const char* snapshot;
    const char* metaTableCount;
    const char* summaryTable;
    const char* daysBetween;
};

// Entries are matched to the fields by position alone. SQLite refuses a statement whose INDEXED BY
// index is missing or unusable, so application_summary must exist and suit the query.
constexpr EngineTexts kSqlite{
    "",
    "",
    "%1",
    "strftime('%Y-%m-%d %H:%M:%S', %1, 'localtime')",
    "",
    "",
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'register_meta'",
    "application %1 INDEXED BY application_summary",
    "julianday(%2) - julianday(%1)",
};

// The token and the advisory lock last until the transaction ends, so both belong inside one; the
// snapshot statement must come before the transaction's first query.
constexpr EngineTexts kPostgres{
    " FOR UPDATE",
    "SELECT set_config('rpt1106.change_token', ?, true)",
    "to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')",
    "to_char(%1, 'YYYY-MM-DD HH24:MI:SS')",
    "SELECT pg_advisory_xact_lock(11060001)",
    "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY",
    "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND "
    "tablename = 'register_meta'",
    "application %1",
    "CAST(EXTRACT(EPOCH FROM %2 - %1) AS DOUBLE PRECISION) / 86400.0",
};

TEngineKind kindOf(Engine e) {
    return e == Engine::Postgres ? TEngineKind::PostgreSQL : TEngineKind::SQLite;
}

const EngineTexts& textsOf(const TSqlEngine& sql) {
    return sql.runsOnServer() ? kPostgres : kSqlite;
}

QString withColumn(const char* text, const QString& column) {
    return QString::fromLatin1(text).replace(QLatin1String("%1"), column);
}

}  // namespace

RegisterEngine::RegisterEngine(Engine e) : sql_(kindOf(e)) {}

// The suffix goes at the very end, so the select must be complete and carry no closing semicolon.
QString RegisterEngine::lockedForChange(const QString& select) const {
    return select + QLatin1String(textsOf(sql_).lockSuffix);
}

QString RegisterEngine::tokenStatement() const {
    return QString::fromLatin1(textsOf(sql_).token);
}

QString RegisterEngine::utcTimeText(const QString& column) const {
    return withColumn(textsOf(sql_).utcTime, column);
}

QString RegisterEngine::localTimeText(const QString& column) const {
    return withColumn(textsOf(sql_).localTime, column);
}

// For "a.id" as "id", SQLite gets "a.id AS id" and PostgreSQL "CAST(a.id AS INTEGER) AS id".
QString RegisterEngine::asInteger(const QString& column, const QString& as) const {
    const QString name = as.isEmpty() ? column : as;
    // A file's integer column is read as it is.
    if (!sql_.runsOnServer()) return name == column ? column : column + QStringLiteral(" AS ") + name;
    return QStringLiteral("CAST(%1 AS INTEGER) AS %2").arg(column, name);
}

QString RegisterEngine::schemaLockStatement() const {
    return QString::fromLatin1(textsOf(sql_).schemaLock);
}

QString RegisterEngine::snapshotStatement() const {
    return QString::fromLatin1(textsOf(sql_).snapshot);
}

QString RegisterEngine::metaTableCount() const {
    return QString::fromLatin1(textsOf(sql_).metaTableCount);
}

QString RegisterEngine::summaryTable(const QString& alias) const {
    return withColumn(textsOf(sql_).summaryTable, alias);
}

// Positive when to is the later time: on SQLite, from "a" and to "b" give "julianday(b) -
// julianday(a)".
QString RegisterEngine::daysBetween(const QString& from, const QString& to) const {
    return withColumn(textsOf(sql_).daysBetween, from).replace(QLatin1String("%2"), to);
}

}  // namespace rpt::reg
