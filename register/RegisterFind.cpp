#include "register/RegisterFind.h"

#include "register/RecordRows.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace rpt::reg {

bool validCriteria(const FindCriteria& criteria, QString* error) {
    static const QRegularExpression date(QStringLiteral("^[0-9]{7}$"));
    for (const QString* d : {&criteria.from, &criteria.to}) {
        if (!d->isEmpty() && !date.match(*d).hasMatch()) {
            *error = QString::fromUtf16(msg::kBadRocDate).arg(*d);
            return false;
        }
    }
    if (!criteria.status.isEmpty() && !statuses().contains(criteria.status)) {
        *error = QString::fromUtf16(msg::kBadStatus).arg(criteria.status);
        return false;
    }
    return true;
}

FindStatement findStatement(Engine engine, const FindCriteria& criteria, qint64 after, int limit) {
    FindStatement s;
    const QString received = engine == Engine::Postgres
                                 ? QStringLiteral(
                                       "to_char(received_at AT TIME ZONE 'UTC', "
                                       "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')")
                                 : QStringLiteral("received_at");
    s.sql = QStringLiteral(
                "SELECT regnum, %1, received_roc, kind_code, regno, company, cname, status, "
                "clerk, remark, check_message FROM application WHERE regnum > ?")
                .arg(received);
    s.values << after;
    if (criteria.number > 0) {
        s.sql += QStringLiteral(" AND regnum = ?");
        s.values << criteria.number;
    }
    if (!criteria.regno.isEmpty()) {
        s.sql += QStringLiteral(" AND regno = ?");
        s.values << criteria.regno;
    }
    if (!criteria.companyPrefix.isEmpty()) {
        s.sql += QStringLiteral(" AND company >= ? AND company < ?");
        s.values << criteria.companyPrefix
                 << QString(criteria.companyPrefix + QStringView(QChar::fromUcs4(0x10FFFF)));
    }
    if (!criteria.from.isEmpty()) {
        s.sql += QStringLiteral(" AND received_roc >= ?");
        s.values << criteria.from;
    }
    if (!criteria.to.isEmpty()) {
        s.sql += QStringLiteral(" AND received_roc <= ?");
        s.values << criteria.to;
    }
    if (!criteria.status.isEmpty()) {
        s.sql += QStringLiteral(" AND status = ?");
        s.values << criteria.status;
    }
    s.sql += QStringLiteral(" ORDER BY regnum LIMIT %1").arg(limit);
    return s;
}

Finder::Finder(Connection& c, FindCriteria criteria, int packetSize)
    : c_(c), criteria_(std::move(criteria)), packet_(packetSize) {}

std::optional<QList<FoundRow>> Finder::next(QString* error) {
    QList<FoundRow> rows;
    if (done_) return rows;
    const FindStatement s = findStatement(c_.engine(), criteria_, after_, packet_);
    QSqlQuery* prepared = c_.prepared(s.sql, error);
    if (!prepared) return std::nullopt;
    QSqlQuery& q = *prepared;
    for (const QVariant& v : s.values) q.addBindValue(v);
    if (!q.exec()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        return std::nullopt;
    }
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
    if (rows.size() < packet_) done_ = true;
    if (!rows.isEmpty()) after_ = rows.back().number;
    return rows;
}

}  // namespace rpt::reg
