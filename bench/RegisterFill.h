// Filling a register for its benchmarks in a few statements: the generated rows of the
// application table, numbered 1 to n, with the columns every benchmark needs.
#pragma once

#include "register/RegisterTables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace bench {

// The columns of generated applications and the value of each for the row number i: the
// hash from i, the business number repeating every regnoCycle rows, company names "公司" and
// seven digits, the goods name "電源供應器", the other fields empty. The stored bytes of the
// file and of its kind are given as SQL literals.
struct ApplicationRows {
    QStringList columns;
    QStringList values;
};

inline ApplicationRows applicationRows(bool pg, int regnoCycle, const QString& fileBytes,
                                       const QString& kindRaw) {
    ApplicationRows r;
    r.columns = QStringList{QStringLiteral("regnum"), QStringLiteral("sha256"),
                            QStringLiteral("file_bytes"), QStringLiteral("kind_raw"),
                            QStringLiteral("kind"), QStringLiteral("kind_code")};
    r.values << QStringLiteral("i")
             << (pg ? QStringLiteral("lpad(i::text, 64, '0')")
                    : QStringLiteral("printf('%064d', i)"))
             << fileBytes << kindRaw << QStringLiteral("'1'") << QStringLiteral("'1'");
    const QString cycle = QString::number(regnoCycle);
    for (const rpt::reg::FieldColumn& f : rpt::reg::fieldColumns()) {
        r.columns << f.column + QStringLiteral("_raw") << f.column;
        QString t = QStringLiteral("''");
        if (f.column == QLatin1String("regno"))
            t = pg ? QStringLiteral("(10000000 + i % %1)::text").arg(cycle)
                   : QStringLiteral("CAST(10000000 + i % %1 AS TEXT)").arg(cycle);
        else if (f.column == QLatin1String("company"))
            t = pg ? QStringLiteral("'公司' || lpad(i::text, 7, '0')")
                   : QStringLiteral("'公司' || printf('%07d', i)");
        else if (f.column == QLatin1String("cname"))
            t = QStringLiteral("'電源供應器'");
        r.values << (pg ? QStringLiteral("''::bytea") : QStringLiteral("x''")) << t;
    }
    if (!pg) {
        r.columns << QStringLiteral("clerk");
        r.values << QStringLiteral("'bench'");
    }
    return r;
}

// The statements around a fill in one transaction: PostgreSQL's triggers of the register (the
// hash check, the counter, the lists' check) are left out, as for a bulk load by the
// administrator, and the counter is set to the numbers filled afterwards.
inline QStringList beforeFill(bool pg) {
    return pg ? QStringList{QStringLiteral("SET LOCAL session_replication_role = replica")}
              : QStringList{};
}
inline QStringList afterFill() {
    return {QStringLiteral(
        "UPDATE register_counter SET last_regnum = (SELECT coalesce(max(regnum), 0) FROM "
        "application)")};
}

// A SELECT of the values %2 for every row number i from 1 to %3.
inline QString numberedRows(bool pg) {
    return pg ? QStringLiteral("SELECT %2 FROM generate_series(1, %3) AS s(i)")
              : QStringLiteral(
                    "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %3) "
                    "SELECT %2 FROM s");
}

inline double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
