#include "register/cli/RegisterCommands.h"

#include "app/cli/CliCommands.h"
#include "app/cli/CommandHelp.h"
#include "app/core/ApplicationFile.h"
#include "framework/data/UserLogon.h"
#include "platform/text/ControlText.h"
#include "platform/text/IniFile.h"
#include "register/PgAuth.h"
#include "register/RecordRows.h"
#include "register/RegisterClerk.h"
#include "register/RegisterBackup.h"
#include "register/RegisterConnection.h"
#include "register/RegisterEngine.h"
#include "register/RegisterFind.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterImport.h"
#include "register/RegisterLocation.h"
#include "register/RegisterMessages.h"
#include "register/RegisterSchema.h"
#include "register/RegisterSettings.h"
#include "register/RegisterUsers.h"
#include "register/cli/CommandArgs.h"
#include "register/cli/FailureExit.h"
#include "register/cli/FindCommand.h"
#include "register/cli/RegisterCommandTable.h"
#include "register/cli/StatusCommand.h"
#include "register/cli/TerminalInput.h"

#include <QFileDevice>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rpt::reg::cli {

using rpt::cli::Io;
using rpt::cli::kAnyArguments;
using rpt::cli::kExitError;
using rpt::cli::kExitGap;
using rpt::cli::kExitOk;
using rpt::cli::kExitUsage;
using rpt::cli::usageError;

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
    {kCommandTexts[4].name, kCommandTexts[4].arguments, kAnyArguments, kCommandTexts[4].summary,
     runReport},
    {kCommandTexts[5].name, kCommandTexts[5].arguments, kAnyArguments, kCommandTexts[5].summary,
     runStatus},
};

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

// Text from a file or a registered field as a terminal line: its control characters (and the
// file's name within it) as visible escapes, the message's own line breaks kept.
QString shown(const QString& text, const QString& file = {}) {
    QString t = text;
    if (!file.isEmpty()) t.replace(file, controltext::escapeControls(file));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines) l = controltext::escapeControls(l);
    return lines.join(u'\n');
}

// One line of import --json: the file, its number (null when none), the result, the message.
QByteArray importJsonLine(const QString& file, qint64 number, const QString& result,
                          const QString& message, const QString& server = {}) {
    QJsonObject obj;
    obj.insert(QStringLiteral("file"), file);
    obj.insert(QStringLiteral("number"), number ? QJsonValue(number) : QJsonValue());
    obj.insert(QStringLiteral("result"), result);
    obj.insert(QStringLiteral("message"), message);
    if (!server.isEmpty()) obj.insert(QStringLiteral("server"), server);
    return QJsonDocument(obj).toJson(QJsonDocument::Compact) + '\n';
}

constexpr const char16_t* kNotTried = u"與登記資料庫的連線中斷，其餘 %1 個檔案未匯入";

int runBackup(const Location& loc, const QString& out, const Io& io) {
    Connection c;
    // PostgreSQL: from the leader (a dump from a standby may be cancelled by its replay).
    if (!openRegister(c, loc, RegisterEngine(loc.engine).runsOnServer() ? Purpose::Write : Purpose::Read,
                      io))
        return kExitError;
    if (const Result<> r = backupRegister(c, loc, out); !r)
        return fail(io, "register", r.failure());
    io.print(QStringLiteral("已將登記資料庫 %1 (%2) 備份到 %3").arg(loc.display(), c.serverName(), out));
    return kExitOk;
}

int runRestore(const QString& in, const Location& loc, const Io& io) {
    Connection c;
    if (const Result<> r = restoreRegister(in, loc, c); !r)
        return fail(io, "register", r.failure());
    // What the register's version defines and a restore onto a new server leaves out (the
    // clerks' roles, their grants, policies and triggers) is put back by the upgrade.
    if (const Result<> r = upgradeAndRepair(c); !r) return fail(io, "register", r.failure());
    io.print(QStringLiteral("已將 %1 還原到登記資料庫 %2 (版本 %3)")
                 .arg(in, loc.display())
                 .arg(kSchemaVersion));
    if (RegisterEngine(loc.engine).clerksAreServerRoles())
        io.print(QStringLiteral("承辦人員的登入密碼不在備份中：在新的伺服器上請以 "
                                "rpt1106-cli register adduser 或 ALTER ROLE 重新設定"));
    return kExitOk;
}

}  // namespace

