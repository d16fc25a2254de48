#include "register/RegisterFind.h"

#include "register/RecordRows.h"
#include "register/PgTextRows.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>

namespace rpt::reg {

bool validCriteria(const FindCriteria& criteria, QString* error) {
    static const QRegularExpression date(QStringLiteral("^[0-9]{7}$"));
    for (const QString* d : {&criteria.from, &criteria.to}) {
        if (d->isEmpty()) continue;
        // YYYMMDD of the ROC calendar: a day that exists (no 116/02/30).
        const bool ok = date.match(*d).hasMatch() &&
                        QDate(d->left(3).toInt() + 1911, d->mid(3, 2).toInt(), d->mid(5).toInt())
                            .isValid() &&
                        d->left(3).toInt() > 0;
        if (!ok) {
            *error = QString::fromUtf16(msg::kBadRocDate).arg(*d);
            return false;
        }
    }
    static const QRegularExpression regno(QStringLiteral("^[0-9]{1,8}$"));
    if (!criteria.regno.isEmpty() && !regno.match(criteria.regno).hasMatch()) {
        *error = QString::fromUtf16(msg::kBadRegno).arg(criteria.regno);
        return false;
    }
    if (!criteria.status.isEmpty() && !statuses().contains(criteria.status)) {
        *error = QString::fromUtf16(msg::kBadStatus).arg(criteria.status);
        return false;
    }
    return true;
}

namespace {

// Whether each packet can continue after the last number read at the cost of its own rows: the
// whole register (by its key), or a search of equal values only (their indexes give the rows of
// one value in number order: see the schema), or one register number.
bool pagedByNumber(const FindCriteria& c) {
    return c.companyPrefix.isEmpty() && c.from.isEmpty() && c.to.isEmpty();
}

// Whether the packets after a number depend on the values for their plan: a status alone, whose
// index serves a rare one and the key a common one (PostgreSQL plans such packets for their
// values, PgTextRows.h).
bool planForValues(const FindCriteria& c) {
    return pagedByNumber(c) && !c.status.isEmpty() && c.regno.isEmpty() && c.number <= 0;
}

// The rows of one of the search's statements.
std::optional<QList<FoundRow>> foundRows(Connection& c, const FindStatement& s, QString* error);

// The criteria's conditions, each after " AND ", with their values. A packet's test of its
// rows takes each column as an expression (`col || ''`, the same value) so that the engine reads
// the packet's rows by number instead of going through the condition's index again.
void addConditions(const FindCriteria& criteria, FindStatement& s, bool byIndex = true) {
    const auto col = [&](const char* name) -> QString {
        const QString c = QString::fromLatin1(name);
        return byIndex ? c : c + QStringLiteral(" || ''");
    };
    if (criteria.number > 0) {
        s.sql += QStringLiteral(" AND regnum = ?");
        s.values << criteria.number;
    }
    if (!criteria.regno.isEmpty()) {
        s.sql += QStringLiteral(" AND %1 = ?").arg(col("regno"));
        s.values << criteria.regno;
    }
    if (!criteria.companyPrefix.isEmpty()) {
        s.sql += QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(col("company"));
        s.values << criteria.companyPrefix
                 << QString(criteria.companyPrefix + QStringView(QChar::fromUcs4(0x10FFFF)));
    }
    if (!criteria.from.isEmpty()) {
        s.sql += QStringLiteral(" AND %1 >= ?").arg(col("received_roc"));
        s.values << criteria.from;
    }
    if (!criteria.to.isEmpty()) {
        s.sql += QStringLiteral(" AND %1 <= ?").arg(col("received_roc"));
        s.values << criteria.to;
    }
    if (!criteria.status.isEmpty()) {
        s.sql += QStringLiteral(" AND %1 = ?").arg(col("status"));
        s.values << criteria.status;
    }
}

QString selectColumns(Engine engine) {
    const QString received = engine == Engine::Postgres
                                 ? QStringLiteral(
                                       "to_char(received_at AT TIME ZONE 'UTC', "
                                       "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')")
                                 : QStringLiteral("received_at");
    return QStringLiteral(
               "SELECT regnum, %1, received_roc, kind_code, regno, company, cname, status, "
               "clerk, remark, check_message FROM application WHERE ")
        .arg(received);
}

// Runs a prepared statement; false with *error.
bool run(QSqlQuery& q, const FindStatement& s, QString* error) {
    for (qsizetype i = 0; i < s.values.size(); ++i) q.bindValue(int(i), s.values[i]);
    if (q.exec()) return true;
    *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
    return false;
}

QList<FoundRow> readRows(QSqlQuery& q) {
    QList<FoundRow> rows;
    while (q.next()) {
        FoundRow r;
        r.number = q.value(0).toLongLong();
        r.received = q.value(1).toString();
        r.receivedRoc = q.value(2).toString();
        r.kind = q.value(3).toString();
        r.regno = q.value(4).toString();
        r.company = q.value(5).toString();
        r.cname = q.value(6).toString();
        r.status = q.value(7).toString();
        r.clerk = q.value(8).toString();
        r.remark = q.value(9).toString();
        r.checkMessage = q.value(10).toString();
        rows.append(r);
    }
    q.finish();
    return rows;
}

std::optional<QList<FoundRow>> foundRows(Connection& c, const FindStatement& s, QString* error) {
    if (c.engine() == Engine::Postgres) {
        // The columns of selectColumns, as the server's text.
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
        if (!pgTextRows(c.db(), s.sql, s.values, s.planForValues, 11, take, error))
            return std::nullopt;
        return rows;
    }
    QSqlQuery* q = c.prepared(s.sql, error);
    if (!q || !run(*q, s, error)) return std::nullopt;
    return readRows(*q);
}

}  // namespace

FindStatement findStatement(Engine engine, const FindCriteria& criteria, qint64 after, int limit) {
    FindStatement s;
    s.sql = selectColumns(engine) + QStringLiteral("regnum > ?");
    s.values << after;
    addConditions(criteria, s);
    s.sql += QStringLiteral(" ORDER BY regnum LIMIT %1").arg(limit);
    s.planForValues = planForValues(criteria);
    return s;
}

FindStatement numbersStatement(const FindCriteria& criteria) {
    FindStatement s;
    s.sql = QStringLiteral("SELECT regnum FROM application WHERE 1=1");
    addConditions(criteria, s);
    s.sql += QStringLiteral(" ORDER BY regnum");
    return s;
}

FindStatement packetStatement(Engine engine, const FindCriteria& criteria,
                              const QList<qint64>& numbers, int limit) {
    FindStatement s;
    s.sql = selectColumns(engine);
    const qsizetype n = std::min<qsizetype>(numbers.size(), limit);
    if (numbers[n - 1] - numbers[0] < 16 * n) {
        // Numbers close together (the matches of a wide search mostly are): the range of them
        // in the table's order, the few others in it left out by the conditions.
        s.sql += QStringLiteral("regnum >= ? AND regnum <= ?");
        s.values << numbers[0] << numbers[n - 1];
    } else if (engine == Engine::Postgres) {
        // One array of the numbers (read from the register, never typed), bound as its text.
        QString array = QStringLiteral("{");
        for (qsizetype i = 0; i < numbers.size() && i < limit; ++i)
            array += (i ? QStringLiteral(",") : QString()) + QString::number(numbers[i]);
        s.sql += QStringLiteral("regnum = ANY (CAST(? AS BIGINT[]))");
        s.values << QString(array + u'}');
    } else {
        // As many places as the next power of two (a few statements kept, none too long).
        qsizetype places = 1;
        while (places < n) places *= 2;
        s.sql += QStringLiteral("regnum IN (") + QStringList(places, QStringLiteral("?")).join(u',') +
                 u')';
        for (qsizetype i = 0; i < places; ++i) s.values << numbers[std::min(i, n - 1)];
    }
    addConditions(criteria, s, false);
    s.sql += QStringLiteral(" ORDER BY regnum");
    return s;
}

Finder::Finder(Connection& c, FindCriteria criteria, int packetSize)
    : c_(c), criteria_(std::move(criteria)), packet_(packetSize) {}

std::optional<QList<FoundRow>> Finder::next(QString* error) {
    if (done_) return QList<FoundRow>();
    if (pagedByNumber(criteria_)) {
        std::optional<QList<FoundRow>> found =
            foundRows(c_, findStatement(c_.engine(), criteria_, after_, packet_), error);
        if (!found) return std::nullopt;
        QList<FoundRow>& rows = *found;
        if (rows.size() < packet_) done_ = true;
        if (!rows.isEmpty()) after_ = rows.back().number;
        return found;
    }
    if (!numbersRead_) {
        // Read whole and at once: nothing stays open between packets.
        const FindStatement s = numbersStatement(criteria_);
        QSqlQuery* q = c_.prepared(s.sql, error, true);
        if (!q || !run(*q, s, error)) return std::nullopt;
        while (q->next()) numbers_.append(q->value(0).toLongLong());
        q->finish();
        numbersRead_ = true;
    }
    // A packet whose rows all changed meanwhile is passed over, not taken for the end.
    while (taken_ < numbers_.size()) {
        const QList<qint64> mine = numbers_.mid(taken_, packet_);
        taken_ += mine.size();
        std::optional<QList<FoundRow>> rows =
            foundRows(c_, packetStatement(c_.engine(), criteria_, mine, packet_), error);
        if (!rows) return std::nullopt;
        if (taken_ >= numbers_.size()) done_ = true;
        if (!rows->isEmpty()) return rows;
    }
    done_ = true;
    return QList<FoundRow>();
}

}  // namespace rpt::reg
