/*
 * Takes the account name from the process's real user id and checks it against the register's
 * clerk and role tables, handing back a refusal or the database's failure as the result.
 */
#include "register/RegisterClerk.h"

#include "framework/data/FailureText.h"
#include "framework/data/QelUSER.h"
#include "register/RegisterMessages.h"

#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace rpt::reg {

QString accountName() {
    const uid_t uid = ::getuid();
    // A missing entry or an empty name falls through to the number: uid 1001 without an entry
    // gives "1001".
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

Result<> mayRegisterAs(Connection& c, const QString& account) {
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    const auto sqlFailed = [&] { return failed(FailureMessage(q.lastError(), msg::kSqlFailed)); };
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM clerk")) || !q.next()) return sqlFailed();
    if (q.value(0).toLongLong() == 0) return {};
    q.finish();
    if (!q.prepare(QStringLiteral("SELECT c.role, r.rights FROM clerk c "
                                  "JOIN clerk_role r ON r.role = c.role WHERE c.name = ?")))
        return sqlFailed();
    q.addBindValue(account);
    if (!q.exec()) return sqlFailed();
    // The join also drops a clerk whose role has no clerk_role row, so such a clerk is refused
    // here too.
    if (!q.next())
        return refused(
            QString::fromUtf16(u"本機帳號 %1 不是這個登記資料庫的承辦人員，不匯入；請主管以 "
                               u"rpt1106-cli register adduser %1 承辦 加入")
                .arg(account));
    // The rights are a bit mask; a NULL reads as 0 and is refused.
    if (!(q.value(1).toInt() & urAdd))
        return refused(QString::fromUtf16(u"承辦人員 %1 (%2) 沒有登記申請案的權限，不匯入")
                           .arg(account, q.value(0).toString()));
    return {};
}

}  // namespace rpt::reg