void addRegisterCommands() {
    // The help of each command comes with its name, from the table rpt1106-cli shows too.
    static std::vector<rpt::cli::Command> commands;
    for (rpt::cli::Command c : kRegisterCommands) {
        for (const CommandText& t : kCommandTexts) {
            if (std::strcmp(t.name, c.name) != 0) continue;
            c.details = t.details;
            c.exitCodes = t.exitCodes;
        }
        commands.push_back(c);
    }
    rpt::cli::addCommands(commands);
}

namespace {

// The administrator's connection: when the server asks for a password that neither a password
// file nor a service gave, it is asked on the terminal (never read from a pipe, where a script
// should use ~/.pgpass) and sent once, for this connection only.
bool openAsAdministrator(Connection& c, const Location& loc, const Io& io) {
    if (c.open(loc, Purpose::Write)) return true;
    if (serverWantsPassword(loc)) {
        // libpq's own default: PGUSER, else the operating system's account.
        const QString user =
            loc.user.isEmpty() ? qEnvironmentVariable("PGUSER", accountName()) : loc.user;
        if (!stdinIsTerminal()) {
            io.error(QString::fromUtf16(u"伺服器要求 %1 的密碼：請在終端機執行，或將密碼放在 "
                                        u"~/.pgpass (模式 0600) 或 data.ini 的 PassFile")
                         .arg(user));
            return false;
        }
        if (std::optional<QString> pw =
                readSecret(QString::fromUtf16(u"%1 在伺服器上的密碼: ").arg(user))) {
            c.setPassword(std::make_shared<SecretText>(*pw));
            SecretText::wipe(*pw);
            const bool opened = c.open(loc, Purpose::Write);
            c.setPassword(nullptr);
            if (opened) return true;
        }
    }
    for (const QString& t : c.tried()) io.error(t);
    io.error(c.error());
    return false;
}

// A new clerk's password: asked twice on the terminal, or one line of standard input (said on
// standard error, so that a script's author sees where it came from). Never empty: a login
// role without a password would let anyone the server admits by other means in as that clerk,
// and the program's own sign-on needs one.
std::optional<QString> newPassword(const QString& name, const Io& io) {
    if (!stdinIsTerminal())
        io.error(QString::fromUtf16(u"由標準輸入讀取 %1 的密碼 (一行)").arg(name));
    const std::optional<QString> first = readSecret(QStringLiteral("%1 的密碼: ").arg(name));
    if (!first || first->isEmpty()) {
        io.error(QString::fromUtf16(u"未輸入密碼：%1 的密碼不可空白").arg(name));
        return std::nullopt;
    }
    if (stdinIsTerminal()) {
        const std::optional<QString> again = readSecret(QStringLiteral("再輸入一次: "));
        if (!again || again->toUpper() != first->toUpper()) {
            io.error(TUserLogon::PasswordsDifferText());
            return std::nullopt;
        }
    }
    return first;
}

}  // namespace

