// The data tests' engines: the `_data()` rows (one per engine) and a fresh, empty database per
// test: SQLite in a file of a temporary folder, PostgreSQL as a new database on the throwaway
// cluster that the CTest fixture started (its address in the file named by RPT_PG_CLUSTER).
//
//   void T::apply_data() { sqltest::addEngineRows(); }
//   void T::apply() {
//       SQLTEST_FRESH(fresh);                 // QFETCH(engine) and a fresh database, or fail
//       QSqlDatabase db = fresh.connect();    // every call: a new open connection of its own
//       ...
//   }
// Declare the FreshDatabase before any QSqlDatabase or QSqlQuery of the test: it closes and
// removes its connections (and drops the PostgreSQL database) when it goes.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace sqltest {

inline const QString kSqlite = QStringLiteral("sqlite");
inline const QString kPostgres = QStringLiteral("postgres");

// How to reach the fixture's PostgreSQL cluster.
struct Cluster {
    QString host;  // 127.0.0.1
    int port = 0;
    QString socketDir;  // the cluster's Unix socket folder
    QString user;       // superuser, trust authentication
    QString error;      // why it cannot be reached; empty when it can
};

inline Cluster cluster() {
    Cluster c;
    const QString path =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("RPT_PG_CLUSTER"));
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        c.error = QStringLiteral("no PostgreSQL cluster (RPT_PG_CLUSTER=%1); run through ctest")
                      .arg(path);
        return c;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "HOST")
            c.host = value;
        else if (key == "PORT")
            c.port = value.toInt();
        else if (key == "SOCKET")
            c.socketDir = value;
        else if (key == "USER")
            c.user = value;
    }
    if (c.host.isEmpty() || c.port <= 0)
        c.error = QStringLiteral("cluster file %1 is incomplete").arg(path);
    return c;
}

// The engine column with one row per engine.
inline void addEngineRows() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

class FreshDatabase {
public:
    explicit FreshDatabase(const QString& engine) : engine_(engine) {
        static int serial = 0;
        prefix_ = QStringLiteral("sqltest_%1_%2_").arg(engine).arg(++serial);
        if (engine == kSqlite) {
            dir_ = std::make_unique<QTemporaryDir>();
            if (!dir_->isValid()) error_ = QStringLiteral("no temporary folder");
            databaseName_ = dir_->filePath(QStringLiteral("test.sqlite"));
            return;
        }
        if (engine != kPostgres) {
            error_ = QStringLiteral("unknown engine ") + engine;
            return;
        }
        cluster_ = cluster();
        if (!cluster_.error.isEmpty()) {
            error_ = cluster_.error;
            return;
        }
        databaseName_ = QStringLiteral("t_%1_%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QRandomGenerator::global()->generate64(), 0, 16);
        adminExec(QStringLiteral("CREATE DATABASE ") + databaseName_);
    }

    ~FreshDatabase() {
        for (const QString& name : std::as_const(connections_)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        if (engine_ == kPostgres && error_.isEmpty())
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + databaseName_ +
                      QStringLiteral(" WITH (FORCE)"));
    }

    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString engine() const { return engine_; }
    bool isPostgres() const { return engine_ == kPostgres; }

    // What a connection needs: the QtSql driver, and host, port, user and database name (the file
    // for SQLite, where host, port and user are empty).
    QString driverName() const {
        return isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    }
    QString hostName() const { return cluster_.host; }
    int port() const { return cluster_.port; }
    QString userName() const { return cluster_.user; }
    QString databaseName() const { return databaseName_; }

    // A new connection of its own, already open; not valid (and the reason in error()) when the
    // database cannot be opened. SQLite connections have foreign keys switched on.
    QSqlDatabase connect() {
        const QString name = prefix_ + QString::number(connections_.size());
        QSqlDatabase db = QSqlDatabase::addDatabase(driverName(), name);
        connections_ << name;
        configure(db);
        if (!db.open()) {
            error_ = db.lastError().text();
            return QSqlDatabase();
        }
        if (!isPostgres()) QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        return db;
    }

    // Sets a not yet opened QSqlDatabase of the right driver to this database.
    void configure(QSqlDatabase& db) const {
        db.setDatabaseName(databaseName_);
        if (isPostgres()) {
            db.setHostName(cluster_.host);
            db.setPort(cluster_.port);
            db.setUserName(cluster_.user);
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        }
    }

private:
    void adminExec(const QString& sql) {
        const QString name = prefix_ + QStringLiteral("admin");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            admin.setHostName(cluster_.host);
            admin.setPort(cluster_.port);
            admin.setUserName(cluster_.user);
            admin.setDatabaseName(QStringLiteral("postgres"));
            admin.setConnectOptions(QStringLiteral("connect_timeout=5"));
            if (!admin.open()) {
                error_ = admin.lastError().text();
            } else {
                QSqlQuery q(admin);
                if (!q.exec(sql) && error_.isEmpty()) error_ = q.lastError().text();
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString engine_;
    QString prefix_;
    QString databaseName_;
    QString error_;
    Cluster cluster_;
    std::unique_ptr<QTemporaryDir> dir_;
    QStringList connections_;
};

}  // namespace sqltest

// In a data test function: fetches the engine column and makes a fresh database named `var`.
#define SQLTEST_FRESH(var)              \
    QFETCH(QString, engine);            \
    sqltest::FreshDatabase var(engine); \
    QVERIFY2(var.ok(), qPrintable(var.error()))
