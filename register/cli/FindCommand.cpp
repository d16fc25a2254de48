/*
 * Runs the find command: the options become a FindCriteria, an opener supplies the engine, and the
 * matching applications or the history of one are written as text or JSON. runFindWith() holds the
 * whole path and takes as functions the two points that vary, how a register is opened and how a
 * usage error ends. Options and values are checked before the opener is called, so a mistaken
 * command opens nothing. runFindOnFile() serves an SQLite file named by --db and answers
 * kFindDeclined for a command or location it does not take.
 */
#include "register/cli/FindCommand.h"

#include "platform/text/ControlText.h"
#include "register/LiteFind.h"
#include "register/RegisterMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rpt::reg::cli {

using rpt::cli::Io;
using rpt::cli::kExitError;
using rpt::cli::kExitOk;

namespace {

// find --number N --history: the application (when still registered) and its status history,
// oldest first, also that of a deleted application; as text or one JSON object.
int printHistory(FindEngine& e, const FindCriteria& criteria, bool json, const Io& io) {
    // Both queries run before anything is written, so a failure leaves no half of an answer on
    // standard output.
    Finder finder(e, criteria, 1);
    const Result<QList<FoundRow>> found = finder.next();
    if (!found) {
        io.error(found.message());
        return kExitError;
    }
    const Result<QList<HistoryRow>> history =
        e.history(historyStatement(e.engine(), criteria.number));
    if (!history) {
        io.error(history.message());
        return kExitError;
    }
    // No row is no error: a deleted application is still answered by its history, and a number
    // without any history ends with kExitOk too.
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
        // A row may record a remark alone, its two statuses being equal; the status is then shown
        // once, while a real step reads 收件 → 審查中.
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

}  // namespace

int runFindWith(const QStringList& arguments, const Io& io, const FindOpener& open,
                FindUsageError usage) {
    const Parsed p =
        parse(arguments,
              {QStringLiteral("--db"), QStringLiteral("--regno"), QStringLiteral("--company"),
               QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--status"),
               QStringLiteral("--number")},
              {QStringLiteral("--json"), QStringLiteral("--history")});
    if (!p.ok || !p.positional.isEmpty()) return usage(io, "find", p.why);
    // The history is that of one application, named by its register number.
    const bool history = p.flags.contains(QStringLiteral("--history"));
    if (history && !p.values.contains(QStringLiteral("--number")))
        return usage(io, "find", QStringLiteral("--history 須與 --number 同用"));
    FindCriteria criteria;
    criteria.regno = p.values.value(QStringLiteral("--regno"));
    criteria.companyPrefix = p.values.value(QStringLiteral("--company"));
    criteria.from = p.values.value(QStringLiteral("--from"));
    criteria.to = p.values.value(QStringLiteral("--to"));
    criteria.status = p.values.value(QStringLiteral("--status"));
    if (p.values.contains(QStringLiteral("--number"))) {
        bool ok = false;
        criteria.number = p.values.value(QStringLiteral("--number")).toLongLong(&ok);
        // For 12a or a number too large for 64 bits ok is false; 0 and -5 convert well and are
        // stopped by the second test.
        if (!ok || criteria.number <= 0)
            return usage(io, "find",
                              QStringLiteral("登記號碼必須是正整數: %1")
                                  .arg(p.values.value(QStringLiteral("--number"))));
    }
    if (const Result<> valid = validCriteria(criteria); !valid)
        return usage(io, "find", valid.message());
    // Stands as an error beforehand, so that an opener giving no engine without setting the code
    // still ends in failure.
    int code = kExitError;
    const std::unique_ptr<FindEngine> engine = open(p, io, &code);
    if (!engine) return code;
    const bool json = p.flags.contains(QStringLiteral("--json"));
    if (history) return printHistory(*engine, criteria, json, io);
    Finder finder(*engine, criteria);
    const QStringList heads = {QStringLiteral("登記號碼"),
                               QStringLiteral("收件日期"),
                               QStringLiteral("類別"),
                               QStringLiteral("統一編號"),
                               QStringLiteral("公司或營業所名稱"),
                               QStringLiteral("產品中文名稱"),
                               QStringLiteral("狀態"),
                               QStringLiteral("承辦")};
    // Terminal columns, matched by position with heads and with the cells of each row: the three
    // lists must keep the same length and order.
    const QList<int> widths = {8, 8, 4, 10, 30, 30, 6, 10};
    if (json)
        io.out->write("[");
    else {
        QString line;
        for (qsizetype i = 0; i < heads.size(); ++i)
            line += pad(heads[i], widths[i]) + QStringLiteral("  ");
        io.print(line.trimmed());
    }
    // Chooses the separator: a line break or a comma is written before an object, not after it, so
    // the last one has no comma behind it.
    bool first = true;
    qint64 count = 0;
    for (;;) {
        // The rows come in portions and are written as they come, not gathered first; an empty
        // portion is the end.
        const Result<QList<FoundRow>> rows = finder.next();
        if (!rows) {
            // Rows already written cannot be taken back, so the array is closed to stay readable
            // JSON, and the exit code tells that it is incomplete.
            if (json) io.out->write("]\n");
            io.error(rows.message());
            return kExitError;
        }
        if (rows->isEmpty()) break;
        for (const FoundRow& r : *rows) {
            ++count;
            if (json) {
                const QJsonObject o = foundRowJson(r);
                io.out->write(first ? "\n" : ",\n");
                io.out->write(QJsonDocument(o).toJson(QJsonDocument::Compact));
                first = false;
            } else {
                const QStringList cells = {QString::number(r.number),
                                           r.receivedRoc,
                                           r.kind,
                                           r.regno,
                                           r.company,
                                           r.cname,
                                           r.status,
                                           r.clerk};
                QString line;
                for (qsizetype i = 0; i < cells.size(); ++i)
                    line += pad(controltext::escapeControls(cells[i]), widths[i]) +
                            QStringLiteral("  ");
                io.print(line.trimmed());
            }
        }
    }
    // Without a row the output is [] on one line; otherwise the bracket closes on a line of its
    // own.
    if (json)
        io.out->write(first ? "]\n" : "\n]\n");
    else
        io.print(QStringLiteral("共 %1 筆").arg(count));
    return kExitOk;
}

int runFindOnFile(const QStringList& arguments, const Io& io) {
    // A usage error is not told here: its message is dropped and only kFindDeclined goes back,
    // leaving the telling to the other way.
    const FindUsageError leave = [](const Io&, const char*, const QString&) {
        return kFindDeclined;
    };
    return runFindWith(arguments, io, [](const Parsed& p, const Io& told, int* code) {
        // Typed as LiteFindEngine like e below, since a lambda without a stated return type must
        // return one type throughout; the pointer to FindEngine is made from it afterwards.
        std::unique_ptr<LiteFindEngine> none;
        *code = kFindDeclined;
        // A file named by --db is the register as written (the user's settings speak of
        // PostgreSQL and of the default location only: registerLocation).
        const QString where = p.values.value(QStringLiteral("--db"));
        if (where.isEmpty()) return none;
        const Result<Location> loc = parseWhere(where);
        if (!loc || loc->engine != Engine::Sqlite) return none;
        auto e = std::make_unique<LiteFindEngine>();
        QStringList warnings;
        // A file the rules refuse is left to the other way too, which says why in the words
        // of its own start (the system's texts of some causes follow the user's locale, not
        // set up here).
        if (!e->open(*loc, &warnings)) return none;
        // Told only once the file is open, as a decline drops them. From here on a failed search
        // ends in kExitError, no longer in kFindDeclined.
        for (const QString& w : warnings) told.error(w);
        return e;
    }, leave);
}

}  // namespace rpt::reg::cli
