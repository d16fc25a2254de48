#include "register/cli/RegisterCommands.h"

#include "app/cli/CliCommands.h"
#include "app/core/ApplicationFile.h"
#include "framework/data/UserLogon.h"
#include "platform/text/IniFile.h"
#include "register/RecordRows.h"
#include "register/RegisterBackup.h"
#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterImport.h"
#include "register/RegisterLocation.h"
#include "register/RegisterMessages.h"
#include "register/RegisterSchema.h"
#include "register/RegisterUsers.h"
#include "register/cli/RegisterCommandTable.h"
#include "register/cli/TerminalInput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <unistd.h>
#include <cstdio>

namespace rpt::reg::cli {

using rpt::cli::Io;
using rpt::cli::kAnyArguments;
using rpt::cli::kExitError;
using rpt::cli::kExitGap;
using rpt::cli::kExitOk;
using rpt::cli::kExitUsage;

namespace {

// In the order of kCommandTexts.
const rpt::cli::Command kRegisterCommands[] = {
    {kCommandTexts[0].name, kCommandTexts[0].arguments, kAnyArguments, kCommandTexts[0].summary,
     runRegister},
    {kCommandTexts[1].name, kCommandTexts[1].arguments, kAnyArguments, kCommandTexts[1].summary,
     runImport},
    {kCommandTexts[2].name, kCommandTexts[2].arguments, kAnyArguments, kCommandTexts[2].summary,
     runExport},
    {kCommandTexts[3].name, kCommandTexts[3].arguments, kAnyArguments, kCommandTexts[3].summary,
     runFind},
};

// The options of a command: flags, options with a value, the rest positional.
struct Parsed {
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList positional;
    bool ok = true;
};

Parsed parse(const QStringList& args, const QStringList& valueOptions,
             const QStringList& flagOptions) {
    Parsed p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) {
            p.positional += args.mid(i + 1);
            break;
        }
        if (valueOptions.contains(a)) {
            if (i + 1 >= args.size()) {
                p.ok = false;
                break;
            }
            p.values.insert(a, args[++i]);
        } else if (flagOptions.contains(a)) {
            p.flags.insert(a);
        } else if (a.startsWith(QLatin1String("--"))) {
            p.ok = false;
            break;
        } else {
            p.positional << a;
        }
    }
    return p;
}

int usageError(const Io& io) {
    io.error(rpt::cli::usage());
    return kExitUsage;
}

std::optional<Location> locationOf(const Parsed& p, const Io& io) {
    if (!p.values.contains(QStringLiteral("--db"))) return defaultLocation();
    QString error;
    std::optional<Location> loc = parseWhere(p.values.value(QStringLiteral("--db")), &error);
    if (!loc) io.error(error);
    return loc;
}

// Opens the register and checks its schema; the user's own SQLite file is made and brought up
// to date on the spot, a PostgreSQL register only by the administrator's register command.
bool openRegister(Connection& c, const Location& loc, Purpose purpose, const Io& io) {
    if (!c.open(loc, purpose)) {
        for (const QString& t : c.tried()) io.error(t);
        io.error(c.error());
        return false;
    }
    QString error;
    if (!ensureSchema(c, loc.engine == Engine::Sqlite, &error)) {
        io.error(error);
        return false;
    }
    return true;
}

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

// Display width on a terminal: East Asian wide characters take two columns.
int displayWidth(const QString& s) {
    int w = 0;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        w += (u >= 0x1100 &&
              (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
               (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
               (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6)))
                 ? 2
                 : 1;
    }
    return w;
}

QString pad(const QString& s, int width) {
    return s + QString(std::max(0, width - displayWidth(s)), u' ');
}

int runBackup(const Location& loc, const QString& out, const Io& io) {
    Connection c;
    // PostgreSQL: from the leader (a dump from a standby may be cancelled by its replay).
    if (!openRegister(c, loc, loc.engine == Engine::Postgres ? Purpose::Write : Purpose::Read, io))
        return kExitError;
    QString error;
    if (!backupRegister(c, loc, out, &error)) {
        io.error(error);
        return kExitError;
    }
    io.print(QStringLiteral("已將登記資料庫 %1 (%2) 備份到 %3").arg(loc.display(), c.serverName(), out));
    return kExitOk;
}

