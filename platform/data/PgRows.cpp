#include "platform/data/PgRows.h"

#include "platform/data/DataMessages.h"
#include "platform/data/PacketSink.h"
#include "platform/data/SqlEngine.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QVarLengthArray>

#include "platform/data/PgApi.h"
#include "platform/data/PgStatement.h"

#include <vector>

namespace pgrows {

namespace {

// PostgreSQL's type numbers (pg_type.oid) that QtSql maps to other than text.
TFieldType fieldTypeOf(Oid type) {
    switch (type) {
        case 16:  // bool
            return ftBoolean;
        case 20:  // int8
            return ftLargeint;
        case 21:  // int2
        case 23:  // int4
        case 24:  // regproc
        case 26:  // oid
        case 28:  // xid
        case 29:  // cid
            return ftInteger;
        case 700:   // float4
        case 701:   // float8
        case 1700:  // numeric
            return ftFloat;
        case 1082:  // date
            return ftDate;
        case 1083:  // time
        case 1266:  // timetz
            return ftTime;
        case 1114:  // timestamp
        case 1184:  // timestamptz
            return ftDateTime;
        case 17:  // bytea
            return ftBlob;
        default:
            return ftString;
    }
}

QByteArray paramText(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate).toLatin1();
        case QMetaType::QTime:
            return v.toTime().toString(Qt::ISODateWithMs).toLatin1();
        case QMetaType::QDateTime:
            return v.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
        default:
            return v.toString().toUtf8();
    }
}

// The statements prepared on the server for the selects read here, by connection (its id
// names the server session, so a new connection at the same address starts afresh) and text.
// A select read again (a detail list at every step, the next packet) then skips the server's
// parse; a bounded number per connection, the rest read unprepared.
struct PreparedSession {
    QHash<QByteArray, QByteArray> names;
};

QHash<quint64, PreparedSession>& preparedSessions() {
    static QHash<quint64, PreparedSession> sessions;
    return sessions;
}

// Connections of other threads read through the same list.
QMutex& preparedLock() {
    static QMutex lock;
    return lock;
}

// A prepared select that failed (its table changed under it, say) is prepared anew next time.
void forgetPrepared(const QSqlDatabase& db, const QByteArray& text) {
    const QMutexLocker locked(&preparedLock());
    const auto it = preparedSessions().find(TSqlEngine::connectionId(db));
    if (it != preparedSessions().end()) it->names.remove(text);
}

QByteArray preparedName(PGconn* pg, const QSqlDatabase& db, const QByteArray& text, int params,
                        QSqlError* error) {
    const QMutexLocker locked(&preparedLock());
    QHash<quint64, PreparedSession>& sessions = preparedSessions();
    static quint64 counter = 0;
    const quint64 id = TSqlEngine::connectionId(db);
    if (!sessions.contains(id) && sessions.size() >= 64) sessions.clear();
    PreparedSession& s = sessions[id];
    if (const auto it = s.names.constFind(text); it != s.names.constEnd()) return it.value();
    if (s.names.size() >= 64) return {};
    const QByteArray name = "rpt_select_" + QByteArray::number(++counter);
    if (!pq::PQsendPrepare(pg, name.constData(), text.constData(), params, nullptr)) {
        *error = pgstatement::errorOf(pg, nullptr);
        return {};
    }
    bool ok = true;
    while (PGresult* r = pq::PQgetResult(pg)) {
        if (pq::PQresultStatus(r) != PGRES_COMMAND_OK && ok) {
            ok = false;
            *error = pgstatement::errorOf(pg, r);
        }
        pq::PQclear(r);
    }
    if (!ok) return {};
    s.names.insert(text, name);
    return name;
}

}  // namespace

bool canBind(const QVariantList& values) {
    for (const QVariant& v : values)
        if (v.typeId() == QMetaType::QByteArray) return false;
    return true;
}

namespace {

// The field definitions of a result's columns.
void takeFieldDefs(const PGresult* r, TFieldDefs& defs) {
    defs.Clear();
    for (int c = 0; c < pq::PQnfields(r); ++c) {
        TFieldDef d;
        d.Name = QString::fromUtf8(pq::PQfname(r, c));
        d.DataType = fieldTypeOf(pq::PQftype(r, c));
        const int mod = pq::PQfmod(r, c);
        if (d.DataType == ftString && mod > 4) d.Size = mod - 4;
        defs.Add(d);
    }
}

// A cell's text as the sink takes it: null as a null view, bytea unescaped into decoded (which
// the view then points into, until the next row).
QByteArrayView cellOf(const PGresult* r, int t, int c, bool bytea, QByteArray& decoded) {
    if (pq::PQgetisnull(r, t, c)) return QByteArrayView();
    const char* v = pq::PQgetvalue(r, t, c);
    if (!bytea) return QByteArrayView(v, pq::PQgetlength(r, t, c));
    size_t n = 0;
    unsigned char* raw = pq::PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
    decoded = raw ? QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(n))
                  : QByteArray("");
    if (raw) pq::PQfreemem(raw);
    return decoded.isEmpty() ? QByteArrayView("", 0) : QByteArrayView(decoded);
}

// The key columns' values of row t.
QVariantList keyOf(const PGresult* r, int t, const QList<int>& keyColumns) {
    QVariantList key;
    for (int k : keyColumns)
        key << (pq::PQgetisnull(r, t, k) ? QVariant()
                                         : QVariant(QString::fromUtf8(pq::PQgetvalue(r, t, k),
                                                                      pq::PQgetlength(r, t, k))));
    return key;
}

