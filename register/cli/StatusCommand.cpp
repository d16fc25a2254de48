#include "register/cli/StatusCommand.h"

#include "app/cli/CommandHelp.h"
#include "framework/data/FailureText.h"
#include "platform/text/ControlText.h"
#include "register/cli/CommandArgs.h"
#include "register/cli/FailureExit.h"

#include "register/RegisterClerk.h"
#include "register/RegisterImport.h"
#include "register/RegisterLocation.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterMessages.h"
#include "register/RegisterSchema.h"
#include "register/RegisterStatus.h"
#include "register/RegisterTables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QUuid>

namespace rpt::reg::cli {

using rpt::cli::kExitError;
using rpt::cli::kExitOk;
using rpt::cli::kExitUsage;

namespace {

// Whether a change with the token is in the status history.
std::optional<bool> tokenCommitted(Connection& c, const QString& token, QString* error) {
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("SELECT count(*) FROM status_history WHERE token = ?"));
    q.addBindValue(token);
    if (!q.exec() || !q.next()) {
        *error = FailureMessage(q.lastError(), msg::kSqlFailed);
        return std::nullopt;
    }
    return q.value(0).toInt() > 0;
}

}  // namespace

int runStatus(const QStringList& arguments, const rpt::cli::Io& io) {
    const Parsed p =
        parse(arguments, {QStringLiteral("--db"), QStringLiteral("--remark")}, {});
    if (!p.ok || p.positional.size() != 2) return rpt::cli::usageError(io, "status", p.why);
    bool ok = false;
    StatusChange change;
    change.number = p.positional[0].toLongLong(&ok);
    if (!ok || change.number <= 0)
        return rpt::cli::usageError(
            io, "status", QStringLiteral("登記號碼必須是正整數: %1").arg(p.positional[0]));
    change.status = p.positional[1];
    if (p.values.contains(QStringLiteral("--remark")))
        change.remark = p.values.value(QStringLiteral("--remark"));
    if (!statuses().contains(change.status))
        return rpt::cli::usageError(io, "status",
                                    QString::fromUtf16(msg::kBadStatus).arg(change.status));
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!openRegister(c, *loc, Purpose::Write, io)) return kExitError;
    // On SQLite the change is the running user's, who must be one of the register's clerks
    // once it has any; PostgreSQL knows its session user.
    if (const Result<> used = useRegisterUser(c, accountName()); !used)
        return fail(io, "status", used.failure());
    // The change carries a token of its own, written with its history row in the same
    // transaction: when a failover cuts the connection, the token on the new leader says
    // whether the change committed, and it is made again only when it did not (never twice).
    change.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Result<> changed;
    {
        const LeaderGuard guard(c);  // a commit held by a former leader is cut
        changed = changeStatus(c, change);
    }
    if (!changed) {
        QString error = changed.message();
        if (c.db().isOpen() || !c.open(*loc, Purpose::Write)) {
            for (const QString& t : c.tried()) io.error(t);
            io.error(c.db().isOpen() ? error : error + u'\n' + c.error());
            return kExitError;
        }
        io.error(QString::fromUtf16(msg::kReconnected).arg(c.serverName()));
        const std::optional<bool> done = tokenCommitted(c, change.token, &error);
        if (!done) {
            io.error(error);
            return kExitError;
        }
        if (!*done) {
            Result<> redone = useRegisterUser(c, accountName());
            if (redone) redone = changeStatus(c, change);
            if (!redone) return fail(io, "status", redone.failure());
        }
        io.error(QString::fromUtf16(msg::kCommitUnknown)
                     .arg(QString::fromUtf16(*done ? msg::kFoundCommitted : msg::kStatusRedone)));
    }
    io.print(QStringLiteral("登記號碼 %1 的狀態為 %2").arg(change.number).arg(change.status));
    return kExitOk;
}


}  // namespace rpt::reg::cli
