// A register of known content for the supervisor's figures: sixteen applications over four
// months with their statuses, clerks and status history, and the figures they give for the
// span 113/12/01 to 114/02/28 (one application before it and one after are left out).
#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtDebug>

#include "register/RegisterTables.h"

namespace summaryfix {

using namespace Qt::StringLiterals;

inline const QString kFrom = QStringLiteral("1131201");
inline const QString kTo = QStringLiteral("1140228");

struct App {
    const char* received;  // YYYMMDD
    const char16_t* status;
    const char* clerk;
    // The decisions in the history, days after receipt (0: none); a reopening between them.
    double firstDecision, lastDecision;
};

inline const App kApps[] = {
    {"1131130", u"收件", "clerk_c", 0, 0},  // before the span
    {"1131202", u"收件", "clerk_a", 0, 0},   {"1131203", u"審查中", "clerk_a", 0, 0},
    {"1131210", u"核准", "clerk_b", 0, 10},  {"1131215", u"退件", "clerk_b", 0, 4},
    {"1131220", u"核准", "clerk_a", 0, 6},   {"1140105", u"收件", "clerk_b", 0, 0},
    {"1140106", u"收件", "clerk_b", 0, 0},   {"1140107", u"審查中", "clerk_c", 0, 0},
    {"1140110", u"核准", "clerk_a", 0, -1},   // decided before the history was kept
    {"1140111", u"核准", "clerk_a", 1, 2.5},  // decided, reopened, decided again
    {"1140112", u"退件", "clerk_c", 0, 3},   {"1140113", u"核准", "clerk_c", 0, 20},
    {"1140114", u"核准", "clerk_b", 0, 8},   {"1140203", u"審查中", "clerk_a", 0, 0},
    {"1140301", u"核准", "clerk_a", 0, 5},  // after the span
};

// The expected tables' rows (month, 收件, 審查中, 核准, 退件, 合計 / clerk, 收件, 審查中, 合計 /
// month, decided, median, p90).
inline const QList<QStringList> kMonthRows = {
    {u"113/12"_s, u"1"_s, u"1"_s, u"2"_s, u"1"_s, u"5"_s},
    {u"114/01"_s, u"2"_s, u"1"_s, u"4"_s, u"1"_s, u"8"_s},
    {u"114/02"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"1"_s},
};
inline const QList<QStringList> kClerkRows = {
    {u"clerk_a"_s, u"1"_s, u"2"_s, u"3"_s},
    {u"clerk_b"_s, u"2"_s, u"0"_s, u"2"_s},
    {u"clerk_c"_s, u"0"_s, u"1"_s, u"1"_s},
};
inline const QList<QStringList> kDaysRows = {
    {u"113/12"_s, u"3"_s, u"6.0"_s, u"10.0"_s},
    {u"114/01"_s, u"4"_s, u"3.0"_s, u"20.0"_s},
};

// The history table as the schema gives it, for a register made before it was kept.
inline bool ensureHistory(QSqlDatabase db, bool pg) {
    QSqlQuery q(db);
    const QString id = pg ? QStringLiteral("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY")
                          : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const QString at =
        pg ? QStringLiteral("TIMESTAMPTZ NOT NULL DEFAULT now()") : QStringLiteral("TEXT NOT NULL");
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS status_history (id %1, regnum "
                                 "BIGINT NOT NULL, event TEXT NOT NULL, old_status TEXT, "
                                 "new_status TEXT, old_remark TEXT, new_remark TEXT, db_user "
                                 "TEXT NOT NULL, changed_at %2, token TEXT UNIQUE)")
                      .arg(id, at));
}

inline QString isoAt(const QString& roc, double days) {
    const QDateTime t(
        QDate(roc.left(3).toInt() + 1911, roc.mid(3, 2).toInt(), roc.mid(5, 2).toInt()),
        QTime(1, 0), Qt::UTC);
    return t.addMSecs(qint64(days * 86400000)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// The applications and their history straight into the register (as its superuser).
inline bool fill(QSqlDatabase db, bool pg) {
    if (!ensureHistory(db, pg)) return false;
    QStringList cols = {u"regnum"_s, u"sha256"_s,    u"file_bytes"_s,   u"kind_raw"_s,
                        u"kind"_s,   u"kind_code"_s, u"received_roc"_s, u"received_at"_s,
                        u"status"_s, u"clerk"_s};
    for (const rpt::reg::FieldColumn& f : rpt::reg::fieldColumns())
        cols << f.column + QStringLiteral("_raw") << f.column;
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    QSqlQuery q(db);
    QSqlQuery h(db);
    // On PostgreSQL the rows go in as a restore puts them, past the triggers that would make
    // the superuser their clerk and give them numbers of the counter's.
    if (!db.transaction() ||
        (pg && !QSqlQuery(db).exec(u"SET LOCAL session_replication_role = replica"_s)) ||
        !q.prepare(QStringLiteral("INSERT INTO application (%1) VALUES (%2)")
                       .arg(cols.join(u','), marks.join(u','))) ||
        !h.prepare(QStringLiteral("INSERT INTO status_history (regnum, event, old_status, "
                                  "new_status, db_user, changed_at) VALUES (?, 'change', ?, ?, "
                                  "'chief', ?)"))) {
        qWarning() << q.lastError().text() << h.lastError().text();
        return false;
    }
    qint64 number = 0;
    for (const App& a : kApps) {
        const QString roc = QLatin1String(a.received);
        // Bytes of its own per application, with their true hash (the server checks it).
        const QByteArray bytes = "summary " + QByteArray::number(++number);
        q.addBindValue(number);
        q.addBindValue(QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        q.addBindValue(bytes);
        q.addBindValue(QByteArray(""));
        q.addBindValue(QStringLiteral("1"));
        q.addBindValue(QStringLiteral("1"));
        q.addBindValue(roc);
        q.addBindValue(isoAt(roc, 0));
        q.addBindValue(QString::fromUtf16(a.status));
        q.addBindValue(QLatin1String(a.clerk));
        for (int i = 0; i < rpt::reg::fieldColumns().size(); ++i) {
            q.addBindValue(QByteArray(""));
            q.addBindValue(QStringLiteral(""));
        }
        if (!q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
        QList<std::pair<QString, double>> events;
        const QString status = QString::fromUtf16(a.status);
        if (status == QStringLiteral("審查中")) events.append({status, 1});
        if (a.firstDecision > 0)
            events << std::pair{QStringLiteral("核准"), a.firstDecision}
                   << std::pair{QStringLiteral("審查中"), a.firstDecision + 0.5};
        if (a.lastDecision > 0) events.append({status, a.lastDecision});
        QString old = QStringLiteral("收件");
        for (const auto& [to, days] : events) {
            h.addBindValue(number);
            h.addBindValue(old);
            h.addBindValue(to);
            h.addBindValue(isoAt(roc, days));
            if (!h.exec()) {
                qWarning() << h.lastError().text();
                return false;
            }
            old = to;
        }
    }
    return db.commit();
}

}  // namespace summaryfix
