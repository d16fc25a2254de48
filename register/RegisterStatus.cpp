/*
 * Finds the role a connection acts under and moves one application to another status. Where clerks
 * are server roles, the role comes from the server; otherwise useRegisterUser has to put a name
 * and role on the connection before changeStatus is called. changeStatus reads the current status,
 * tests the step and writes the new one in a single transaction, and each way out after its start
 * commits or rolls back.
 */
#include "register/RegisterStatus.h"

#include "framework/data/FailureText.h"
#include "register/RegisterEngine.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rpt::reg {

Result<StatusRole> connectionRole(Connection& c) {
    if (!RegisterEngine(c.engine()).clerksAreServerRoles())
        return statusRoleOf(c.registerUser().role);
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT pg_has_role(session_user, 'rpt1106_chief', 'MEMBER') OR coalesce((SELECT "
            "rolsuper FROM pg_roles WHERE rolname = session_user), false), "
            "pg_has_role(session_user, 'rpt1106_clerk', 'MEMBER')")) ||
        !q.next())
        return failed(FailureMessage(q.lastError(), msg::kSqlFailed));
    // Chief is tested first, so a member of both roles, or a superuser, counts as Chief. A user in
    // neither role ends as Viewer, not as an error.
    if (q.value(0).toBool()) return StatusRole::Chief;
    return q.value(1).toBool() ? StatusRole::Clerk : StatusRole::Viewer;
}

Result<QString> clerkRoleName(Connection& c, const QString& name) {
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT role FROM clerk WHERE name = ?"));
    q.addBindValue(name);
    if (!q.exec()) return failed(FailureMessage(q.lastError(), msg::kSqlFailed));
    return q.next() ? q.value(0).toString() : QString();
}

Result<> useRegisterUser(Connection& c, const QString& name) {
    if (RegisterEngine(c.engine()).clerksAreServerRoles()) return {};
    Result<QString> role = clerkRoleName(c, name);
    if (!role) return role.failure();
    // An empty role alone does not tell a stranger from a new register, so the clerks are counted:
    // with three clerks an unknown name is refused, with none it becomes 主管.
    if (role->isEmpty()) {
        QSqlQuery q(c.db());
        if (!q.exec(QStringLiteral("SELECT count(*) FROM clerk")) || !q.next())
            return failed(FailureMessage(q.lastError(), msg::kSqlFailed));
        if (q.value(0).toInt() > 0)
            return refused(QStringLiteral("%1 不是此登記資料庫的使用者").arg(name));
        *role = QStringLiteral("主管");
    }
    c.setRegisterUser(name, *role);
    return {};
}

Result<> changeStatus(Connection& c, const StatusChange& change) {
    // This and fail roll back, so they belong after begin(); the checks before it return directly.
    const auto refuse = [&](const QString& why) {
        c.rollback();
        return refused(why);
    };
    const auto fail = [&](const QSqlQuery& q) {
        // Text and code are read before the rollback, while q still holds the failed statement's
        // error.
        const QString why = FailureMessage(q.lastError(), msg::kSqlFailed);
        // The server's rights and rule say no with their own code.
        const bool byRights = q.lastError().nativeErrorCode() == QLatin1String("42501");
        c.rollback();
        return byRights ? refused(why) : failed(why);
    };
    if (!statuses().contains(change.status))
        return refused(QString::fromUtf16(msg::kBadStatus).arg(change.status));
    const Result<StatusRole> role = connectionRole(c);
    if (!role) return role.failure();
    if (*role == StatusRole::Viewer) return refused(QString::fromUtf16(statusmsg::kViewer));
    if (!c.begin()) return failed(QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError()));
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
    // Ends the read before q is prepared again. Status and remark are copied out first, since the
    // row cannot be read afterwards.
    q.finish();
    if (const std::optional<QString> why = refusedStep(*role, from, change.status))
        return refuse(*why);
    // An emptied remark is stored as null, as the window stores it.
    QVariant remark = oldRemark;
    if (change.remark)
        remark = change.remark->isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                          : QVariant(*change.remark);
    // A null and an empty remark are the same as strings, so isNull is compared as well: a stored
    // empty text replaced by null still counts as a change.
    if (from == change.status && remark.toString() == oldRemark.toString() &&
        remark.isNull() == oldRemark.isNull()) {
        c.rollback();
        return {};  // nothing changes, nothing recorded
    }
    if (!change.token.isEmpty()) {
        if (const QString statement = engine.tokenStatement(); !statement.isEmpty()) {
            q.prepare(statement);
            q.addBindValue(change.token);
            if (!q.exec()) return fail(q);
            q.finish();
        }
        // Set only after the engine's own token statement has succeeded, so the early return above
        // leaves no token behind.
        c.registerUser().token = change.token;
    }
    q.prepare(QStringLiteral("UPDATE application SET status = ?, remark = ? WHERE regnum = ?"));
    q.addBindValue(change.status);
    q.addBindValue(remark);
    q.addBindValue(change.number);
    const bool updated = q.exec();
    // Cleared before the result is looked at, so that a failed update does not pass its token on
    // to the next change on this connection.
    c.registerUser().token.clear();
    if (!updated) return fail(q);
    if (!c.commit()) {
        // Built before the rollback, so that the message is the commit's own.
        const Failure f = failed(QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError()));
        c.rollback();
        return f;
    }
    return {};
}

Result<QList<HistoryRow>> statusHistory(Connection& c, qint64 number) {
    return sqlFindEngine(c)->history(historyStatement(c.engine(), number));
}

}  // namespace rpt::reg
