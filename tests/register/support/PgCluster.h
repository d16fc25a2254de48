// A throwaway PostgreSQL cluster for a test: initdb into a temporary folder, started on a free
// port with its socket in that folder, stopped and removed at the end. As root the server runs
// as the postgres user. Also makes a streaming standby of a running cluster (pg_basebackup -R).
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class PgCluster {
public:
    PgCluster();
    ~PgCluster();

    // initdb and start; false with error() when PostgreSQL is not there or fails.
    bool start();
    // A standby of primary: base backup with the replication settings, started read-only.
    bool startStandby(const PgCluster& primary);
    bool stop();
    // Starts a stopped cluster again on its port, as it was (a rebooted server's cluster).
    bool startAgain();
    bool promote();

    int port() const { return port_; }
    QString socketDir() const;
    // postgresql://postgres@127.0.0.1:PORT/DB
    QString uri(const QString& database = QStringLiteral("postgres"),
                const QString& user = QStringLiteral("postgres")) const;
    // Runs SQL through psql as the superuser; false on failure.
    bool psql(const QString& sql, const QString& database = QStringLiteral("postgres"),
              QString* output = nullptr) const;
    QString error() const { return error_; }

    static int freePort();
    static QString binDir();

private:
    bool run(const QStringList& command, QString* output = nullptr) const;
    bool launch();
    std::unique_ptr<QTemporaryDir> dir_;
    int port_ = 0;
    bool running_ = false;
    mutable QString error_;
};