int runRegister(const QStringList& arguments, const Io& io) {
    const Parsed p = parse(arguments, {QStringLiteral("--db"), QStringLiteral("--group")}, {});
    if (!p.ok || p.positional.isEmpty()) return usageError(io, "register", p.why);
    const QString sub = p.positional[0];
    const bool init = sub == QLatin1String("init");
    const bool schema = init || sub == QLatin1String("upgrade");
    if (sub == QLatin1String("backup") || sub == QLatin1String("restore")) {
        if (p.positional.size() != 2 || p.values.contains(QStringLiteral("--group")))
            return usageError(io, "register");
        // A restore never goes to a place taken by default: the target is named.
        if (sub == QLatin1String("restore") && !p.values.contains(QStringLiteral("--db")))
            return usageError(io, "register",
                              QString::fromUtf16(u"register restore 須以 --db 指定還原到哪裡"));
        const std::optional<Location> at = locationOf(p, io);
        if (!at) return kExitError;
        return sub == QLatin1String("backup") ? runBackup(*at, p.positional[1], io)
                                              : runRestore(p.positional[1], *at, io);
    }
    if (!(schema && p.positional.size() == 1) &&
        !(sub == QLatin1String("adduser") && p.positional.size() == 3))
        return usageError(io, "register",
                          QString::fromUtf16(u"不明的 register 命令或引數數目不對: %1").arg(sub));
    if (p.values.contains(QStringLiteral("--group")) && !init)
        return usageError(io, "register", QString::fromUtf16(u"--group 只用於 register init"));
    std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    // Only init makes a register file where --db names one.
    if (init) {
        if (p.values.contains(QStringLiteral("--group")) && RegisterEngine(loc->engine).runsOnServer()) {
            io.error(QStringLiteral("--group 只用於 SQLite 的登記資料庫檔案"));
            return kExitError;
        }
        loc->sqliteCreate = true;
        loc->sqliteGroup = p.values.value(QStringLiteral("--group"));
    }
    Connection c;
    if (!openAsAdministrator(c, *loc, io)) return kExitError;
    for (const QString& w : c.warnings()) io.error(w);
    if (schema) {
        bool changed = false;
        // A register already current gets its roles, grants and triggers put back (a restore
        // onto a new server leaves them out).
        if (const Result<> r = upgradeAndRepair(c, &changed); !r)
            return fail(io, "register", r.failure());
        io.print(changed ? QStringLiteral("登記資料庫 %1 已更新為版本 %2")
                               .arg(loc->display())
                               .arg(kSchemaVersion)
                         : QStringLiteral("登記資料庫 %1 已是版本 %2；%3已檢查並補齊")
                               .arg(loc->display())
                               .arg(kSchemaVersion)
                               .arg(RegisterEngine(loc->engine).clerksAreServerRoles()
                                        ? QStringLiteral("角色、權限與觸發程序")
                                        : QStringLiteral("觸發程序")));
        return kExitOk;
    }
    if (const Result<> r = ensureSchema(c, !RegisterEngine(loc->engine).runsOnServer()); !r)
        return fail(io, "register", r.failure());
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
    // Never from the command line, which shows in the process list.
    const std::optional<QString> password = newPassword(name, io);
    if (!password) return kExitError;
    if (const Result<> r = addClerk(c, name, *role, *password); !r)
        return fail(io, "register", r.failure());
    io.print(QStringLiteral("已新增 %1 (%2)").arg(name, QString::fromUtf16(role->name)));
    return kExitOk;
}

