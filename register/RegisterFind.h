// The clerks' search over the register: by business number, company-name prefix, ROC date
// received (from, to) and status, every value bound. The prefix is a range on the text
// (company >= p AND company < p + U+10FFFF), which a plain index serves on both engines, also
// under a generic plan. Results come in packets in register-number order and no query stays
// open between packets, and every packet costs the same however wide the search: the whole
// register and a search of equal values (whose indexes keep number order) are paged by number
// (keyset paging); any other search reads the numbers of its matches once, through the index of
// its condition, and each packet then reads the rows of its own numbers that still match (by
// their range when they lie close together, else by the numbers themselves). On PostgreSQL each
// statement is planned for its values (PgTextRows.h).
#pragma once

#include "register/RegisterConnection.h"

#include <QList>
#include <QString>

#include <optional>

namespace rpt::reg {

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

// Checks the criteria's forms (seven-digit dates, a known status); false with *error.
bool validCriteria(const FindCriteria& criteria, QString* error);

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

class Finder {
public:
    Finder(Connection& c, FindCriteria criteria, int packetSize = 500);
    // The next packet; empty at the end; std::nullopt with *error on failure.
    std::optional<QList<FoundRow>> next(QString* error);

private:
    Connection& c_;
    FindCriteria criteria_;
    int packet_;
    qint64 after_ = 0;
    bool done_ = false;
    bool numbersRead_ = false;
    QList<qint64> numbers_;  // of a search with conditions
    qsizetype taken_ = 0;    // of numbers_, in the packets so far
};

}  // namespace rpt::reg
