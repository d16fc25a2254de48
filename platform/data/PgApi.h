// The few libpq functions the data layer calls on the PostgreSQL driver's own connection,
// reached through libpq as the driver loaded it: a program that never opens a PostgreSQL
// database (the window, the command-line tool) does not load libpq and the score of
// libraries behind it at its start. Call load() before any of them; a connection handle of
// the driver means libpq is in the process already, so load() then always succeeds.
#pragma once

#include <libpq-fe.h>

#define RPT_PQ_FUNCTIONS(X)                                                                   \
    X(PQclear) X(PQerrorMessage) X(PQfmod) X(PQfname) X(PQfreemem) X(PQftype) X(PQgetResult) \
    X(PQgetisnull) X(PQgetlength) X(PQgetvalue) X(PQhost) X(PQnfields) X(PQport)             \
    X(PQresultErrorField) X(PQresultErrorMessage) X(PQresultStatus) X(PQsendQueryParams)     \
    X(PQsetSingleRowMode) X(PQstatus) X(PQtransactionStatus) X(PQunescapeBytea)              \
    X(PQenterPipelineMode) X(PQexitPipelineMode) X(PQpipelineSync) X(PQsendPrepare)          \
    X(PQsendQueryPrepared) X(PQbackendPID) X(PQescapeIdentifier) X(PQescapeLiteral)         \
    X(PQencryptPasswordConn) X(PQpingParams) X(PQconnectdb) X(PQconnectionNeedsPassword)    \
    X(PQfinish) X(PQsocket) X(PQntuples)

namespace pq {

#define RPT_PQ_DECLARE(name) extern decltype(&::name) name;
RPT_PQ_FUNCTIONS(RPT_PQ_DECLARE)
#undef RPT_PQ_DECLARE

// Opens libpq once; false when it is not on this system or lacks one of the functions.
bool load();

}  // namespace pq
