#include "register/RegisterBackup.h"

#include "framework/data/FailureText.h"
#include "register/RegisterEngine.h"
#include "register/RegisterFile.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

namespace rpt::reg {
namespace {

// A name beside the final one, so that the rename stays on one file system. A backup's file
// is made here, empty and readable by its owner only: it holds every application (and on
// SQLite the clerks' password hashes); the programs that fill it keep its mode. A restored
// register file is made as the register makes its files.
QString partialName(const QString& path, bool ownerOnly = true) {
    const QString tmp =
        path + QStringLiteral(".partial-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!ownerOnly) return tmp;
    QFile f(tmp);
    if (f.open(QIODevice::NewOnly | QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        f.close();
    return tmp;
}

QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// --- SQLite ---

sqlite3* sqliteHandle(Connection& c) {
    const QVariant h = c.db().driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

QString sqliteText(sqlite3* db) {
    return FailureMessage(TFailureCause::engineText(QString::fromUtf8(sqlite3_errmsg(db))));
}

// Copies the whole of src into a new file at path in one step: one read transaction on src,
// which writers on a write-ahead log do not wait for.
Result<> copySqlite(sqlite3* src, const QString& path) {
    sqlite3* dst = nullptr;
    const QByteArray name = QFile::encodeName(sqliteFileName(path));
    if (sqlite3_open_v2(name.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const Failure f = failed(dst ? sqliteText(dst) : QStringLiteral("sqlite3_open"));
        sqlite3_close(dst);
        return f;
    }
    QString why;
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    int rc = b ? SQLITE_OK : sqlite3_errcode(dst);
    // A writer holding the source's lock at the very start (rollback journal only) is waited
    // for a bounded time.
    for (int tries = 0; b && tries < 200; ++tries) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        QThread::msleep(50);
    }
    if (b) sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        why = b ? FailureMessage(TFailureCause::engineText(QString::fromUtf8(sqlite3_errstr(rc))))
                : sqliteText(dst);
    // The copy is one plain file, readable without a write-ahead log beside it.
    if (rc == SQLITE_DONE &&
        sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        rc = sqlite3_errcode(dst);
    if (rc != SQLITE_DONE && why.isEmpty()) why = sqliteText(dst);
    const bool ok = rc == SQLITE_DONE && sqlite3_close(dst) == SQLITE_OK;
    if (rc == SQLITE_DONE && !ok) why = sqliteText(dst);
    if (!ok) {
        sqlite3_close(dst);
        QFile::remove(path);
        return failed(why);
    }
    return {};
}

// Renames the finished backup over out; a failure removes it.
Result<> renameOver(const QString& tmp, const QString& out) {
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(out).constData()) != 0) {
        const Failure f = failed(FailureMessage(TFailureCause::osError(errno)));
        QFile::remove(tmp);
        return f;
    }
    return {};
}

Result<> backupSqlite(Connection& c, const QString& out) {
    sqlite3* src = sqliteHandle(c);
    if (!src) return failed(QStringLiteral("SQLite"));
    const QString tmp = partialName(out);
    if (Result<> copied = copySqlite(src, tmp); !copied) return copied;
    return renameOver(tmp, out);
}

Result<> restoreSqlite(const QString& in, const Location& location, Connection& c) {
    const QString target = location.sqlitePath;
    if (!head(in, 16).startsWith(QByteArray("SQLite format 3\0", 16)))
        return failed(QString::fromUtf16(msg::kNotSqliteBackup).arg(in));
    const QFileInfo t(target);
    if ((t.exists() && t.size() > 0) || QFileInfo::exists(target + QStringLiteral("-wal")))
        return failed(QString::fromUtf16(msg::kRestoreTargetUsed).arg(target));
    sqlite3* src = nullptr;
    const QByteArray name = QFile::encodeName(sqliteFileName(in));
    bool ok = sqlite3_open_v2(name.constData(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    // A register backup holds the register's version.
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(src,
                                  "SELECT value FROM register_meta WHERE name = 'schema_version'",
                                  -1, &st, nullptr) == SQLITE_OK &&
         sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!ok) {
        sqlite3_close(src);
        return failed(QString::fromUtf16(msg::kNotSqliteBackup).arg(in));
    }
    QDir().mkpath(t.absolutePath());
    const QString tmp = partialName(target, false);
    const Result<> copied = copySqlite(src, tmp);
    sqlite3_close(src);
    if (!copied) return copied;
    // In place only where nothing is: a file made meanwhile is not replaced.
    if (t.exists()) QFile::remove(target);  // empty, checked above
    if (::link(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(tmp);
        return failed(QString::fromUtf16(msg::kRestoreTargetUsed).arg(target));
    }
    QFile::remove(tmp);
    if (!c.open(location, Purpose::Write)) return failed(c.error());
    return {};
}

// --- PostgreSQL ---

// The newest installed server's client programs (pg_dump must not be older than the server),
// else the one on PATH.
QString pgProgram(const QString& name) {
    QStringList dirs;
    if (const QString set = qEnvironmentVariable("RPT_PG_BIN"); !set.isEmpty()) dirs << set;
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) dirs << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
    for (const QString& d : dirs) {
        const QFileInfo f(d + u'/' + name);
        if (f.isExecutable()) return f.filePath();
    }
    return QStandardPaths::findExecutable(name);
}

QString quoted(const QString& v) {
    QString q = v;
    q.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + q + u'\'';
}

// The connection string of the host connected, with the location's database, user and checked
// options; no password (libpq takes it from the password file or PGPASSWORD).
QString conninfo(const Location& loc, const Connection& c) {
    QStringList parts;
    if (!loc.service.isEmpty()) parts << QStringLiteral("service=") + quoted(loc.service);
    const PgHost h = c.host();
    if (!h.host.isEmpty()) parts << QStringLiteral("host=") + quoted(h.host);
    if (h.port) parts << QStringLiteral("port=") + quoted(QString::number(h.port));
    if (!loc.database.isEmpty()) parts << QStringLiteral("dbname=") + quoted(loc.database);
    if (!loc.user.isEmpty()) parts << QStringLiteral("user=") + quoted(loc.user);
    for (const QString& o : loc.options) {
        const qsizetype eq = o.indexOf(u'=');
        parts << o.left(eq) + u'=' + quoted(o.mid(eq + 1));
    }
    return parts.join(u' ');
}

Result<> runProgram(const QString& name, const QStringList& args) {
    const QString program = pgProgram(name);
    if (program.isEmpty()) return failed(QString::fromUtf16(msg::kNoClientProgram).arg(name));
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted()) return failed(QString::fromUtf16(msg::kNoClientProgram).arg(name));
    p.waitForFinished(-1);  // a large register takes as long as it takes
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return failed(
            QString::fromUtf16(msg::kProgramFailed)
                .arg(name)
                .arg(p.exitCode())
                .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed().right(2000)));
    return {};
}

Result<> backupPostgres(Connection& c, const Location& location, const QString& out) {
    const QString tmp = partialName(out);
    if (Result<> dumped = runProgram(
            QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
             QStringLiteral("--file=") + tmp, QStringLiteral("--dbname=") + conninfo(location, c)});
        !dumped) {
        QFile::remove(tmp);
        return dumped;
    }
    return renameOver(tmp, out);
}

Result<> restorePostgres(const QString& in, const Location& location, Connection& c) {
    if (!head(in, 5).startsWith("PGDMP"))
        return failed(QString::fromUtf16(msg::kNotPgBackup).arg(in));
    if (!c.open(location, Purpose::Write))
        return failed(c.tried().isEmpty() ? c.error() : c.tried().join(u'\n') + u'\n' + c.error());
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT to_regclass('register_meta') IS NULL AND "
                               "to_regclass('application') IS NULL")) ||
        !q.next())
        return failed(FailureMessage(q.lastError()));
    if (!q.value(0).toBool())
        return failed(QString::fromUtf16(msg::kRestoreTargetUsed).arg(location.display()));
    q.finish();
    // One transaction: a restore that fails leaves the database as empty as it was.
    return runProgram(
        QStringLiteral("pg_restore"),
        {QStringLiteral("--no-password"), QStringLiteral("--no-owner"),
         QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
         QStringLiteral("--single-transaction"),
         QStringLiteral("--dbname=") + conninfo(location, c), QFileInfo(in).absoluteFilePath()});
}

}  // namespace

Result<> backupRegister(Connection& c, const Location& location, const QString& out) {
    const Result<> r = RegisterEngine(c.engine()).runsOnServer()
                           ? backupPostgres(c, location, out)
                           : backupSqlite(c, out);
    if (!r) return failed(QString::fromUtf16(msg::kBackupFailed).arg(out, r.message()));
    return {};
}

Result<> restoreRegister(const QString& in, const Location& location, Connection& c) {
    const Result<> r = RegisterEngine(location.engine).runsOnServer()
                           ? restorePostgres(in, location, c)
                           : restoreSqlite(in, location, c);
    if (!r) return failed(QString::fromUtf16(msg::kRestoreFailed).arg(r.message()));
    return {};
}

}  // namespace rpt::reg
