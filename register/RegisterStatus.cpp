#include "register/RegisterStatus.h"

#include "register/RegisterEngine.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QSqlQuery>

namespace rpt::reg {

std::optional<StatusRole> connectionRole(Connection& c, QString* error) {
    if (!RegisterEngine(c.engine()).clerksAreServerRoles())
        return statusRoleOf(c.registerUser().role);
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT pg_has_role(session_user, 'rpt1106_chief', 'MEMBER') OR coalesce((SELECT "
            "rolsuper FROM pg_roles WHERE rolname = session_user), false), "
            "pg_has_role(session_user, 'rpt1106_clerk', 'MEMBER')")) ||
        !q.next()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
        return std::nullopt;
    }
    if (q.value(0).toBool()) return StatusRole::Chief;
    return q.value(1).toBool() ? StatusRole::Clerk : StatusRole::Viewer;
}

std::optional<QString> clerkRoleName(Connection& c, const QString& name, QString* error) {
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT role FROM clerk WHERE name = ?"));
    q.addBindValue(name);
    if (!q.exec()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
        return std::nullopt;
    }
    return q.next() ? q.value(0).toString() : QString();
}

bool useRegisterUser(Connection& c, const QString& name, QString* error) {
    if (RegisterEngine(c.engine()).clerksAreServerRoles()) return true;
    std::optional<QString> role = clerkRoleName(c, name, error);
    if (!role) return false;
    if (role->isEmpty()) {
        QSqlQuery q(c.db());
        if (!q.exec(QStringLiteral("SELECT count(*) FROM clerk")) || !q.next()) {
            *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
            return false;
        }
        if (q.value(0).toInt() > 0) {
            *error = QStringLiteral("%1 不是此登記資料庫的使用者").arg(name);
            return false;
        }
        role = QStringLiteral("主管");
    }
    c.setRegisterUser(name, *role);
    return true;
}

bool changeStatus(Connection& c, const StatusChange& change, QString* error, bool* refused) {
    if (refused) *refused = false;
    const auto refuse = [&](const QString& why) {
        *error = why;
        if (refused) *refused = true;
        c.rollback();
        return false;
    };
    const auto fail = [&](const QSqlQuery& q) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
        // The server's rights and rule say no with their own code.
        if (refused) *refused = q.lastError().nativeErrorCode() == QLatin1String("42501");
        c.rollback();
        return false;
    };
    if (!statuses().contains(change.status)) {
        *error = QString::fromUtf16(msg::kBadStatus).arg(change.status);
        if (refused) *refused = true;
        return false;
    }
    const std::optional<StatusRole> role = connectionRole(c, error);
    if (!role) return false;
    if (*role == StatusRole::Viewer) {
        *error = QString::fromUtf16(statusmsg::kViewer);
        if (refused) *refused = true;
        return false;
    }
    if (!c.begin()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError());
        return false;
    }
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    const RegisterEngine engine(c.engine());
    q.prepare(engine.lockedForChange(
        QStringLiteral("SELECT status, remark FROM application WHERE regnum = ?")));
    q.addBindValue(change.number);
    if (!q.exec()) return fail(q);
    if (!q.next()) return refuse(QString::fromUtf16(msg::kNotFound).arg(change.number));
    const QString from = q.value(0).toString();
    const QVariant oldRemark = q.value(1);
    q.finish();
    if (const std::optional<QString> why = refusedStep(*role, from, change.status))
        return refuse(*why);
    // An emptied remark is stored as null, as the window stores it.
    QVariant remark = oldRemark;
    if (change.remark)
        remark = change.remark->isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                          : QVariant(*change.remark);
    if (from == change.status && remark.toString() == oldRemark.toString() &&
        remark.isNull() == oldRemark.isNull()) {
        c.rollback();
        return true;  // nothing changes, nothing recorded
    }
    if (!change.token.isEmpty()) {
        if (const QString statement = engine.tokenStatement(); !statement.isEmpty()) {
            q.prepare(statement);
            q.addBindValue(change.token);
            if (!q.exec()) return fail(q);
            q.finish();
        }
        c.registerUser().token = change.token;
    }
    q.prepare(QStringLiteral("UPDATE application SET status = ?, remark = ? WHERE regnum = ?"));
    q.addBindValue(change.status);
    q.addBindValue(remark);
    q.addBindValue(change.number);
    const bool updated = q.exec();
    c.registerUser().token.clear();
    if (!updated) return fail(q);
    if (!c.commit()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError());
        c.rollback();
        return false;
    }
    return true;
}

std::optional<QList<HistoryRow>> statusHistory(Connection& c, qint64 number, QString* error) {
    return sqlFindEngine(c)->history(historyStatement(c.engine(), number), error);
}

}  // namespace rpt::reg
