// A throwaway PostgreSQL cluster for one test program: initdb into a temporary folder, started
// on a free port (found by binding) with its own socket folder; local socket connections are
// trusted (the administrator), TCP connections to 127.0.0.1 must give a SCRAM password (the
// program's users). Stopped and removed when destroyed. As root it runs as "postgres".
#pragma once

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>

// Runs a private PostgreSQL server for as long as the object lives. start() creates the folder,
// initialises the data and tries ports until the server comes up; only then do the two connection
// functions give usable settings. m_dir holds the data, the log and the socket, so removing it in
// the destructor clears everything. The tools go through run(), which switches user when the
// program is root.
class PgCluster {
public:
    static QString bin(const char* tool) {
        return QStringLiteral("/usr/lib/postgresql/15/bin/") + QLatin1String(tool);
    }

    bool start(QString* error) {
        if (!QFile::exists(bin("initdb"))) return fail(error, QStringLiteral("no initdb"));
        // Eight characters of the UUID keep the path short: the server's socket lives in this
        // folder, and Unix socket paths are limited to about a hundred bytes.
        m_dir = QDir::tempPath() + QStringLiteral("/pgc-") +
                QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        QDir().mkpath(m_dir);
        // initdb and the server refuse to run as root, so the postgres user they run as must own
        // the folder.
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), m_dir});
        // Local connections need no password, so the folder's permissions decide who can reach the
        // socket.
        QFile::setPermissions(
            m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QString out;
        if (!run(bin("initdb"),
                 {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-U"),
                  QStringLiteral("postgres"), QStringLiteral("--auth-local=trust"),
                  QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")},
                 &out))
            return fail(error, out);
        // Another process can take the port between freePort() and the server's own bind, so each
        // attempt picks a new one. After five failures the caller gets the last attempt's output.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            if (run(bin("pg_ctl"),
                    {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-l"),
                     m_dir + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("30"), QStringLiteral("-o"),
                     QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                         .arg(m_port)
                         .arg(m_dir),
                     QStringLiteral("start")},
                    &out)) {
                m_running = true;
                return true;
            }
        }
        return fail(error, out);
    }

    ~PgCluster() {
        // The immediate mode skips the clean shutdown, as the data is deleted next. The server has
        // to be down before its folder goes.
        if (m_running)
            run(bin("pg_ctl"),
                {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                nullptr);
        // An empty path would make QDir mean the current directory, and this call would delete
        // that. The folder is also removed when start() failed halfway.
        if (!m_dir.isEmpty()) QDir(m_dir).removeRecursively();
    }

    int port() const { return m_port; }
    QString socketDir() const { return m_dir; }
    QString logPath() const { return m_dir + QStringLiteral("/log"); }

    // The administrator's connection over the socket (trusted).
    QSqlDatabase adminConnection(const QString& name) const {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // A host name starting with a slash is taken by libpq as the socket's folder. The port is
        // still needed, being part of the socket file's name.
        db.setHostName(m_dir);
        db.setPort(m_port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(QStringLiteral("postgres"));
        return db;
    }
    // The program's server settings: TCP, where passwords are checked; no user set.
    QSqlDatabase serverSettings(const QString& name) const {
        // Returned unopened, so the caller can still set the database, the user and the password.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setDatabaseName(QStringLiteral("postgres"));
        return db;
    }

private:
    static int freePort() {
        QTcpServer s;
        // Port 0 lets the system choose; the port is released again when s goes out of scope.
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }
    static bool fail(QString* error, const QString& why) {
        if (error) *error = why;
        return false;
    }
    static bool run(const QString& program, QStringList args, QString* out) {
        QProcess p;
        if (geteuid() == 0) {
            // As root, "initdb -D x" becomes "runuser -u postgres -- initdb -D x"; the -- stops
            // runuser from reading the tool's options as its own.
            args.prepend(program);
            args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                               QStringLiteral("--")} +
                   args;
            p.start(QStringLiteral("runuser"), args);
        } else {
            p.start(program, args);
        }
        // Longer than the 30 seconds pg_ctl itself waits for the server, so its own timeout comes
        // first.
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_dir;
    int m_port = 0;
    bool m_running = false;
};
