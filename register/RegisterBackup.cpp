#include "register/RegisterBackup.h"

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
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Copies the whole of src into a new file at path in one step: one read transaction on src,
// which writers on a write-ahead log do not wait for.
bool copySqlite(sqlite3* src, const QString& path, QString* error) {
    sqlite3* dst = nullptr;
    const QByteArray name = QFile::encodeName(sqliteFileName(path));
    if (sqlite3_open_v2(name.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        *error = dst ? sqliteText(dst) : QStringLiteral("sqlite3_open");
        sqlite3_close(dst);
        return false;
    }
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
    if (rc != SQLITE_DONE) *error = b ? QString::fromUtf8(sqlite3_errstr(rc)) : sqliteText(dst);
    // The copy is one plain file, readable without a write-ahead log beside it.
    if (rc == SQLITE_DONE &&
        sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        rc = sqlite3_errcode(dst);
    if (rc != SQLITE_DONE && error->isEmpty()) *error = sqliteText(dst);
    const bool ok = rc == SQLITE_DONE && sqlite3_close(dst) == SQLITE_OK;
    if (rc == SQLITE_DONE && !ok) *error = sqliteText(dst);
    if (!ok) {
        sqlite3_close(dst);
        QFile::remove(path);
    }
    return ok;
}

bool backupSqlite(Connection& c, const QString& out, QString* error) {
    sqlite3* src = sqliteHandle(c);
    if (!src) {
        *error = QStringLiteral("SQLite");
        return false;
    }
    const QString tmp = partialName(out);
    if (!copySqlite(src, tmp, error)) return false;
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(out).constData()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool restoreSqlite(const QString& in, const Location& location, Connection& c, QString* error) {
    const QString target = location.sqlitePath;
    if (!head(in, 16).startsWith(QByteArray("SQLite format 3\0", 16))) {
        *error = QString::fromUtf16(msg::kNotSqliteBackup).arg(in);
        return false;
    }
    const QFileInfo t(target);
    if ((t.exists() && t.size() > 0) || QFileInfo::exists(target + QStringLiteral("-wal"))) {
        *error = QString::fromUtf16(msg::kRestoreTargetUsed).arg(target);
        return false;
    }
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
        *error = QString::fromUtf16(msg::kNotSqliteBackup).arg(in);
        sqlite3_close(src);
        return false;
    }
    QDir().mkpath(t.absolutePath());
    const QString tmp = partialName(target, false);
    ok = copySqlite(src, tmp, error);
    sqlite3_close(src);
    if (!ok) return false;
    // In place only where nothing is: a file made meanwhile is not replaced.
    if (t.exists()) QFile::remove(target);  // empty, checked above
    if (::link(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QString::fromUtf16(msg::kRestoreTargetUsed).arg(target);
        QFile::remove(tmp);
        return false;
    }
    QFile::remove(tmp);
    if (!c.open(location, Purpose::Write)) {
        *error = c.error();
        return false;
    }
    return true;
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

bool runProgram(const QString& name, const QStringList& args, QString* error) {
    const QString program = pgProgram(name);
    if (program.isEmpty()) {
        *error = QString::fromUtf16(msg::kNoClientProgram).arg(name);
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted()) {
        *error = QString::fromUtf16(msg::kNoClientProgram).arg(name);
        return false;
    }
    p.waitForFinished(-1);  // a large register takes as long as it takes
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf16(msg::kProgramFailed)
                     .arg(name)
                     .arg(p.exitCode())
                     .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed().right(2000));
        return false;
    }
    return true;
}

bool backupPostgres(Connection& c, const Location& location, const QString& out, QString* error) {
    const QString tmp = partialName(out);
    if (!runProgram(QStringLiteral("pg_dump"),
                    {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--file=") + tmp,
                     QStringLiteral("--dbname=") + conninfo(location, c)},
                    error)) {
        QFile::remove(tmp);
        return false;
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(out).constData()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool restorePostgres(const QString& in, const Location& location, Connection& c, QString* error) {
    if (!head(in, 5).startsWith("PGDMP")) {
        *error = QString::fromUtf16(msg::kNotPgBackup).arg(in);
        return false;
    }
    if (!c.open(location, Purpose::Write)) {
        *error = c.tried().isEmpty() ? c.error() : c.tried().join(u'\n') + u'\n' + c.error();
        return false;
    }
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT to_regclass('register_meta') IS NULL AND "
                               "to_regclass('application') IS NULL")) ||
        !q.next()) {
        *error = sqlErrorText(q.lastError());
        return false;
    }
    if (!q.value(0).toBool()) {
        *error = QString::fromUtf16(msg::kRestoreTargetUsed).arg(location.display());
        return false;
    }
    q.finish();
    // One transaction: a restore that fails leaves the database as empty as it was.
    return runProgram(QStringLiteral("pg_restore"),
                      {QStringLiteral("--no-password"), QStringLiteral("--no-owner"),
                       QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                       QStringLiteral("--single-transaction"),
                       QStringLiteral("--dbname=") + conninfo(location, c),
                       QFileInfo(in).absoluteFilePath()},
                      error);
}

}  // namespace

bool backupRegister(Connection& c, const Location& location, const QString& out, QString* error) {
    QString why;
    const bool ok = RegisterEngine(c.engine()).runsOnServer()
                        ? backupPostgres(c, location, out, &why)
                        : backupSqlite(c, out, &why);
    if (!ok) *error = QString::fromUtf16(msg::kBackupFailed).arg(out, why);
    return ok;
}

bool restoreRegister(const QString& in, const Location& location, Connection& c, QString* error) {
    QString why;
    const bool ok = RegisterEngine(location.engine).runsOnServer()
                        ? restorePostgres(in, location, c, &why)
                        : restoreSqlite(in, location, c, &why);
    if (!ok) *error = QString::fromUtf16(msg::kRestoreFailed).arg(why);
    return ok;
}

}  // namespace rpt::reg
