/*
 * Runs throwaway PostgreSQL servers for tests by calling the server's own programs as child
 * processes. A primary gets its data from initdb and a standby from a base backup of a running
 * primary; both then go through launch(), which settles the port. Data, log and Unix socket share
 * one temporary folder, which must exist before the server can be restarted, promoted or queried.
 * run() starts each PostgreSQL program and leaves the reason of a failure in error_.
 */
#include "PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <unistd.h>

namespace {

// PostgreSQL's server programs refuse to run as root, so run() and makeDir() hand the work to the
// postgres user when this is true.
bool isRoot() {
    return ::geteuid() == 0;
}

}  // namespace

PgCluster::PgCluster() = default;

// The body runs before dir_ is destroyed, so the server is told to stop while its folder still
// exists.
PgCluster::~PgCluster() {
    stop();
}

QString PgCluster::binDir() {
    const QString set = qEnvironmentVariable("RPT_PG_BIN");
    if (!set.isEmpty()) return set;
    // The newest server installed.
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers: as text, "9" would sort after "16".
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return versions.isEmpty() ? QString()
                              : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

// Port 0 lets the kernel choose. The port is released again on return, so another process can take
// it before the server binds. Returns 0 when listening fails.
int PgCluster::freePort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}

QString PgCluster::socketDir() const {
    return dir_ ? dir_->path() : QString();
}

QString PgCluster::uri(const QString& database, const QString& user) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user).arg(port_).arg(database);
}

bool PgCluster::run(const QStringList& command, QString* output) const {
    QStringList cmd = command;
    if (isRoot())
        cmd = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
              cmd;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // cmd is passed by reference, so start() sees it without the program name that takeFirst()
    // removed.
    p.start(isRoot() ? QStringLiteral("runuser") : cmd.takeFirst(), cmd);
    // A program that cannot be started also fails waitForFinished(). On failure *output stays
    // untouched.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    if (output) *output = QString::fromUtf8(p.readAll());
    return true;
}

bool PgCluster::launch() {
    // The port may be taken between choosing and binding by another test: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt needs a new port. pg_ctl waits up to 60 seconds for the server, within
        // run()'s limit of 120.
        port_ = freePort();
        if (run({binDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                 dir_->path() + QStringLiteral("/data"), QStringLiteral("-l"),
                 dir_->path() + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("-t"),
                 QStringLiteral("60"), QStringLiteral("-o"),
                 QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                     .arg(port_)
                     .arg(dir_->path()),
                 QStringLiteral("start")})) {
            running_ = true;
            return true;
        }
    }
    // error_ holds only pg_ctl's last output; the server's own reason is at the end of its log.
    QFile log(dir_->path() + QStringLiteral("/log"));
    if (log.open(QIODevice::ReadOnly)) error_ += QString::fromLocal8Bit(log.readAll().right(2000));
    return false;
}

// Assigning dir drops an earlier folder with its contents. As root the new one goes to postgres,
// since run() works as that user.
static bool makeDir(std::unique_ptr<QTemporaryDir>& dir) {
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/rpt-pg-XXXXXX"));
    if (!dir->isValid()) return false;
    if (isRoot())
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), dir->path()});
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

bool PgCluster::start() {
    if (!QFile::exists(binDir() + QStringLiteral("/initdb"))) {
        error_ = QStringLiteral(
            "PostgreSQL server programs not found (install postgresql, or set RPT_PG_BIN)");
        return false;
    }
    if (!makeDir(dir_)) return false;
    if (!run({binDir() + QStringLiteral("/initdb"), QStringLiteral("-D"),
              dir_->path() + QStringLiteral("/data"), QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("-N")}))
        return false;
    QFile conf(dir_->path() + QStringLiteral("/data/postgresql.conf"));
    // Written before launch(), because wal_level and max_wal_senders are read only at server
    // start.
    if (conf.open(QIODevice::Append))
        conf.write("wal_level = replica\nmax_wal_senders = 4\nhot_standby = on\n");
    conf.close();
    QFile hba(dir_->path() + QStringLiteral("/data/pg_hba.conf"));
    // In this file the database "all" does not cover replication connections; they need the word
    // replication.
    if (hba.open(QIODevice::Append)) hba.write("host replication all 127.0.0.1/32 trust\n");
    hba.close();
    return launch();
}

// The primary must be running. -R records its address and marks the copy as a standby, so launch()
// brings it up following that port.
bool PgCluster::startStandby(const PgCluster& primary) {
    if (!makeDir(dir_)) return false;
    if (!run({binDir() + QStringLiteral("/pg_basebackup"), QStringLiteral("-h"),
              QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(primary.port()),
              QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-D"),
              dir_->path() + QStringLiteral("/data"), QStringLiteral("-R"), QStringLiteral("-X"),
              QStringLiteral("stream"), QStringLiteral("-c"), QStringLiteral("fast")}))
        return false;
    return launch();
}

bool PgCluster::stop() {
    if (!running_) return true;
    // Cleared before the attempt, so a failed stop is not repeated by the destructor.
    running_ = false;
    return run({binDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                dir_->path() + QStringLiteral("/data"), QStringLiteral("-m"),
                QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

// Keeps port_ and the data, so addresses from uri() and a standby's link to this server stay
// valid. There is one attempt, with no change of port.
bool PgCluster::startAgain() {
    if (running_) return true;
    running_ = run({binDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                    dir_->path() + QStringLiteral("/data"), QStringLiteral("-l"),
                    dir_->path() + QStringLiteral("/log"), QStringLiteral("-w"),
                    QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                        .arg(port_)
                        .arg(dir_->path()),
                    QStringLiteral("start")});
    return running_;
}

bool PgCluster::promote() {
    return run({binDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                dir_->path() + QStringLiteral("/data"), QStringLiteral("-w"),
                QStringLiteral("promote")});
}

// Connects through the socket in dir_. -A and -t leave bare rows, so "SELECT 1" yields "1" and a
// line end; notices land in *output too, as run() merges both channels.
bool PgCluster::psql(const QString& sql, const QString& database, QString* output) const {
    return run(
        {binDir() + QStringLiteral("/psql"), QStringLiteral("-X"), QStringLiteral("-q"),
         QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), dir_->path(),
         QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"),
         QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-c"), sql},
        output);
}