// One reading; mayPrepare: through a statement prepared on the server (outside a transaction
// only), *named telling whether one was used.
TServerStatus readOnce(const QSqlDatabase& db, const TSqlEngine& engine, const QString& sql,
                       const QVariantList& values, bool takeDefs, TFieldDefs& defs,
                       const QList<int>& keyColumns, TPacketSink& sink, Result& result,
                       bool mayPrepare, bool whole, bool* named) {
    *named = false;
    result = {};
    PGconn* pg = TSqlEngine::postgresHandle(db);
    if (!pg) return TServerStatus::failure(datamsg::notConnected());
    std::vector<QByteArray> texts;
    std::vector<const char*> params;
    texts.reserve(values.size());
    for (const QVariant& v : values) {
        if (v.isNull()) {
            params.push_back(nullptr);
            continue;
        }
        texts.push_back(paramText(v));
        params.push_back(texts.back().constData());
    }
    // Results of an earlier statement still on the way would refuse the new one; the driver
    // drops them the same way before a statement of its own.
    while (PGresult* pending = pq::PQgetResult(pg)) pq::PQclear(pending);
    const QByteArray text = pgstatement::withDollarPlaceholders(sql);
    QSqlError refused;
    const QByteArray name =
        mayPrepare && pq::PQtransactionStatus(pg) == PQTRANS_IDLE
            ? preparedName(pg, db, text, static_cast<int>(params.size()), &refused)
            : QByteArray();
    *named = !name.isEmpty();
    // The engine's refusal of the statement is the reader's answer (in a transaction it
    // spoils it, as running the statement would).
    if (refused.type() != QSqlError::NoError)
        return engine.failure(refused, datamsg::statementFailed());
    const bool sent =
        name.isEmpty()
            ? pq::PQsendQueryParams(pg, text.constData(), static_cast<int>(params.size()),
                                    nullptr, params.data(), nullptr, nullptr, 0)
            : pq::PQsendQueryPrepared(pg, name.constData(), static_cast<int>(params.size()),
                                      params.data(), nullptr, nullptr, 0);
    if (!sent) return engine.failure(pgstatement::errorOf(pg, nullptr), datamsg::statementFailed());
    // A result of unknown size comes a row at a time (memory stays flat); a short one whole (one
    // result, not one per row).
    if (!whole) pq::PQsetSingleRowMode(pg);

    QSqlError failure;
    bool failed = false;
    bool haveDefs = !takeDefs;
    QVarLengthArray<QByteArrayView, 32> row;
    QVarLengthArray<bool, 32> bytea;
    std::vector<QByteArray> decoded;
    PGresult* lastRow = nullptr;
    int lastAt = 0;  // the last row's place in lastRow
    // Every result is read, also after a failure, so that the connection is free afterwards.
    while (PGresult* r = pq::PQgetResult(pg)) {
        const ExecStatusType status = pq::PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            const int columns = pq::PQnfields(r);
            if (!haveDefs) {
                takeFieldDefs(r, defs);
                haveDefs = true;
            }
            if (row.size() != columns) {
                row.resize(columns);
                bytea.resize(columns);
                decoded.resize(columns);
                for (int c = 0; c < columns; ++c) bytea[c] = pq::PQftype(r, c) == 17;
            }
            const int tuples = failed ? 0
                               : status == PGRES_SINGLE_TUPLE ? 1
                                                              : pq::PQntuples(r);
            for (int t = 0; t < tuples; ++t) {
                for (int c = 0; c < columns; ++c) row[c] = cellOf(r, t, c, bytea[c], decoded[c]);
                sink.addTextRow(defs, row.constData());
                ++result.rows;
            }
            if (tuples > 0) {
                // The last row stays until the next one comes: its keys are read at the end.
                if (lastRow) pq::PQclear(lastRow);
                lastRow = r;
                lastAt = tuples - 1;
                continue;
            }
        } else if (!failed) {
            failed = true;
            failure = pgstatement::errorOf(pg, r);
        }
        pq::PQclear(r);
    }
    if (lastRow) {
        result.lastKey = keyOf(lastRow, lastAt, keyColumns);
        pq::PQclear(lastRow);
    }
    if (failed) {
        if (!name.isEmpty()) forgetPrepared(db, text);
        return engine.failure(failure, datamsg::statementFailed());
    }
    return TServerStatus::success();
}

}  // namespace

TServerStatus read(const QSqlDatabase& db, const TSqlEngine& engine, const QString& sql,
                   const QVariantList& values, bool takeDefs, TFieldDefs& defs,
                   const QList<int>& keyColumns, TPacketSink& sink, Result& result,
                   Planning planning, bool shortResult) {
    bool named = false;
    const TServerStatus st = readOnce(db, engine, sql, values, takeDefs, defs, keyColumns, sink,
                                      result, planning == Planning::Kept, shortResult, &named);
    // A prepared statement the server no longer runs as it was prepared (its table changed
    // since): read unprepared, as nothing was read and no transaction was spoiled.
    PGconn* pg = TSqlEngine::postgresHandle(db);
    if (!st && named && result.rows == 0 && pg && pq::PQtransactionStatus(pg) == PQTRANS_IDLE)
        return readOnce(db, engine, sql, values, takeDefs, defs, keyColumns, sink, result, false,
                        shortResult, &named);
    return st;
}

}  // namespace pgrows
