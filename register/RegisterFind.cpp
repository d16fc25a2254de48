#include "register/RegisterFind.h"


#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QDate>

namespace rpt::reg {

namespace {

// Whether the text is from min to max ASCII digits.
bool digits(const QString& s, qsizetype min, qsizetype max) {
    if (s.size() < min || s.size() > max) return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

Result<> validCriteria(const FindCriteria& criteria) {
    for (const QString* d : {&criteria.from, &criteria.to}) {
        if (d->isEmpty()) continue;
        // YYYMMDD of the ROC calendar: a day that exists (no 116/02/30).
        const bool ok = digits(*d, 7, 7) &&
                        QDate(d->left(3).toInt() + 1911, d->mid(3, 2).toInt(), d->mid(5).toInt())
                            .isValid() &&
                        d->left(3).toInt() > 0;
        if (!ok) return badValue(QString::fromUtf16(msg::kBadRocDate).arg(*d));
    }
    if (!criteria.regno.isEmpty() && !digits(criteria.regno, 1, 8))
        return badValue(QString::fromUtf16(msg::kBadRegno).arg(criteria.regno));
    if (!criteria.status.isEmpty() && !statuses().contains(criteria.status))
        return badValue(QString::fromUtf16(msg::kBadStatus).arg(criteria.status));
    return {};
}

namespace {

// Whether each packet can continue after the last number read at the cost of its own rows: the
// whole register (by its key), or a search of equal values only (their indexes give the rows of
// one value in number order: see the schema), or one register number.
bool pagedByNumber(const FindCriteria& c) {
    return c.companyPrefix.isEmpty() && c.from.isEmpty() && c.to.isEmpty();
}

// Whether the packets after a number depend on the values for their plan: a status alone, whose
// index serves a rare one and the key a common one (RegisterFindSql.cpp reads such packets on
// PostgreSQL planned for their values).
bool planForValues(const FindCriteria& c) {
    return pagedByNumber(c) && !c.status.isEmpty() && c.regno.isEmpty() && c.number <= 0;
}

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

FindStatement historyStatement(Engine engine, qint64 number) {
    const QString at = engine == Engine::Postgres ? QStringLiteral(
                                                        "to_char(changed_at AT TIME ZONE 'UTC', "
                                                        "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                                                  : QStringLiteral("changed_at");
    FindStatement s;
    s.sql = QStringLiteral(
                "SELECT id, event, old_status, new_status, old_remark, new_remark, db_user, %1 "
                "FROM status_history WHERE regnum = ? ORDER BY id")
                .arg(at);
    s.values << number;
    return s;
}

Finder::Finder(FindEngine& engine, FindCriteria criteria, int packetSize)
    : e_(engine), criteria_(std::move(criteria)), packet_(packetSize) {}

Finder::~Finder() = default;

Result<QList<FoundRow>> Finder::next() {
    if (done_) return QList<FoundRow>();
    if (pagedByNumber(criteria_)) {
        Result<QList<FoundRow>> rows = e_.rows(findStatement(e_.engine(), criteria_, after_, packet_));
        if (!rows) return rows;
        if (rows->size() < packet_) done_ = true;
        if (!rows->isEmpty()) after_ = rows->back().number;
        return rows;
    }
    if (!numbersRead_) {
        Result<QList<qint64>> numbers = e_.numbers(numbersStatement(criteria_));
        if (!numbers) return numbers.failure();
        numbers_ = std::move(*numbers);
        numbersRead_ = true;
    }
    // A packet whose rows all changed meanwhile is passed over, not taken for the end.
    while (taken_ < numbers_.size()) {
        const QList<qint64> mine = numbers_.mid(taken_, packet_);
        taken_ += mine.size();
        Result<QList<FoundRow>> rows = e_.rows(packetStatement(e_.engine(), criteria_, mine, packet_));
        if (!rows) return rows;
        if (taken_ >= numbers_.size()) done_ = true;
        if (!rows->isEmpty()) return rows;
    }
    done_ = true;
    return QList<FoundRow>();
}

}  // namespace rpt::reg
