/*
 * Counts applications by month, status and clerk over a span of received dates and turns the
 * figures into tables, CSV and JSON. summaryQuery writes the SQL of one figure, readSummary runs
 * all four in one transaction into a Summary, and the functions after it work on that object
 * without the database. Dates are seven-digit ROC texts and months their first five digits, so
 * 1130507 falls in 11305 and text order is date order. readSummary does not call validSpan, so a
 * typed span has to be checked beforehand.
 */
#include "register/RegisterSummary.h"

#include "framework/data/FailureText.h"
#include "platform/text/RocDate.h"
#include "register/RegisterEngine.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace rpt::reg {
namespace {

// The span's bounds as bound values: an open side is the widest seven-digit text.
QVariantList spanValues(const SummarySpan& span) {
    // The lower bound comes first, matching the two placeholders of spanOn. Text comparison works
    // because both sides have seven digits.
    return {span.from.isEmpty() ? QStringLiteral("0000000") : span.from,
            span.to.isEmpty() ? QStringLiteral("9999999") : span.to};
}

// The statuses as SQL literals: the program's own constants, never typed text.
QString literals(const QStringList& values) {
    // Quotes inside a value are not escaped, so a status with an apostrophe in it would break the
    // SQL.
    QStringList quoted;
    for (const QString& v : values) quoted << u'\'' + v + u'\'';
    return quoted.join(u',');
}

// The span on the received date, which the summary index leads with.
QString spanOn(const QString& table) {
    // The placeholders are positional and summaryQuery supplies just two values, so a statement
    // can use this condition once.
    return QStringLiteral("%1received_roc >= ? AND %1received_roc <= ?").arg(table);
}

}  // namespace

QStringList decidedStatuses() {
    // This and openStatuses go by position in statuses(): the first two are open, the next two
    // decided. Reordering that list shifts the figures without any error.
    const QStringList all = statuses();
    return {all[2], all[3]};
}

QStringList openStatuses() {
    const QStringList all = statuses();
    return {all[0], all[1]};
}

// Each bound is checked by itself and an empty one is skipped. Their order is not compared: a span
// whose start lies after its end passes here and matches no row.
Result<> validSpan(const SummarySpan& span) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{7}$"));
    for (const QString* d : {&span.from, &span.to})
        if (!d->isEmpty() && (!digits.match(*d).hasMatch() || !rocdate::isValid(*d, dmmYMD)))
            return badValue(QString::fromUtf16(msg::kBadRocDate).arg(*d));
    return {};
}

SummaryQuery summaryQuery(Engine engine, SummaryFigure figure, const SummarySpan& span) {
    const QString decided = literals(decidedStatuses());
    // SQLite would take the status index and read the wide rows: the summary index is named.
    const RegisterEngine facts(engine);
    const auto from = [&facts](const char* alias) { return facts.summaryTable(QLatin1String(alias)); };
    // Every figure binds the same two values; whatever else varies is put into the SQL text.
    SummaryQuery q{QString(), spanValues(span)};
    switch (figure) {
        case SummaryFigure::Received:
            q.sql = QStringLiteral(
                        "SELECT substr(received_roc, 1, 5) AS month, status, count(*) FROM "
                        "%2 WHERE %1 GROUP BY substr(received_roc, 1, 5), status "
                        "ORDER BY 1, 2")
                        .arg(spanOn(QString()), from(""));
            break;
        case SummaryFigure::OpenPerClerk:
            q.sql = QStringLiteral(
                        "SELECT clerk, status, count(*) FROM %3 WHERE %1 AND status IN "
                        "(%2) GROUP BY clerk, status ORDER BY 1, 2")
                        .arg(spanOn(QString()), literals(openStatuses()), from(""));
            break;
        case SummaryFigure::Days: {
            // The last decision of each application now decided, measured from its receipt;
            // the percentiles by rank within the month, all on the server.
            const QString days =
                facts.daysBetween(QStringLiteral("a.received_at"), QStringLiteral("h.changed_at"));
            // The subquery picks the decided history row with the highest id, so an application
            // decided twice is measured to its last decision; one without such a row drops out of
            // the join. Ranks use integer division: for n = 10 the median is rank 11 / 2 = 5 and
            // the 90th percentile rank 99 / 10 = 9; for n = 1 both are rank 1. With an even n the
            // lower middle value is taken, not an average. Each CASE is null except on its own
            // rank, so max() just picks out that one value.
            q.sql = QStringLiteral(
                        "WITH d AS (SELECT substr(a.received_roc, 1, 5) AS month, %1 AS days "
                        "FROM %4 JOIN status_history h ON h.id = (SELECT max(x.id) "
                        "FROM status_history x WHERE x.regnum = a.regnum AND x.new_status IN "
                        "(%2)) WHERE %3 AND a.status IN (%2)), "
                        "r AS (SELECT month, days, row_number() OVER (PARTITION BY month ORDER "
                        "BY days) AS rn, count(*) OVER (PARTITION BY month) AS n FROM d) "
                        "SELECT month, n, max(CASE WHEN rn = (n + 1) / 2 THEN days END), "
                        "max(CASE WHEN rn = (9 * n + 9) / 10 THEN days END) FROM r "
                        "WHERE rn = (n + 1) / 2 OR rn = (9 * n + 9) / 10 "
                        "GROUP BY month, n ORDER BY month")
                        .arg(days, decided, spanOn(QStringLiteral("a.")), from("a"));
            break;
        }
        case SummaryFigure::DecidedBeforeHistory:
            // The counterpart of the Days join: same span and statuses, but no decided history
            // row. A decided application is therefore counted in one of the two figures and not in
            // both.
            q.sql = QStringLiteral(
                        "SELECT count(*) FROM %3 WHERE %1 AND a.status IN (%2) AND "
                        "NOT EXISTS (SELECT 1 FROM status_history x WHERE x.regnum = a.regnum "
                        "AND x.new_status IN (%2))")
                        .arg(spanOn(QStringLiteral("a.")), decided, from("a"));
            break;
    }
    return q;
}

