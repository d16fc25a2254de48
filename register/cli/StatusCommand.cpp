#include "register/cli/StatusCommand.h"

#include "register/RegisterImport.h"
#include "register/RegisterLocation.h"
#include "register/RegisterMessages.h"
#include "register/RegisterSchema.h"
#include "register/RegisterStatus.h"
#include "register/RegisterTables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rpt::reg::cli {

using rpt::cli::kExitError;
using rpt::cli::kExitOk;
using rpt::cli::kExitUsage;

namespace {

// A clerk's text as a terminal shows it harmlessly: C0 and C1 controls and DEL as \xNN.
QString visible(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0');
        else
            out += ch;
    }
    return out;
}

}  // namespace

int runStatus(const QStringList& arguments, const rpt::cli::Io& io) {
    std::optional<QString> where, remark;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        std::optional<QString>* option = a == QLatin1String("--db")       ? &where
                                         : a == QLatin1String("--remark") ? &remark
                                                                          : nullptr;
        if (option) {
            if (i + 1 >= arguments.size() || *option) {
                io.error(rpt::cli::usage());
                return kExitUsage;
            }
            *option = arguments[++i];
        } else if (a == QLatin1String("--")) {
            positional += arguments.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1String("--"))) {
            io.error(rpt::cli::usage());
            return kExitUsage;
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2) {
        io.error(rpt::cli::usage());
        return kExitUsage;
    }
    bool ok = false;
    StatusChange change;
    change.number = positional[0].toLongLong(&ok);
    if (!ok || change.number <= 0) {
        io.error(QStringLiteral("登記號碼必須是正整數: %1").arg(positional[0]));
        return kExitError;
    }
    change.status = positional[1];
    change.remark = remark;
    if (!statuses().contains(change.status)) {
        io.error(QString::fromUtf16(msg::kBadStatus).arg(change.status));
        return kExitError;
    }
    QString error;
    const std::optional<Location> loc = where ? parseWhere(*where, &error) : defaultLocation();
    if (!loc) {
        io.error(error);
        return kExitError;
    }
    Connection c;
    if (!c.open(*loc, Purpose::Write)) {
        for (const QString& t : c.tried()) io.error(t);
        io.error(c.error());
        return kExitError;
    }
    // On SQLite the change is the running user's, who must be one of the register's clerks
    // once it has any; PostgreSQL knows its session user.
    if (!ensureSchema(c, loc->engine == Engine::Sqlite, &error) ||
        !useRegisterUser(c, loginName(), &error) || !changeStatus(c, change, &error)) {
        io.error(error);
        return kExitError;
    }
    io.print(QStringLiteral("登記號碼 %1 的狀態為 %2").arg(change.number).arg(change.status));
    return kExitOk;
}

int printHistory(Connection& c, const FindCriteria& criteria, bool json, const rpt::cli::Io& io) {
    QString error;
    Finder finder(c, criteria, 1);
    const std::optional<QList<FoundRow>> found = finder.next(&error);
    const std::optional<QList<HistoryRow>> history =
        found ? statusHistory(c, criteria.number, &error) : std::nullopt;
    if (!history) {
        io.error(error);
        return kExitError;
    }
    const std::optional<FoundRow> app =
        found->isEmpty() ? std::nullopt : std::optional<FoundRow>(found->first());
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("number"), criteria.number);
        if (app) {
            QJsonObject a;
            a.insert(QStringLiteral("status"), app->status);
            a.insert(QStringLiteral("remark"), app->remark);
            a.insert(QStringLiteral("clerk"), app->clerk);
            a.insert(QStringLiteral("Company"), app->company);
            a.insert(QStringLiteral("received"), app->received);
            o.insert(QStringLiteral("application"), a);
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
        io.print(visible(QStringLiteral("登記號碼 %1  狀態 %2  承辦 %3  %4")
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
        io.print(visible(line));
    }
    return kExitOk;
}

}  // namespace rpt::reg::cli
