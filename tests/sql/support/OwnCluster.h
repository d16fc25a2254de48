// A PostgreSQL cluster of a test's own, for tests that stop and start it (the shared cluster
// of the fixture must stay up for the other tests): started with the fixture's script, stopped
// and started again with pg_ctl on the same port.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

// Check ok() after construction and before stop() or start(), since a failed setup is reported
// only there. The cluster runs once the object is made, and each test restarts it as it needs.
class OwnCluster {
public:
    // Each early return leaves the port at 0 or the pg_ctl path empty, which makes ok() false.
    OwnCluster() : m_state(m_dir.filePath(QStringLiteral("state"))) {
        if (!run(QStringLiteral(RPT_PG_CLUSTER_SCRIPT), {QStringLiteral("start"), m_state})) return;
        QFile f(m_state);
        if (!f.open(QIODevice::ReadOnly)) return;
        for (const QByteArray& line : f.readAll().split('\n')) {
            // The prefixes are cut by length: "PORT=5433" gives 5433.
            if (line.startsWith("DIR=")) m_clusterDir = QString::fromUtf8(line.mid(4));
            if (line.startsWith("PORT=")) m_port = line.mid(5).toInt();
        }
        // The entries come sorted by name, so of 15 and 16 the last, 16, is used.
        const QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql"))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (!bins.isEmpty())
            m_pgctl = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(bins.last());
    }
    // Runs even after stop() or a failed start; its result is ignored. The state file still exists
    // here, because members are destroyed after this body.
    ~OwnCluster() { run(QStringLiteral(RPT_PG_CLUSTER_SCRIPT), {QStringLiteral("stop"), m_state}); }
    bool ok() const { return m_port > 0 && !m_pgctl.isEmpty(); }
    int port() const { return m_port; }
    // Fast mode disconnects clients instead of waiting for them to leave, and -w returns only once
    // the server is down.
    bool stop() {
        return pgctl({QStringLiteral("-D"), m_clusterDir + QStringLiteral("/data"),
                      QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                      QStringLiteral("stop")});
    }
    // The port and socket folder are passed again because they are command-line options of the
    // server, so clients find it at the same place.
    bool start() {
        return pgctl({QStringLiteral("-D"), m_clusterDir + QStringLiteral("/data"),
                      QStringLiteral("-l"), m_clusterDir + QStringLiteral("/log"),
                      QStringLiteral("-w"), QStringLiteral("-o"),
                      QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                          .arg(m_port)
                          .arg(m_clusterDir),
                      QStringLiteral("start")});
    }

private:
    // PostgreSQL refuses to run as root, so root switches to the postgres user. The "--" keeps
    // runuser from reading pg_ctl's options as its own.
    bool pgctl(const QStringList& args) {
        if (::geteuid() == 0)
            return run(QStringLiteral("runuser"),
                       QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                   QStringLiteral("--"), m_pgctl} +
                           args);
        return run(m_pgctl, args);
    }
    // False if the program cannot start, crashes, exits non-zero or takes over 60 s; in the last
    // case, destroying p kills it.
    static bool run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    // Must stay declared before m_state, whose initial value is a path inside it.
    QTemporaryDir m_dir;
    QString m_state;
    QString m_clusterDir;
    QString m_pgctl;
    int m_port = 0;
};
