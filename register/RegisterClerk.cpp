#include "register/RegisterClerk.h"

#include "framework/data/QelUSER.h"
#include "register/RegisterMessages.h"

#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace rpt::reg {

QString accountName() {
    const uid_t uid = ::getuid();
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

bool mayRegisterAs(Connection& c, const QString& account, QString* error) {
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    auto failed = [&] {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
        return false;
    };
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM clerk")) || !q.next()) return failed();
    if (q.value(0).toLongLong() == 0) return true;
    q.finish();
    if (!q.prepare(QStringLiteral("SELECT c.role, r.rights FROM clerk c "
                                  "JOIN clerk_role r ON r.role = c.role WHERE c.name = ?")))
        return failed();
    q.addBindValue(account);
    if (!q.exec()) return failed();
    if (!q.next()) {
        *error = QString::fromUtf16(
                     u"本機帳號 %1 不是這個登記資料庫的承辦人員，不匯入；請主管以 "
                     u"rpt1106-cli register adduser %1 承辦 加入")
                     .arg(account);
        return false;
    }
    if (!(q.value(1).toInt() & urAdd)) {
        *error = QString::fromUtf16(u"承辦人員 %1 (%2) 沒有登記申請案的權限，不匯入")
                     .arg(account, q.value(0).toString());
        return false;
    }
    return true;
}

}  // namespace rpt::reg
