/*
 * Sends a list of statements to PostgreSQL in one pipeline, without waiting for each answer, and
 * then collects the results in the order sent. Everything runs on the Qt driver's own connection,
 * which must be idle on entry and has to leave pipeline mode before the driver can use it normally
 * again. A single sync point closes the batch, so after a server error the statements behind it
 * are skipped. The caller gets the index of a failed statement, or -1.
 */
#include "platform/data/PgPipeline.h"

#include "platform/data/PgApi.h"
#include "platform/data/PgStatement.h"
#include "platform/data/SqlEngine.h"

#include <atomic>
#include <vector>

namespace pgpipeline {

// The counter is atomic, so threads asking at the same time get different names; the first is
// rpt_pipe_1.
QByteArray newStatementName() {
    static std::atomic<quint64> serial{0};
    return QByteArrayLiteral("rpt_pipe_") + QByteArray::number(++serial);
}

// run does not check kinds itself, so a value refused here, a double for example, must not reach
// it.
bool canBind(const QVariant& v) {
    if (v.isNull()) return true;
    switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

int run(const QSqlDatabase& db, const QList<Statement>& statements, QSqlError* error) {
    PGconn* pg = TSqlEngine::postgresHandle(db);
    if (!pg || pq::PQtransactionStatus(pg) == PQTRANS_ACTIVE || !pq::PQenterPipelineMode(pg)) {
        *error = QSqlError(QStringLiteral("QPSQL: statement failed"),
                           pg ? QString::fromUtf8(pq::PQerrorMessage(pg)).trimmed() : QString(),
                           QSqlError::ConnectionError);
        return 0;
    }
    int failed = -1;
    int sent = 0;
    for (const Statement& s : statements) {
        // These vectors own the bytes that params points into, so they must live until the send
        // calls below have copied them.
        std::vector<QByteArray> texts;
        std::vector<const char*> params;
        std::vector<int> lengths, formats;
        texts.reserve(s.values.size());
        for (const QVariant& v : s.values) {
            // A null pointer is how libpq is told NULL; an empty non-null text gives a valid
            // pointer and arrives as an empty string.
            if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull()) ||
                (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull())) {
                texts.emplace_back();
                params.push_back(nullptr);
                lengths.push_back(0);
                formats.push_back(0);
                continue;
            }
            // Bytes go in binary format with their length, since libpq reads a text parameter only
            // up to its first zero byte.
            const bool binary = v.typeId() == QMetaType::QByteArray;
            if (binary)
                texts.push_back(v.toByteArray());
            else if (v.typeId() == QMetaType::Bool)
                texts.push_back(v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f"));
            else
                texts.push_back(v.toString().toUtf8());
            params.push_back(texts.back().constData());
            lengths.push_back(int(texts.back().size()));
            formats.push_back(binary ? 1 : 0);
        }
        // Without a name the statement is parsed and run in one go. With a name and prepare set it
        // is prepared and then executed; with a name alone it must already be prepared on this
        // connection.
        if (s.name.isEmpty() || s.prepare) {
            const QByteArray sql = pgstatement::withDollarPlaceholders(s.sql);
            const bool ok =
                s.name.isEmpty()
                    ? pq::PQsendQueryParams(pg, sql.constData(), int(params.size()), nullptr,
                                        params.data(), lengths.data(), formats.data(), 0)
                    : pq::PQsendPrepare(pg, s.name.constData(), sql.constData(), int(params.size()),
                                    nullptr);
            if (!ok) break;
        }
        if (!s.name.isEmpty() &&
            !pq::PQsendQueryPrepared(pg, s.name.constData(), int(params.size()), params.data(),
                                 lengths.data(), formats.data(), 0))
            break;
        ++sent;
    }
    const bool synced = pq::PQpipelineSync(pg) == 1;
    if (sent < statements.size()) {
        failed = sent;
        *error = pgstatement::errorOf(pg, nullptr);
    }
    // Each command's results end with a null (a statement prepared here is two commands); the
    // sync point gives its own result.
    for (int i = 0; i < sent; ++i) {
        const int commands = !statements[i].name.isEmpty() && statements[i].prepare ? 2 : 1;
        for (int c = 0; c < commands; ++c) {
            while (PGresult* r = pq::PQgetResult(pg)) {
                const ExecStatusType st = pq::PQresultStatus(r);
                // Only the first failure is kept, as the server reports the statements after it
                // merely as aborted.
                if (failed < 0 && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
                    failed = i;
                    *error = pgstatement::errorOf(pg, r);
                }
                pq::PQclear(r);
            }
        }
    }
    if (synced) {
        // The sync result must be read as well, because libpq will not leave pipeline mode while
        // results are waiting.
        while (PGresult* r = pq::PQgetResult(pg)) {
            const bool sync = pq::PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            pq::PQclear(r);
            if (sync) break;
        }
    }
    // If leaving is refused, the remaining results are drained and it is tried once more.
    if (!pq::PQexitPipelineMode(pg)) {
        while (PGresult* r = pq::PQgetResult(pg)) pq::PQclear(r);
        pq::PQexitPipelineMode(pg);
    }
    return failed;
}

}  // namespace pgpipeline