QStringList summaryIndexes(Engine engine) {
    // received_at is read for the Days figure but not searched by, so it stands behind the search
    // columns. SQLite has no INCLUDE clause, hence a trailing key column there.
    if (engine == Engine::Postgres)
        return {
            QStringLiteral("CREATE INDEX application_summary ON application (received_roc, "
                           "status, clerk) INCLUDE (received_at, regnum)")};
    return {
        QStringLiteral("CREATE INDEX application_summary ON application (received_roc, "
                       "status, clerk, received_at)")};
}

Result<Summary> readSummary(Connection& c, const SummarySpan& span) {
    Summary s;
    s.span = span;
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    // Leaves q positioned before the first row of the figure. The one query object serves all
    // four, so the rows of a figure must be read before the next run.
    auto run = [&](SummaryFigure figure) {
        const SummaryQuery sq = summaryQuery(c.engine(), figure, span);
        if (!q.prepare(sq.sql)) return false;
        for (const QVariant& v : sq.values) q.addBindValue(v);
        return q.exec();
    };
    auto fail = [&] {
        // The error is taken from q first, before finish() and the rollback can touch it.
        const Failure f = failed(FailureMessage(q.lastError(), msg::kSqlFailed));
        q.finish();
        c.rollback();
        return f;
    };
    // One snapshot for the four figures (on SQLite also one taking of the file's lock).
    if (!c.begin()) return failed(QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError()));
    // PostgreSQL: one snapshot for all four statements, not one each.
    if (const QString snapshot = RegisterEngine(c.engine()).snapshotStatement();
        !snapshot.isEmpty() && !q.exec(snapshot))
        return fail();
    if (!run(SummaryFigure::Received)) return fail();
    const QStringList order = statuses();
    while (q.next())
        s.received.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
    // The statuses in the register's order within a month.
    std::stable_sort(s.received.begin(), s.received.end(),
                     [&](const MonthStatusCount& a, const MonthStatusCount& b) {
                         // A status missing from the list has index -1 and sorts ahead of the
                         // known ones in its month.
                         return a.month != b.month
                                    ? a.month < b.month
                                    : order.indexOf(a.status) < order.indexOf(b.status);
                     });
    if (!run(SummaryFigure::OpenPerClerk)) return fail();
    while (q.next()) {
        const QString clerk = q.value(0).toString();
        // Rows arrive ordered by clerk, so a changed name starts a new entry: (A, first status, 3)
        // and (A, second status, 2) become one entry with 3 and 2. The query lets only the two
        // open statuses through, so whatever is not order[0] is the second.
        if (s.open.isEmpty() || s.open.last().clerk != clerk) s.open.append({clerk});
        (q.value(1).toString() == order[0] ? s.open.last().received : s.open.last().reviewing) =
            q.value(2).toLongLong();
    }
    if (!run(SummaryFigure::Days)) return fail();
    while (q.next())
        s.days.append({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toDouble(),
                       q.value(3).toDouble()});
    // count(*) without GROUP BY gives one row even when nothing matches, so a missing row is
    // treated as a failure.
    if (!run(SummaryFigure::DecidedBeforeHistory) || !q.next()) return fail();
    s.decidedBeforeHistory = q.value(0).toLongLong();
    q.finish();
    c.rollback();  // read only: nothing to keep
    return s;
}

