// The cost of the register's gap-free numbers with several clerks importing at once: four
// rpt1106-cli import processes, each with its quarter of the files, on a throwaway PostgreSQL
// cluster (the data tests' script). Ours: the register as it is, each number the counter's next,
// its row locked until the registering transaction ends. The anchor: the same register with
// the insert trigger's number taken from a sequence instead (no lock, but a refused or rolled
// back file leaves a gap), everything else alike. Fresh databases per run, runs alternating.
//   rpt_bench_register_counter [--files N] [--reps R] [--out FILE.md]
#include "BenchCommon.h"
#include "RegisterFill.h"

#include "app/core/ApplicationFile.h"
#include "app/core/ApplicationRecord.h"
#include "register/RegisterConnection.h"
#include "register/RegisterSchema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace rpt;
using namespace rpt::reg;

namespace {

// Takes the first field of /proc/loadavg, the one-minute average, and gives "?" where that file
// cannot be opened, so a missing figure does not stop the report.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0))
                                       : QStringLiteral("?");
}

// Marked noreturn so that callers can use a result straight after their check, with no further
// branch for the failed case.
[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(2);
}

// Writes application file i. The number i goes into the company, goods and factory names, so no
// two files have the same bytes and none can pass for a file registered before. The business
// number repeats every 5000 files: i = 5003 gives 10000003, the same as i = 3. The names are raw
// bytes in the file's own encoding, not UTF-8.
QString writeFile(const QString& dir, int i) {
    ApplicationRecord r;
    r.ChooseNewClass();
    const QByteArray n = QByteArray::number(i);
    r.setValue(Field::Company, "\xB3\x5C\xA5\x5C\xBB\x5C\xA6\xB3\xAD\xAD\xA4\xBD\xA5\x71 " + n);
    r.setValue(Field::Regno, QByteArray::number(10000000 + i % 5000));
    r.setValue(Field::CName, "\xB9\x71\xB7\xBD " + n);
    // The two factory numbers, 20000000 and 20000001, are the same in every file; only the factory
    // name varies with i.
    for (int f = 0; f < 2; ++f) {
        ApplicationRecord::EntryRef e = r.AppendEntry(ListId::Factories);
        e[0] = QByteArray::number(20000000 + f);
        e[1] = "\xA4\x75\xBC\x74 " + n;
    }
    // At most the last three digits of i are appended: 7 gives 850440107 and 1234 gives
    // 85044010234.
    r.AppendEntry(ListId::ClassificationCodes)[0] = "85044010" + n.right(3);
    r.AppendEntry(ListId::SeriesModels)[0] = "M" + n;
    const QString path = QStringLiteral("%1/f%2.MCN").arg(dir).arg(i);
    if (!WriteApplicationFile(r, path).ok()) die(QStringLiteral("cannot write ") + path);
    return path;
}

// The throwaway cluster: state is the path of the file the script reports through, and host and
// port stay unset until main has read them from it. Build no uri before then.
struct Pg {
    QString state, host;
    int port = 0;
    QString uri(const QString& db) const {
        return QStringLiteral("postgresql://postgres@%1:%2/%3").arg(host).arg(port).arg(db);
    }
};

QString clusterScript() {
    return QStringLiteral(RPT_BENCH_SOURCE_DIR "/../tests/sql/pg_cluster.sh");
}

void exec(Connection& c, const QString& sql) {
    QSqlQuery q(c.db());
    if (!q.exec(sql)) die(q.lastError().text() + QStringLiteral("\n") + sql);
}

// The first column of the first row as text. A query that returns no row ends the program just
// like one that fails, so ask only for what must exist.
QString value(Connection& c, const QString& sql) {
    QSqlQuery q(c.db());
    if (!q.exec(sql) || !q.next()) die(q.lastError().text() + QStringLiteral("\n") + sql);
    return q.value(0).toString();
}

// A fresh register; the anchor's insert trigger numbers from a sequence (its definition as the
// schema made it, the counter's line replaced).
QString freshRegister(const Pg& pg, const QString& name, bool sequence) {
    QString error;
    {
        // CREATE DATABASE has to be sent from a database that already exists, hence this short
        // connection to "postgres". It goes out of scope before the new database is opened.
        Connection admin;
        if (!admin.open(*parseWhere(pg.uri(QStringLiteral("postgres"))), Purpose::Write))
            die(admin.error());
        // The name is joined in unquoted, so it must be a plain lower-case identifier, and one not
        // yet used in this cluster.
        exec(admin, QStringLiteral("CREATE DATABASE ") + name);
    }
    Connection c;
    if (!c.open(*parseWhere(pg.uri(name)), Purpose::Write)) die(c.error());
    if (const Result<> r = upgradeSchema(c); !r) die(r.message());
    if (sequence) {
        // pg_get_functiondef returns a complete CREATE OR REPLACE FUNCTION statement. Running the
        // edited text therefore swaps the body in place, and the trigger that calls the function
        // needs no change.
        QString def = value(c, QStringLiteral("SELECT pg_get_functiondef("
                                              "'register_take_application'::regproc)"));
        const qsizetype from = def.indexOf(QStringLiteral("UPDATE register_counter"));
        const qsizetype to = def.indexOf(u';', from);
        if (from < 0 || to < 0) die(QStringLiteral("no counter in the insert trigger"));
        // The replaced span stops just before the semicolon, which then ends the new assignment.
        // The rest of the trigger function stays as the schema made it.
        def.replace(from, to - from, QStringLiteral("NEW.regnum := nextval('anchor_numbers')"));
        exec(c, QStringLiteral("CREATE SEQUENCE anchor_numbers"));
        exec(c, def);
    }
    return pg.uri(name);
}