int runRestore(const QString& in, const Location& loc, const Io& io) {
    Connection c;
    QString error;
    if (!restoreRegister(in, loc, c, &error)) {
        io.error(error);
        return kExitError;
    }
    // What the register's version defines and a restore onto a new server leaves out (the
    // clerks' roles, their grants, policies and triggers) is put back by the upgrade.
    bool changed = false;
    if (!upgradeSchema(c, &error, &changed)) {
        io.error(error);
        return kExitError;
    }
    io.print(QStringLiteral("已將 %1 還原到登記資料庫 %2 (版本 %3)")
                 .arg(in, loc.display())
                 .arg(kSchemaVersion));
    if (loc.engine == Engine::Postgres)
        io.print(QStringLiteral("承辦人員的登入密碼不在備份中：在新的伺服器上請以 "
                                "rpt1106-cli register adduser 或 ALTER ROLE 重新設定"));
    return kExitOk;
}

}  // namespace

void addRegisterCommands() {
    rpt::cli::addCommands(kRegisterCommands);
}

int runRegister(const QStringList& arguments, const Io& io) {
    const Parsed p = parse(arguments, {QStringLiteral("--db")}, {});
    if (!p.ok || p.positional.isEmpty()) return usageError(io);
    const QString sub = p.positional[0];
    const bool schema = sub == QLatin1String("init") || sub == QLatin1String("upgrade");
    if (sub == QLatin1String("backup") || sub == QLatin1String("restore")) {
        if (p.positional.size() != 2) return usageError(io);
        // A restore never goes to a place taken by default: the target is named.
        if (sub == QLatin1String("restore") && !p.values.contains(QStringLiteral("--db")))
            return usageError(io);
        const std::optional<Location> at = locationOf(p, io);
        if (!at) return kExitError;
        return sub == QLatin1String("backup") ? runBackup(*at, p.positional[1], io)
                                              : runRestore(p.positional[1], *at, io);
    }
    if (!(schema && p.positional.size() == 1) &&
        !(sub == QLatin1String("adduser") && p.positional.size() == 3))
        return usageError(io);
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!c.open(*loc, Purpose::Write)) {
        for (const QString& t : c.tried()) io.error(t);
        io.error(c.error());
        return kExitError;
    }
    QString error;
    if (schema) {
        bool changed = false;
        if (!upgradeSchema(c, &error, &changed)) {
            io.error(error);
            return kExitError;
        }
        io.print(changed ? QStringLiteral("登記資料庫 %1 已更新為版本 %2")
                               .arg(loc->display())
                               .arg(kSchemaVersion)
                         : QStringLiteral("登記資料庫 %1 已是版本 %2")
                               .arg(loc->display())
                               .arg(kSchemaVersion));
        return kExitOk;
    }
    if (!ensureSchema(c, loc->engine == Engine::Sqlite, &error)) {
        io.error(error);
        return kExitError;
    }
    const QString name = p.positional[1];
    const ClerkRole* role = findClerkRole(p.positional[2]);
    if (!role) {
        io.error(QString::fromUtf16(msg::kBadRole).arg(p.positional[2]));
        return kExitError;
    }
    if (!validClerkName(name)) {
        io.error(QString::fromUtf16(msg::kBadUserName).arg(name));
        return kExitError;
    }
    // The password is asked on the terminal (or read as one line of standard input), never
    // taken from the command line. On PostgreSQL it may be left empty: the clerk then signs on
    // by a method the administrator sets up on the server (certificate, peer).
    const bool pg = loc->engine == Engine::Postgres;
    const std::optional<QString> first =
        readSecret(pg ? QStringLiteral("%1 的密碼 (可空白): ").arg(name)
                      : QStringLiteral("%1 的密碼: ").arg(name));
    const QString password = first.value_or(QString());
    if (!first && !pg) {
        io.error(QStringLiteral("未輸入密碼"));
        return kExitError;
    }
    if (first && stdinIsTerminal() && !password.isEmpty()) {
        const std::optional<QString> again = readSecret(QStringLiteral("再輸入一次: "));
        if (!again || again->toUpper() != password.toUpper()) {
            io.error(TUserLogon::PasswordsDifferText());
            return kExitError;
        }
    }
    if (!addClerk(c, name, *role, password, &error)) {
        io.error(error);
        return kExitError;
    }
    io.print(QStringLiteral("已新增 %1 (%2)").arg(name, QString::fromUtf16(role->name)));
    return kExitOk;
}

