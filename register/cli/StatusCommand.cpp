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

int printHistory(Connection& c, const FindCriteria& criteria, bool json, const rpt::cli::Io& io) {
    QString error;
    Finder finder(c, criteria, 1);
    const std::optional<QList<FoundRow>> found = finder.next(&error);
    if (!found) {
        io.error(error);
        return kExitError;
    }
    const Result<QList<HistoryRow>> history = statusHistory(c, criteria.number);
    if (!history) return fail(io, "find", history.failure());
    const std::optional<FoundRow> app =
        found->isEmpty() ? std::nullopt : std::optional<FoundRow>(found->first());
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("number"), criteria.number);
        if (app) {
            o.insert(QStringLiteral("application"), foundRowJson(*app));
        } else {
            o.insert(QStringLiteral("application"), QJsonValue());
        }
        QJsonArray rows;
        for (const HistoryRow& h : *history) {
            QJsonObject r;
            r.insert(QStringLiteral("id"), h.id);
            r.insert(QStringLiteral("event"), h.event);
            r.insert(QStringLiteral("oldStatus"), h.oldStatus);
            r.insert(QStringLiteral("newStatus"), h.newStatus);
            r.insert(QStringLiteral("oldRemark"), h.oldRemark);
            r.insert(QStringLiteral("newRemark"), h.newRemark);
            r.insert(QStringLiteral("user"), h.user);
            r.insert(QStringLiteral("changedAt"), h.changedAt);
            rows.append(r);
        }
        o.insert(QStringLiteral("history"), rows);
        io.out->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n");
        return kExitOk;
    }
    // Values typed by clerks reach the terminal with their control characters escaped.
    if (app)
        io.print(controltext::escapeControls(QStringLiteral("登記號碼 %1  狀態 %2  承辦 %3  %4")
                                    .arg(app->number)
                                    .arg(app->status, app->clerk, app->company)));
    else
        io.print(QString::fromUtf16(msg::kNotFound).arg(criteria.number));
    io.print(QStringLiteral("狀態紀錄 (%1 筆)：").arg(history->size()));
    for (const HistoryRow& h : *history) {
        const QString what =
            h.event == QLatin1String("delete")
                ? QStringLiteral("刪除 (原為 %1)").arg(h.oldStatus)
                : (h.oldStatus == h.newStatus ? h.newStatus
                                              : h.oldStatus + QStringLiteral(" → ") + h.newStatus);
        QString line = QStringLiteral("  %1  %2  %3").arg(h.changedAt, h.user, what);
        if (h.event != QLatin1String("delete") && h.oldRemark != h.newRemark)
            line += QStringLiteral("  備註：") + h.newRemark;
        io.print(controltext::escapeControls(line));
    }
    return kExitOk;
}

}  // namespace rpt::reg::cli
