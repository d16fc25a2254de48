// What the register window's tests share: the account the command-line tool registers as,
// clerks added to a fresh register, and applications put straight into it.
#pragma once

#include "RegisterKit.h"

#include "register/RegisterTables.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace windowfix {

using namespace Qt::StringLiterals;

// The account the command-line tool registers as.
inline QString testAccount() {
    return QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
}

// The clerks (database name, role) added to the register at where; on a file also the account
// running the tests, as which the tool imports. The first failing command's output, else empty.
inline QString addClerks(const QString& where, bool postgres,
                         const std::vector<std::pair<QString, QString>>& clerks) {
    for (const auto& [name, role] : clerks) {
        const kit::CliResult add =
            kit::cli({u"register"_s, u"adduser"_s, name, role, u"--db"_s, where}, "pw\n");
        if (add.exitCode != 0) return QString::fromUtf8(add.err);
    }
    if (!postgres) {
        const kit::CliResult add = kit::cli(
            {u"register"_s, u"adduser"_s, testAccount(), u"承辦"_s, u"--db"_s, where}, "pw\n");
        if (add.exitCode != 0) return QString::fromUtf8(add.err);
    }
    return {};
}

// n applications straight into the register (no files): numbers 1 to n, company "公司" and the
// number; each with bytes of its own and their true SHA-256, as the register takes them.
inline bool fillApplications(QSqlDatabase db, int n, bool pg) {
    QStringList cols = {u"sha256"_s, u"file_bytes"_s, u"kind_raw"_s, u"kind"_s, u"kind_code"_s};
    for (const rpt::reg::FieldColumn& f : rpt::reg::fieldColumns())
        cols << f.column + u"_raw"_s << f.column;
    if (!pg) cols << u"clerk"_s;
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i) marks << u"?"_s;
    QSqlQuery q(db);
    if (!db.transaction() || !q.prepare(u"INSERT INTO application (%1) VALUES (%2)"_s.arg(
                                 cols.join(u','), marks.join(u','))))
        return false;
    for (int i = 1; i <= n; ++i) {
        const QByteArray bytes = QByteArray::number(i);
        q.addBindValue(QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        q.addBindValue(bytes);
        q.addBindValue(QByteArray(""));
        q.addBindValue(u"1"_s);
        q.addBindValue(u"1"_s);
        for (const rpt::reg::FieldColumn& f : rpt::reg::fieldColumns()) {
            q.addBindValue(QByteArray(""));
            q.addBindValue(f.column == u"company"_s ? u"公司%1"_s.arg(i) : QString(u""_s));
        }
        if (!pg) q.addBindValue(u"test"_s);
        if (!q.exec()) return false;
    }
    return db.commit();
}

}  // namespace windowfix
