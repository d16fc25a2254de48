// The search's statements run through Qt Sql on a Connection, each prepared once for the
// connection's lifetime.
#include "register/RegisterFind.h"

#include "framework/data/FailureText.h"
#include "register/PgTextRows.h"
#include "register/RecordRows.h"
#include "register/RegisterConnection.h"
#include "register/RegisterMessages.h"

#include "platform/data/SqlEngine.h"

#include <QSqlQuery>

namespace rpt::reg {
namespace {

// Binds and runs a kept statement; false with *error.
QSqlQuery* run(Connection& c, const FindStatement& s, QString* error, bool forwardOnly = false) {
    const Result<QSqlQuery*> prepared = c.prepared(s.sql, forwardOnly);
    if (!prepared) {
        *error = prepared.message();
        return nullptr;
    }
    QSqlQuery* q = *prepared;
    for (qsizetype i = 0; i < s.values.size(); ++i) q->bindValue(int(i), s.values[i]);
    if (q->exec()) return q;
    *error = FailureMessage(*q, msg::kSqlFailed);
    return nullptr;
}

// Reads every row of a run statement with read(q, row); a failure when a row after the first
// could not be read (the driver then ends next() as at the end).
template <typename Row, typename Read>
Result<QList<Row>> readAll(QSqlQuery& q, Read read) {
    QList<Row> rows;
    while (q.next()) rows.append(read(q));
    const bool broken = q.lastError().isValid();
    const QString message = broken ? FailureMessage(q, msg::kSqlFailed) : QString();
    q.finish();
    if (broken) return failed(message);
    return rows;
}

class SqlFindEngine : public FindEngine {
public:
    SqlFindEngine(Connection& c, std::unique_ptr<Connection> owned)
        : owned_(std::move(owned)), c_(c) {}

    Engine engine() const override { return c_.engine(); }

    Result<QList<FoundRow>> rows(const FindStatement& s) override {
        // Where the engine's rows can be read as its text (PostgreSQL, through libpq): without
        // the driver's QVariant per value, and planned for the values where the statement asks.
        if (TSqlEngine(c_.db()).readsRowsNatively()) return textRows(s);
        QString error;
        QSqlQuery* q = run(c_, s, &error);
        if (!q) return failed(error);
        return readAll<FoundRow>(*q, [](const QSqlQuery& at) {
            FoundRow r;
            r.number = at.value(0).toLongLong();
            r.received = at.value(1).toString();
            r.receivedRoc = at.value(2).toString();
            r.kind = at.value(3).toString();
            r.regno = at.value(4).toString();
            r.company = at.value(5).toString();
            r.cname = at.value(6).toString();
            r.status = at.value(7).toString();
            r.clerk = at.value(8).toString();
            r.remark = at.value(9).toString();
            r.checkMessage = at.value(10).toString();
            return r;
        });
    }

    Result<QList<qint64>> numbers(const FindStatement& s) override {
        // Forward-only: a long result read whole at once holds no rows already read.
        QString error;
        QSqlQuery* q = run(c_, s, &error, true);
        if (!q) return failed(error);
        return readAll<qint64>(*q, [](const QSqlQuery& at) { return at.value(0).toLongLong(); });
    }

    Result<QList<HistoryRow>> history(const FindStatement& s) override {
        QString error;
        QSqlQuery* q = run(c_, s, &error);
        if (!q) return failed(error);
        return readAll<HistoryRow>(*q, [](const QSqlQuery& at) {
            HistoryRow r;
            r.id = at.value(0).toLongLong();
            r.event = at.value(1).toString();
            r.oldStatus = at.value(2).toString();
            r.newStatus = at.value(3).toString();
            r.oldRemark = at.value(4).toString();
            r.newRemark = at.value(5).toString();
            r.user = at.value(6).toString();
            r.changedAt = at.value(7).toString();
            return r;
        });
    }

private:
    // The columns of the search's select, as the server's text.
    Result<QList<FoundRow>> textRows(const FindStatement& s) {
        QList<FoundRow> rows;
        const auto take = [&](const QByteArrayView* v) {
            const auto text = [&](int i) { return QString::fromUtf8(v[i].data(), v[i].size()); };
            FoundRow r;
            r.number = QByteArray::fromRawData(v[0].data(), v[0].size()).toLongLong();
            r.received = text(1);
            r.receivedRoc = text(2);
            r.kind = text(3);
            r.regno = text(4);
            r.company = text(5);
            r.cname = text(6);
            r.status = text(7);
            r.clerk = text(8);
            r.remark = text(9);
            r.checkMessage = text(10);
            rows.append(std::move(r));
        };
        QString error;
        if (!pgTextRows(c_.db(), s.sql, s.values, s.planForValues, 11, take, &error))
            return failed(error);
        return rows;
    }

    std::unique_ptr<Connection> owned_;
    Connection& c_;
};

}  // namespace

std::unique_ptr<FindEngine> sqlFindEngine(Connection& c) {
    return std::make_unique<SqlFindEngine>(c, nullptr);
}

std::unique_ptr<FindEngine> sqlFindEngine(std::unique_ptr<Connection> c) {
    Connection& ref = *c;
    return std::make_unique<SqlFindEngine>(ref, std::move(c));
}

Finder::Finder(Connection& c, FindCriteria criteria, int packetSize)
    : own_(sqlFindEngine(c)), e_(*own_), criteria_(std::move(criteria)), packet_(packetSize) {}

}  // namespace rpt::reg
