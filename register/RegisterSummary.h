// The supervisor's figures of the register for a span of received dates: the applications
// received per month and status, the open ones (收件, 審查中) per clerk, and the days from
// received to the decision (核准, 退件) per month, median and 90th percentile, from the status
// history (an application decided before the history was kept is counted apart). Every figure
// is one GROUP BY query run by the engine; the program only reads the few result rows. The
// window's summary page, its print and rpt1106-cli report all take their figures and their
// tables from here.
#pragma once

#include "register/RegisterConnection.h"
#include "register/RegisterResult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace rpt::reg {

// Received dates YYYMMDD, both inclusive; empty: no bound on that side.
struct SummarySpan {
    QString from, to;
};

// Checks the dates (seven digits, a date of the calendar): a bad one is FailureKind::BadValue.
Result<> validSpan(const SummarySpan& span);

struct MonthStatusCount {
    QString month;  // YYYMM
    QString status;
    qint64 count = 0;
};

struct ClerkOpen {
    QString clerk;
    qint64 received = 0;   // 收件
    qint64 reviewing = 0;  // 審查中
};

// Percentiles by nearest rank: the value at rank ceil(p * n) of the month's n days in order.
struct MonthDays {
    QString month;  // YYYMM, the month received
    qint64 decided = 0;
    double median = 0;
    double p90 = 0;
};

struct Summary {
    SummarySpan span;
    QList<MonthStatusCount> received;  // month order, then the statuses' order
    QList<ClerkOpen> open;             // by clerk
    QList<MonthDays> days;             // month order
    qint64 decidedBeforeHistory = 0;   // decided with no decision in the history

    QStringList months() const;  // the months with applications, in order
    qint64 count(const QString& month, const QString& status) const;
    qint64 totalOf(const QString& status) const;
    bool isEmpty() const { return received.isEmpty(); }
};

// The decided statuses, whose time the days figure measures, and the open ones.
QStringList decidedStatuses();
QStringList openStatuses();

// One figure's statement with its bound values (the span's two dates).
struct SummaryQuery {
    QString sql;
    QVariantList values;
};
enum class SummaryFigure { Received, OpenPerClerk, Days, DecidedBeforeHistory };
SummaryQuery summaryQuery(Engine engine, SummaryFigure figure, const SummarySpan& span);

// The indexes the figures' queries are served by (the schema's step to version 4): the
// received date, status and clerk, with the time received, so that the counts are read from
// the index alone; and the decisions in each application's history.
QStringList summaryIndexes(Engine engine);

// Runs the four queries on the connection (one read transaction, so the figures agree).
Result<Summary> readSummary(Connection& c, const SummarySpan& span);

// "YYY/MM" of a month YYYMM; the first and last day YYYMMDD of a month.
QString monthCaption(const QString& month);
QString monthFirstDay(const QString& month);
QString monthLastDay(const QString& month);
// "YYY/MM/DD 至 YYY/MM/DD" (an open side "起" or "今"), for titles.
QString spanCaption(const SummarySpan& span);

// A figure as a table: the same rows in the window, the print, the CSV and the CLI.
struct SummaryTable {
    QString title;
    QStringList heads;
    QList<QStringList> rows;
};
SummaryTable monthTable(const Summary& s);   // 月份, each status, 合計
SummaryTable clerkTable(const Summary& s);   // 承辦人, 收件, 審查中, 合計
SummaryTable daysTable(const Summary& s);    // 月份, 決定件數, 中位數, 第90百分位
SummaryTable statusTable(const Summary& s);  // 狀態, 件數
// Days shown with one decimal.
QString daysText(double days);
// The line telling the applications left out of the days figure.
QString beforeHistoryText(const Summary& s);

// UTF-8 with a byte-order mark (spreadsheet programs then read the Chinese), CR LF, fields
// quoted where needed; a text that a spreadsheet would take for a formula is kept as text.
QByteArray toCsv(const QList<SummaryTable>& tables);

// What a report is grouped by: all the figures, or one of them.
enum class SummaryBy { All, Month, Clerk, Status };
QJsonObject toJson(const Summary& s, SummaryBy by);

}  // namespace rpt::reg