// Compares with the last month only, which relies on received being sorted by month, as
// readSummary leaves it. A month without applications does not appear.
QStringList Summary::months() const {
    QStringList m;
    for (const MonthStatusCount& c : received)
        if (m.isEmpty() || m.last() != c.month) m << c.month;
    return m;
}

// The query groups by month and status, so a pair occurs at most once and the first match is the
// answer. Groups without rows are not returned by SQL, hence the 0.
qint64 Summary::count(const QString& month, const QString& status) const {
    for (const MonthStatusCount& c : received)
        if (c.month == month && c.status == status) return c.count;
    return 0;
}

qint64 Summary::totalOf(const QString& status) const {
    qint64 n = 0;
    for (const MonthStatusCount& c : received)
        if (c.status == status) n += c.count;
    return n;
}

// 11305 becomes 113/05.
QString monthCaption(const QString& month) {
    return month.left(3) + u'/' + month.mid(3, 2);
}

QString monthFirstDay(const QString& month) {
    return month + QStringLiteral("01");
}

// ROC year 1 is 1912, hence the 1911. For 11302 the date is February 2024, a leap year with 29
// days, and the result is 1130229.
QString monthLastDay(const QString& month) {
    const QDate first(month.left(3).toInt() + 1911, month.mid(3, 2).toInt(), 1);
    return month + QStringLiteral("%1").arg(first.daysInMonth(), 2, 10, QChar(u'0'));
}

// An open side is shown as a word: from 1130101 with no end gives 113/01/01 至 今.
QString spanCaption(const SummarySpan& span) {
    auto date = [](const QString& d) -> QString {
        return d.left(3) + u'/' + d.mid(3, 2) + u'/' + d.mid(5, 2);
    };
    return (span.from.isEmpty() ? QStringLiteral("起") : date(span.from)) + QStringLiteral(" 至 ") +
           (span.to.isEmpty() ? QStringLiteral("今") : date(span.to));
}

// Rounded before formatting so that halves go away from zero, as in toJson: 2.25 becomes 22.5,
// then 23, and is shown as 2.3.
QString daysText(double days) {
    return QString::number(std::round(days * 10) / 10, 'f', 1);
}

// The cells must follow the order of the heads: month, one cell per status, total. The total adds
// up the cells shown, so a status outside statuses() would be in neither.
SummaryTable monthTable(const Summary& s) {
    SummaryTable t{QStringLiteral("每月收件數 (依狀態)"), {QStringLiteral("月份")}, {}};
    t.heads << statuses() << QStringLiteral("合計");
    for (const QString& m : s.months()) {
        QStringList row{monthCaption(m)};
        qint64 total = 0;
        for (const QString& st : statuses()) {
            row << QString::number(s.count(m, st));
            total += s.count(m, st);
        }
        t.rows << (row << QString::number(total));
    }
    return t;
}

// The heads come from openStatuses(), so received and reviewing have to stay in that order in the
// rows.
SummaryTable clerkTable(const Summary& s) {
    SummaryTable t{QStringLiteral("承辦人未結案件"), {QStringLiteral("承辦人")}, {}};
    t.heads << openStatuses() << QStringLiteral("合計");
    for (const ClerkOpen& c : s.open)
        t.rows << QStringList{c.clerk, QString::number(c.received), QString::number(c.reviewing),
                              QString::number(c.received + c.reviewing)};
    return t;
}

// Holds only months with a measured decision, so it can have fewer rows than monthTable. The
// months are those of receipt, not of the decision.
SummaryTable daysTable(const Summary& s) {
    SummaryTable t{QStringLiteral("收件至核准／退件天數"),
                   {QStringLiteral("月份"), QStringLiteral("決定件數"), QStringLiteral("中位數"),
                    QStringLiteral("第90百分位")},
                   {}};
    for (const MonthDays& d : s.days)
        t.rows << QStringList{monthCaption(d.month), QString::number(d.decided), daysText(d.median),
                              daysText(d.p90)};
    return t;
}

