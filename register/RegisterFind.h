// The clerks' search over the register: by business number, company-name prefix, ROC date
// received (from, to) and status, every value bound. The prefix is a range on the text
// (company >= p AND company < p + U+10FFFF), which a plain index serves on both engines, also
// under a generic plan. Results come in packets in register-number order and no query stays
// open between packets, and every packet costs the same however wide the search: the whole
// register and a search of equal values (whose indexes keep number order) are paged by number
// (keyset paging); any other search reads the numbers of its matches once, through the index of
// its condition, and each packet then reads the rows of its own numbers that still match (by
// their range when they lie close together, else by the numbers themselves). A status alone is
// planned for its value on PostgreSQL (FindStatement::planForValues).
// The statements and their values are built here alone, on Qt Core; a FindEngine runs them:
// through Qt Sql on a Connection (RegisterFindSql.cpp; on PostgreSQL the rows through libpq,
// PgTextRows.h), or through SQLite's own API in a program without Qt Sql (LiteFind.h).
#pragma once

#include "register/RegisterResult.h"

#include "register/RegisterLocation.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace rpt::reg {

class Connection;

struct FindCriteria {
    QString regno;          // equal
    QString companyPrefix;  // starts with
    QString from, to;       // YYYMMDD, inclusive
    QString status;
    qint64 number = 0;  // the register number, 0 for any
};

struct FoundRow {
    qint64 number = 0;
    QString received;     // the time received, ISO 8601
    QString receivedRoc;  // YYYMMDD
    QString kind, regno, company, cname, status, clerk, remark, checkMessage;
};

// One row of an application's status history, oldest first.
struct HistoryRow {
    qint64 id = 0;
    QString event;  // change, delete
    QString oldStatus, newStatus, oldRemark, newRemark;
    QString user;
    QString changedAt;  // UTC, YYYY-MM-DDTHH:MM:SS.fffZ on both engines
};

// Checks the criteria's forms (seven-digit dates, a known status): a bad one is
// FailureKind::BadValue.
Result<> validCriteria(const FindCriteria& criteria);

// The statement and its bound values for one packet after the number `after`.
struct FindStatement {
    QString sql;
    QVariantList values;
    // To be planned for its values rather than once for any (PostgreSQL): a status alone, whose
    // index serves a rare one and the key a common one.
    bool planForValues = false;
};
FindStatement findStatement(Engine engine, const FindCriteria& criteria, qint64 after, int limit);
// The numbers of every match, in order.
FindStatement numbersStatement(const FindCriteria& criteria);
// The rows of the first `limit` of `numbers` (not empty) that still match, in order.
FindStatement packetStatement(Engine engine, const FindCriteria& criteria,
                              const QList<qint64>& numbers, int limit);

// The status history of one application (also of one deleted), oldest first.
FindStatement historyStatement(Engine engine, qint64 number);

// Runs the search's statements on one register; each result is read whole, and nothing stays
// open between calls. A failure carries the register's message (msg::kSqlFailed with the
// engine's text), as every operation of the register answers.
class FindEngine {
public:
    virtual ~FindEngine() = default;
    virtual Engine engine() const = 0;
    // The rows of a statement of findStatement or packetStatement.
    virtual Result<QList<FoundRow>> rows(const FindStatement& s) = 0;
    // The numbers of numbersStatement.
    virtual Result<QList<qint64>> numbers(const FindStatement& s) = 0;
    // The rows of historyStatement.
    virtual Result<QList<HistoryRow>> history(const FindStatement& s) = 0;
};

// Through Qt Sql on the connection (kept statements); the second owns its connection.
std::unique_ptr<FindEngine> sqlFindEngine(Connection& c);
std::unique_ptr<FindEngine> sqlFindEngine(std::unique_ptr<Connection> c);

class Finder {
public:
    Finder(Connection& c, FindCriteria criteria, int packetSize = 500);
    Finder(FindEngine& engine, FindCriteria criteria, int packetSize = 500);
    ~Finder();
    // The next packet; empty at the end.
    Result<QList<FoundRow>> next();

private:
    std::unique_ptr<FindEngine> own_;
    FindEngine& e_;
    FindCriteria criteria_;
    int packet_;
    qint64 after_ = 0;
    bool done_ = false;
    bool numbersRead_ = false;
    QList<qint64> numbers_;  // of a search with conditions
    qsizetype taken_ = 0;    // of numbers_, in the packets so far
};

}  // namespace rpt::reg
