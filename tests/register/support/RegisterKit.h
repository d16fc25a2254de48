// What the register tests share: generated application files (Big5 with 0x5C trail bytes and
// bytes that are not Big5), the register on either engine, and running rpt1106-cli.
#pragma once

#include "SqlTestDb.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kit {

// Writes a complete (or, for odd i, incomplete) application file number i into dir; returns
// its path. Values hold 許功蓋 (trail byte 0x5C) and, for i % 3 == 0, a byte 0xFF 0x80 pair.
QString writeGenerated(const QString& dir, int i, int seed = 0);

struct CliResult {
    int exitCode = -1;
    QByteArray out, err;
};
CliResult cli(const QStringList& arguments, const QByteArray& input = {});
QString cliPath();

// One register for a test on the engine of the row: an SQLite file in a temporary folder, or a
// fresh database on the data tests' PostgreSQL cluster. where() is the --db value.
class Engine {
public:
    explicit Engine(const QString& engine) : fresh_(engine) {}
    bool ok() const { return fresh_.ok(); }
    QString error() const { return fresh_.error(); }
    bool isPostgres() const { return fresh_.isPostgres(); }
    QString where() const { return whereAs(fresh_.userName()); }
    // The PostgreSQL URI for another database user (the SQLite file for SQLite).
    QString whereAs(const QString& user) const;
    // A connection of the test's own, as the cluster's superuser.
    QSqlDatabase connect() { return fresh_.connect(); }

private:
    sqltest::FreshDatabase fresh_;
};

QByteArray readAll(const QString& path);

// A clerk's name for this run of the test program: database roles belong to the whole cluster
// and outlive the test's database, so a name of a run before or of another test program never
// stands in the way ("c1" becomes "c1_<pid>_<random>", a valid clerk name).
QString runClerk(const QString& base);

}  // namespace kit

// Makes the register of the row's engine, initialised by the command-line tool.
#define REGISTER_FRESH(var)                                                                       \
    QFETCH(QString, engine);                                                                      \
    kit::Engine var(engine);                                                                      \
    QVERIFY2(var.ok(), qPrintable(var.error()));                                                  \
    {                                                                                             \
        const kit::CliResult init = kit::cli({QStringLiteral("register"), QStringLiteral("init"), \
                                              QStringLiteral("--db"), var.where()});              \
        QVERIFY2(init.exitCode == 0, init.err.constData());                                       \
    }
