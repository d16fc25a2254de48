#include "register/RegisterUsers.h"

#include "register/PasswordDigest.h"
#include "register/RecordRows.h"
#include "register/RegisterMessages.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace rpt::reg {

bool validClerkName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

bool addClerk(Connection& c, const QString& name, const ClerkRole& role, const QString& password,
              QString* error) {
    if (!validClerkName(name)) {
        *error = QString::fromUtf16(msg::kBadUserName).arg(name);
        return false;
    }
    QSqlQuery q(c.db());
    if (c.isPostgres()) {
        q.prepare(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"));
        q.addBindValue(name);
        if (!q.exec() || !q.next()) {
            *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
            return false;
        }
        if (q.value(0).toInt() > 0) {
            *error = QString::fromUtf16(msg::kUserExists).arg(name);
            return false;
        }
        q.finish();
        // CREATE ROLE takes no bound values: the name was checked above and is quoted, and the
        // password goes as a verifier of base64 text only.
        QString sql = QStringLiteral("CREATE ROLE \"%1\" LOGIN IN ROLE %2").arg(name, QLatin1String(role.pgRole));
        if (!password.isEmpty()) sql += QStringLiteral(" PASSWORD '%1'").arg(scramVerifier(password));
        if (!q.exec(sql)) {
            *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
            return false;
        }
        return true;
    }
    q.prepare(QStringLiteral("INSERT INTO clerk (name, role, password) VALUES (?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(QString::fromUtf16(role.name));
    q.addBindValue(passwordDigest(password));
    if (!q.exec()) {
        *error = q.lastError().nativeErrorCode() == QLatin1String("1555") ||
                         q.lastError().nativeErrorCode() == QLatin1String("2067")
                     ? QString::fromUtf16(msg::kUserExists).arg(name)
                     : QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        return false;
    }
    return true;
}

}  // namespace rpt::reg