int runImport(const QStringList& arguments, const Io& io) {
    const Parsed p = parse(arguments, {QStringLiteral("--db")}, {QStringLiteral("--json")});
    if (!p.ok || p.positional.isEmpty()) return usageError(io);
    const bool json = p.flags.contains(QStringLiteral("--json"));
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!openRegister(c, *loc, Purpose::Write, io)) return kExitError;
    auto importer = std::make_unique<Importer>(c, loginName());
    const bool progress = isTerminal(STDERR_FILENO);
    int registered = 0, skipped = 0, refused = 0;
    QString gone;  // set when the register could not be reached again: the rest are refused
    const qsizetype total = p.positional.size();
    for (qsizetype i = 0; i < total; ++i) {
        const QString& file = p.positional[i];
        if (progress) {
            io.err->write(
                QStringLiteral("\r\033[K匯入 %1/%2 %3").arg(i + 1).arg(total).arg(file).toUtf8());
        }
        ImportOutcome o;
        if (!gone.isEmpty()) {
            o.file = file;
            o.message = gone;
        } else {
            o = importer->importFile(file);
        }
        if (o.databaseLost) {
            // The host went away (a failover, a restart): the leader is found again (waiting
            // for one while the cluster elects it), whether this file's commit went through is
            // looked up there, and the rest go on. What was committed before stays committed.
            importer.reset();
            if (c.open(*loc, Purpose::Write)) {
                io.error(QString::fromUtf16(msg::kReconnected).arg(c.serverName()));
                importer = std::make_unique<Importer>(c, loginName());
                o = importer->confirmAfterLoss(file, o);
            } else {
                for (const QString& t : c.tried()) io.error(t);
                gone = c.error();
                o.message += u'\n' + gone;
                importer = std::make_unique<Importer>(c, loginName());
            }
        }
        if (progress) io.err->write("\r\033[K");
        switch (o.result) {
            case ImportResult::Registered:
                ++registered;
                break;
            case ImportResult::Skipped:
                ++skipped;
                break;
            case ImportResult::Refused:
                ++refused;
                break;
        }
        if (json) {
            QJsonObject obj;
            obj.insert(QStringLiteral("file"), o.file);
            obj.insert(QStringLiteral("number"), o.number ? QJsonValue(o.number) : QJsonValue());
            obj.insert(QStringLiteral("result"), resultName(o.result));
            obj.insert(QStringLiteral("message"), o.message);
            if (o.result != ImportResult::Refused)
                obj.insert(QStringLiteral("server"), c.serverName());
            io.out->write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
            io.out->write("\n");
        } else if (o.result == ImportResult::Refused) {
            io.error(o.message);
        } else {
            io.print(QStringLiteral("%1: %2 %3").arg(o.file).arg(o.number).arg(o.message));
        }
    }
    const QString summary = QStringLiteral("登記 %1 件，略過 %2 件 (已登記)，拒絕 %3 件")
                                .arg(registered)
                                .arg(skipped)
                                .arg(refused);
    if (json)
        io.error(summary);
    else
        io.print(summary);
    if (refused == 0) return kExitOk;
    return registered + skipped == 0 && refused == total && !c.db().isOpen() ? kExitError
                                                                             : kExitGap;
}