// Four importers at once over the files; seconds until the last ends.
double importFour(const QString& where, const QStringList& files) {
    QList<QProcess*> procs;
    QElapsedTimer t;
    t.start();
    for (int k = 0; k < 4; ++k) {
        QStringList args{QStringLiteral("import"), QStringLiteral("--db"), where};
        // Deals the files out in turn: with 400 files, importer 1 gets 1, 5, 9 … 397, a hundred in
        // all.
        for (qsizetype i = k; i < files.size(); i += 4) args << files[i];
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        // start() returns without waiting for the import, which is what lets the four overlap.
        // Their program start-up is part of the measured time.
        p->start(QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"), args);
        procs << p;
    }
    // Waiting in list order is enough, since the clock is read only after all four have ended.
    // Each wait allows ten minutes; a timeout, a failed start or a non-zero exit code aborts the
    // benchmark, so no partial run enters the medians.
    for (QProcess* p : procs) {
        if (!p->waitForFinished(600000) || p->exitCode() != 0) die(QStringLiteral("import failed"));
        delete p;
    }
    return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int files = 400, reps = 3;
    QString out;
    const QStringList a = app.arguments();
    // Options are read in pairs of name and value; an unknown pair is passed over, and so is a
    // last name without a value.
    for (qsizetype i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--files")) files = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--reps")) reps = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--out")) out = a[i + 1];
    }
    QTemporaryDir tmp;
    QStringList paths;
    // Written once and imported in every run, so both kinds of register get identical input.
    for (int i = 0; i < files; ++i) paths << writeFile(tmp.path(), i);
    Pg pg;
    pg.state = tmp.filePath(QStringLiteral("pg_state"));
    if (QProcess::execute(clusterScript(), {QStringLiteral("start"), pg.state}) != 0)
        die(QStringLiteral("PostgreSQL cluster did not start"));
    QFile st(pg.state);
    if (!st.open(QIODevice::ReadOnly)) die(QStringLiteral("no cluster state"));
    // Only the HOST= and PORT= lines matter; mid(5) drops the five characters of either prefix.
    for (const QByteArray& line : st.readAll().split('\n')) {
        if (line.startsWith("HOST=")) pg.host = QString::fromUtf8(line.mid(5));
        if (line.startsWith("PORT=")) pg.port = line.mid(5).toInt();
    }
    QList<double> counter, sequence;
    QString check;
    for (int r = 0; r < reps; ++r) {
        // Taking the two kinds in turn spreads a slow change in machine load over both.
        for (const bool seq : {false, true}) {
            // Databases are named ctr_0, seq_0, ctr_1 and so on. They are not dropped between
            // runs, so the run number keeps the names apart.
            const QString where =
                freshRegister(pg, QStringLiteral("%1_%2").arg(QLatin1String(seq ? "seq" : "ctr")).arg(r), seq);
            (seq ? sequence : counter) << importFour(where, paths);
            // Outside the timed part, and overwritten each time, so the report shows the last
            // counter run. Three equal figures, such as 400 400 400, mean the numbers run from 1
            // to 400 with no gap or repeat.
            if (!seq) {
                Connection c;
                QString error;
                c.open(*parseWhere(where), Purpose::Read);
                check = value(c, QStringLiteral("SELECT count(*) || ' ' || max(regnum) || ' ' || "
                                                "count(DISTINCT regnum) FROM application"));
            }
        }
    }
    QProcess::execute(clusterScript(), {QStringLiteral("stop"), pg.state});
    // With an even number of runs the median is the upper of the two middle values: of four runs,
    // the third smallest.
    const double c = bench::median(counter), s = bench::median(sequence);
    QString text;
    QTextStream o(&text);
    // The ratio is counter time over sequence time, so above 1 the counter is slower: 6 s against
    // 5 s prints 1.20×, with 67 and 80 files/s.
    o << "# Register numbers without gaps: four importers at once\n\n"
      << "Run: `rpt_bench_register_counter --files " << files << " --reps " << reps << "`, "
      << QDateTime::currentDateTimeUtc().toString(Qt::ISODate) << ", " << QSysInfo::prettyProductName()
      << ", " << QThread::idealThreadCount() << " threads, load average at the start "
      << loadAverage() << ". PostgreSQL: a throwaway cluster of the data tests' script on "
      << "this machine, fsync " << (qEnvironmentVariable("RPT_PG_FSYNC") == QLatin1String("on") ? "on" : "off")
      << " (RPT_PG_FSYNC). Four `rpt1106-cli import` processes at once, each with a quarter of the "
      << files << " files (two factories, one code, one series model each); median of the runs, "
      << "fresh databases, the two kinds alternating.\n\n"
      << "| numbers | seconds | files/s | vs. sequence |\n|---|---:|---:|---:|\n"
      << "| counter (gap-free, row locked until commit) | " << QString::number(c, 'f', 2) << " | "
      << QString::number(files / c, 'f', 0) << " | " << QString::number(c / s, 'f', 2) << "× |\n"
      << "| anchor: sequence in the same trigger | " << QString::number(s, 'f', 2) << " | "
      << QString::number(files / s, 'f', 0) << " | 1.00× |\n\n"
      << "Counter runs: count, largest number, distinct numbers = " << check << ".\n";
    // The console gets the text in the local encoding, the file below in UTF-8.
    std::fputs(qPrintable(text), stdout);
    if (!out.isEmpty()) {
        QFile f(out);
        if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }
    return 0;
}