int runImport(const QStringList& arguments, const Io& io) {
    const Parsed p = parse(arguments, {QStringLiteral("--db")}, {QStringLiteral("--json")});
    if (!p.ok || p.positional.isEmpty()) return usageError(io, "import", p.why);
    const bool json = p.flags.contains(QStringLiteral("--json"));
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!openRegister(c, *loc, Purpose::Write, io)) return kExitError;
    // On a register file the clerk is the account of the real user id, and one of its clerks
    // once it has any; on PostgreSQL the server takes the session's user.
    const QString clerk = accountName();
    if (!RegisterEngine(loc->engine).clerksAreServerRoles()) {
        if (const Result<> r = mayRegisterAs(c, clerk); !r) return fail(io, "import", r.failure());
    }
    auto importer = std::make_unique<Importer>(c, clerk);
    const bool progress = isTerminal(STDERR_FILENO);
    ImportTally tally;
    const qsizetype total = p.positional.size();
    qsizetype lostAt = -1;  // the file after which the connection was lost for good
    for (qsizetype i = 0; i < total && lostAt < 0; ++i) {
        const QString& file = p.positional[i];
        if (progress) {
            io.err->write(
                QStringLiteral("\r\033[K匯入 %1/%2 %3")
                    .arg(i + 1)
                    .arg(total)
                    .arg(controltext::escapeControls(file))
                    .toUtf8());
        }
        ImportOutcome o = importer->importFile(file);
        if (o.databaseLost) {
            // The host went away (a failover, a restart): the leader is found again (waiting
            // for one while the cluster elects it), whether this file's commit went through is
            // looked up there, and the rest go on. What was committed before stays committed.
            importer.reset();
            if (c.open(*loc, Purpose::Write)) {
                io.error(QString::fromUtf16(msg::kReconnected).arg(c.serverName()));
                importer = std::make_unique<Importer>(c, clerk);
                o = importer->confirmAfterLoss(file, o);
            } else {
                for (const QString& t : c.tried()) io.error(t);
                o.message += u'\n' + c.error();
            }
            if (o.databaseLost) lostAt = i;
        }
        if (progress) io.err->write("\r\033[K");
        tally.add(o);
        if (json) {
            io.out->write(importJsonLine(o.file, o.number, resultName(o.result), o.message,
                                         o.result != ImportResult::Refused ? c.serverName()
                                                                           : QString()));
            // Each file's line as soon as it is done: a script follows the import as it goes
            // (a pipe would otherwise hold the lines until the end).
            if (auto* f = qobject_cast<QFileDevice*>(io.out)) f->flush();
        } else if (o.result == ImportResult::Refused) {
            io.error(shown(o.message, o.file));
        } else {
            io.print(shown(QStringLiteral("%1: %2 %3").arg(o.file).arg(o.number).arg(o.message),
                           o.file));
        }
    }
    // The rest is not tried on a connection that is gone: said once, not once a file.
    const qsizetype notTried = lostAt < 0 ? 0 : total - lostAt - 1;
    if (notTried > 0) {
        const QString why = QString::fromUtf16(kNotTried).arg(notTried);
        io.error(shown(why + QStringLiteral("：%1 … %2")
                                 .arg(p.positional[lostAt + 1], p.positional.last())));
        if (json)
            for (qsizetype i = lostAt + 1; i < total; ++i)
                io.out->write(importJsonLine(p.positional[i], 0, QStringLiteral("not_tried"), why));
    }
    const QString summary = tally.summary(notTried);
    if (json)
        io.error(summary);
    else
        io.print(summary);
    if (tally.refused() == 0 && notTried == 0) return kExitOk;
    return tally.registered() + tally.skipped() == 0 && !c.db().isOpen() ? kExitError : kExitGap;
}

int runExport(const QStringList& arguments, const Io& io) {
    const Parsed p = parse(arguments, {QStringLiteral("--db")}, {QStringLiteral("--original")});
    if (!p.ok || p.positional.size() != 2) return usageError(io, "export", p.why);
    bool ok = false;
    const qint64 number = p.positional[0].toLongLong(&ok);
    if (!ok || number <= 0)
        return usageError(io, "export",
                          QStringLiteral("登記號碼必須是正整數: %1").arg(p.positional[0]));
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!openRegister(c, *loc, Purpose::Read, io)) return kExitError;
    ApplicationRecord record;
    QByteArray original;
    if (const Result<> r = loadRecord(c, number, record, &original); !r)
        return fail(io, "export", r.failure());
    const QString out = p.positional[1];
    const Result<> written = p.flags.contains(QStringLiteral("--original"))
                                 ? exportOriginal(original, out)
                                 : exportRecord(record, out);
    if (!written) return fail(io, "export", written.failure());
    return kExitOk;
}

int runFind(const QStringList& arguments, const Io& io) {
    // Through Qt Sql on either engine (rpt1106-cli runs a search of an SQLite file without it).
    return runFindWith(arguments, io, [](const Parsed& p, const Io& told, int* code) {
        std::unique_ptr<FindEngine> none;
        const std::optional<Location> loc = locationOf(p, told);
        if (!loc) return none;
        auto c = std::make_unique<Connection>();
        if (!openRegister(*c, *loc, Purpose::Read, told)) return none;
        *code = kExitOk;
        return sqlFindEngine(std::move(c));
    }, usageError);
}

}  // namespace rpt::reg::cli