int runExport(const QStringList& arguments, const Io& io) {
    const Parsed p = parse(arguments, {QStringLiteral("--db")}, {QStringLiteral("--original")});
    if (!p.ok || p.positional.size() != 2) return usageError(io);
    bool ok = false;
    const qint64 number = p.positional[0].toLongLong(&ok);
    if (!ok || number <= 0) {
        io.error(QStringLiteral("登記號碼必須是正整數: %1").arg(p.positional[0]));
        return kExitError;
    }
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!openRegister(c, *loc, Purpose::Read, io)) return kExitError;
    ApplicationRecord record;
    QByteArray original;
    QString error;
    if (!loadRecord(c, number, record, &original, &error)) {
        io.error(error);
        return kExitError;
    }
    const QString out = p.positional[1];
    if (p.flags.contains(QStringLiteral("--original"))) {
        QSaveFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(original) != original.size() || !f.commit()) {
            io.error(IniFile::writeErrorMessage(out));
            return kExitError;
        }
        return kExitOk;
    }
    if (!exportRecord(record, out, &error)) {
        io.error(error);
        return kExitError;
    }
    return kExitOk;
}

int runFind(const QStringList& arguments, const Io& io) {
    const Parsed p =
        parse(arguments,
              {QStringLiteral("--db"), QStringLiteral("--regno"), QStringLiteral("--company"),
               QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--status")},
              {QStringLiteral("--json")});
    if (!p.ok || !p.positional.isEmpty()) return usageError(io);
    FindCriteria criteria;
    criteria.regno = p.values.value(QStringLiteral("--regno"));
    criteria.companyPrefix = p.values.value(QStringLiteral("--company"));
    criteria.from = p.values.value(QStringLiteral("--from"));
    criteria.to = p.values.value(QStringLiteral("--to"));
    criteria.status = p.values.value(QStringLiteral("--status"));
    QString error;
    if (!validCriteria(criteria, &error)) {
        io.error(error);
        return kExitError;
    }
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!openRegister(c, *loc, Purpose::Read, io)) return kExitError;
    const bool json = p.flags.contains(QStringLiteral("--json"));
    Finder finder(c, criteria);
    const QStringList heads = {QStringLiteral("登記號碼"),
                               QStringLiteral("收件日期"),
                               QStringLiteral("類別"),
                               QStringLiteral("統一編號"),
                               QStringLiteral("公司或營業所名稱"),
                               QStringLiteral("產品中文名稱"),
                               QStringLiteral("狀態"),
                               QStringLiteral("承辦")};
    const QList<int> widths = {8, 8, 4, 10, 30, 30, 6, 10};
    if (json)
        io.out->write("[");
    else {
        QString line;
        for (qsizetype i = 0; i < heads.size(); ++i)
            line += pad(heads[i], widths[i]) + QStringLiteral("  ");
        io.print(line.trimmed());
    }
    bool first = true;
    qint64 count = 0;
    for (;;) {
        const std::optional<QList<FoundRow>> rows = finder.next(&error);
        if (!rows) {
            if (json) io.out->write("]\n");
            io.error(error);
            return kExitError;
        }
        if (rows->isEmpty()) break;
        for (const FoundRow& r : *rows) {
            ++count;
            if (json) {
                QJsonObject o;
                o.insert(QStringLiteral("number"), r.number);
                o.insert(QStringLiteral("received"), r.received);
                o.insert(QStringLiteral("receivedRoc"), r.receivedRoc);
                o.insert(QStringLiteral("Kind"), r.kind);
                o.insert(QStringLiteral("Regno"), r.regno);
                o.insert(QStringLiteral("Company"), r.company);
                o.insert(QStringLiteral("CName"), r.cname);
                o.insert(QStringLiteral("status"), r.status);
                o.insert(QStringLiteral("clerk"), r.clerk);
                o.insert(QStringLiteral("remark"), r.remark);
                o.insert(QStringLiteral("check"),
                         r.checkMessage.isEmpty() ? QJsonValue() : QJsonValue(r.checkMessage));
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
                    line += pad(cells[i], widths[i]) + QStringLiteral("  ");
                io.print(line.trimmed());
            }
        }
    }
    if (json)
        io.out->write(first ? "]\n" : "\n]\n");
    else
        io.print(QStringLiteral("共 %1 筆").arg(count));
    return kExitOk;
}

}  // namespace rpt::reg::cli
