/*
 * Rewrites a statement's placeholders into the numbered form libpq takes, and turns a libpq
 * failure into a QSqlError whose type and native code TSqlEngine::classify can sort.
 */
#include "platform/data/PgStatement.h"

#include "platform/data/PgApi.h"

namespace pgstatement {

QByteArray withDollarPlaceholders(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote closes the literal and opens it again at once, so 'it''s ?' keeps
            // its question mark.
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

QSqlError errorOf(PGconn* pg, const PGresult* r) {
    const char* state = r ? pq::PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString text =
        QString::fromUtf8(r ? pq::PQresultErrorMessage(r) : pq::PQerrorMessage(pg)).trimmed();
    // classify() needs this type: a lost connection may come without any SQLSTATE.
    const bool lost = pq::PQstatus(pg) == CONNECTION_BAD;
    return QSqlError(QStringLiteral("QPSQL: statement failed"), text,
                     lost ? QSqlError::ConnectionError : QSqlError::StatementError,
                     QString::fromLatin1(state ? state : ""));
}

}  // namespace pgstatement