// Goes through statuses() and not through the rows read, so a status without applications is
// listed with 0.
SummaryTable statusTable(const Summary& s) {
    SummaryTable t{
        QStringLiteral("各狀態件數"), {QStringLiteral("狀態"), QStringLiteral("件數")}, {}};
    for (const QString& st : statuses()) t.rows << QStringList{st, QString::number(s.totalOf(st))};
    return t;
}

QString beforeHistoryText(const Summary& s) {
    return QStringLiteral("另有 %1 件於狀態紀錄建立前已決定，未計入天數")
        .arg(s.decidedBeforeHistory);
}

QByteArray toCsv(const QList<SummaryTable>& tables) {
    auto field = [](QString v) {
        // A leading =, +, - or @ would be read as a formula: kept as text by a leading quote.
        static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        // Plain numbers are exempt, so -5 stays a number while -5+1 becomes '-5+1. The pattern
        // knows no plus sign, so +5 gets the quote too.
        if (!v.isEmpty() && QStringLiteral("=+-@").contains(v[0]) && !number.match(v).hasMatch())
            v.prepend(u'\'');
        // Comes after the prefix, so that the added quote ends up inside the enclosing ones: =A,1
        // becomes "'=A,1". Inner double quotes are doubled, so a"b becomes "a""b".
        if (v.contains(u',') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r'))
            v = u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
        return v;
    };
    QString text;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (i > 0) text += QStringLiteral("\r\n");
        // A single table starts directly with its heads, so that it reads as plain CSV. Several
        // are told apart by a title line each and an empty line between them.
        if (tables.size() > 1) text += field(tables[i].title) + QStringLiteral("\r\n");
        QStringList line;
        for (const QString& h : tables[i].heads) line << field(h);
        text += line.join(u',') + QStringLiteral("\r\n");
        for (const QStringList& row : tables[i].rows) {
            line.clear();
            for (const QString& v : row) line << field(v);
            text += line.join(u',') + QStringLiteral("\r\n");
        }
    }
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of the Chinese
    // text.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// by picks the sections: Month also brings the days and the count decided before the history, and
// All brings everything. A section not asked for has no key at all, whereas an open span bound is
// present as null.
QJsonObject toJson(const Summary& s, SummaryBy by) {
    QJsonObject o;
    o.insert(QStringLiteral("from"), s.span.from.isEmpty() ? QJsonValue() : s.span.from);
    o.insert(QStringLiteral("to"), s.span.to.isEmpty() ? QJsonValue() : s.span.to);
    // The same rounding as daysText, but kept a number, so the file and the tables agree.
    auto rounded = [](double d) { return std::round(d * 10) / 10; };
    if (by == SummaryBy::All || by == SummaryBy::Month) {
        QJsonArray months;
        for (const QString& m : s.months()) {
            QJsonObject counts;
            qint64 total = 0;
            // The status texts are the keys, so renaming a status changes the output format.
            // QJsonObject sorts its keys itself, so the register's order of statuses is lost here.
            for (const QString& st : statuses()) {
                counts.insert(st, s.count(m, st));
                total += s.count(m, st);
            }
            months.append(QJsonObject{{QStringLiteral("month"), m},
                                      {QStringLiteral("counts"), counts},
                                      {QStringLiteral("total"), total}});
        }
        o.insert(QStringLiteral("months"), months);
        QJsonArray days;
        for (const MonthDays& d : s.days)
            days.append(QJsonObject{{QStringLiteral("month"), d.month},
                                    {QStringLiteral("decided"), d.decided},
                                    {QStringLiteral("median"), rounded(d.median)},
                                    {QStringLiteral("p90"), rounded(d.p90)}});
        o.insert(QStringLiteral("days"), days);
        o.insert(QStringLiteral("decidedBeforeHistory"), s.decidedBeforeHistory);
    }
    if (by == SummaryBy::All || by == SummaryBy::Clerk) {
        QJsonArray clerks;
        for (const ClerkOpen& c : s.open)
            clerks.append(QJsonObject{{QStringLiteral("clerk"), c.clerk},
                                      {openStatuses()[0], c.received},
                                      {openStatuses()[1], c.reviewing},
                                      {QStringLiteral("total"), c.received + c.reviewing}});
        o.insert(QStringLiteral("clerks"), clerks);
    }
    if (by == SummaryBy::All || by == SummaryBy::Status) {
        QJsonObject totals;
        for (const QString& st : statuses()) totals.insert(st, s.totalOf(st));
        o.insert(QStringLiteral("statuses"), totals);
    }
    return o;
}

}  // namespace rpt::reg
