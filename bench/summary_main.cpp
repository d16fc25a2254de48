// The supervisor's summary page over a register of a million applications and their status
// history, on SQLite and PostgreSQL: the time from asking for the figures to the page showing
// them, against the bare engine running the same four queries (sqlite3, psql); and the longest
// time the interface thread went without handling its events meanwhile.
//
//   rpt_bench_summary [ROWS] [REPS]     (defaults 1000000 and 5)
#include "BenchCommon.h"
#include "RegisterFill.h"

#include "register/RegisterConnection.h"
#include "register/RegisterLocation.h"
#include "register/RegisterSchema.h"
#include "register/RegisterSummary.h"
#include "register/gui/RegisterSummaryPage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace rpt::reg;

namespace {

// Empty until startCluster() has a running cluster; die() takes a non-empty value as the sign that
// there is one to stop.
QString g_clusterState;  // stopped on the way out, also after a failure

// The path is fixed when the bench is compiled, so the source tree must still be in place when it
// runs.
QString clusterScript() {
    return QStringLiteral(RPT_BENCH_SOURCE_DIR "/../tests/sql/pg_cluster.sh");
}

// std::exit() does not unwind the stack, so no destructor of a caller's local could stop the
// cluster; it has to be stopped here first.
[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    if (!g_clusterState.isEmpty())
        QProcess::execute(clusterScript(), {QStringLiteral("stop"), g_clusterState});
    std::exit(1);
}

struct Pg {
    QString state, host, user;
    int port = 0;
};

// Starts the cluster through the script and reads its address back from the state file, which
// holds KEY=value lines.
Pg startCluster(const QString& dir) {
    Pg pg;
    pg.state = dir + QStringLiteral("/pg_state");
    if (QProcess::execute(clusterScript(), {QStringLiteral("start"), pg.state}) != 0)
        die(QStringLiteral("PostgreSQL cluster did not start"));
    // Set before the state file is opened, so that a failure to read it already stops the cluster.
    g_clusterState = pg.state;
    QFile f(pg.state);
    if (!f.open(QIODevice::ReadOnly)) die(QStringLiteral("no cluster state"));
    // mid(5) cuts the four-letter key and its equals sign: "PORT=5433" gives 5433. A key that is
    // absent leaves its field at the default, port 0 or an empty text.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("HOST=")) pg.host = QString::fromUtf8(line.mid(5));
        if (line.startsWith("PORT=")) pg.port = line.mid(5).toInt();
        if (line.startsWith("USER=")) pg.user = QString::fromUtf8(line.mid(5));
    }
    return pg;
}

// Runs one statement and ends the program on an error, showing the statement with it, so callers
// have nothing to check.
void exec(Connection& c, const QString& sql) {
    QSqlQuery q(c.db());
    if (!q.exec(sql)) die(q.lastError().text() + u'\n' + sql);
}

// The applications over ten years from 2015 (one received each ~5 minutes), 20 % 收件,
// 20 % 審查中, 40 % 核准, 20 % 退件, fifty clerks; the history: every application past 收件 was
// put into review a day after receipt, and the decided ones (but for one in twenty, decided
// before the history was kept) decided 2 to 61 days after receipt.
void fill(Connection& c, int rows) {
    const bool pg = c.engine() == Engine::Postgres;
    bench::ApplicationRows app = bench::applicationRows(
        pg, 200000, pg ? QStringLiteral("'\\x00'::bytea") : QStringLiteral("x'00'"),
        pg ? QStringLiteral("'\\x31'::bytea") : QStringLiteral("x'31'"));
    // Column and value are removed together: the two lists are matched by position in the INSERT,
    // and a column may be named there only once.
    if (!pg) {  // the clerk comes below
        app.columns.removeLast();
        app.values.removeLast();
    }
    // Row i is received i times five minutes after the start of 2015: i = 288 gives 1440 minutes,
    // so 2015-01-02 00:00.
    const QString at =
        pg ? QStringLiteral("(timestamptz '2015-01-01 00:00:00+00' + (i * interval '5 minutes'))")
           : QStringLiteral(
                 "strftime('%Y-%m-%dT%H:%M:%fZ', '2015-01-01', '+' || (i * 5) || "
                 "' minutes')");
    // The same day as a seven-digit date counted from 1911: 20180101 - 19110000 = 1070101, the
    // form in which main() writes its span.
    const QString roc =
        pg ? QStringLiteral("lpad((to_char(%1, 'YYYYMMDD')::int - 19110000)::text, 7, '0')").arg(at)
           : QStringLiteral(
                 "printf('%07d', strftime('%Y%m%d', '2015-01-01', '+' || (i * 5) || "
                 "' minutes') - 19110000)");
    // Names and values are appended in the same order here and below; swapping one list alone
    // would put values into the wrong columns.
    app.columns << QStringLiteral("received_at") << QStringLiteral("received_roc")
                << QStringLiteral("status") << QStringLiteral("clerk");
    // Ten divides fifty, so a clerk's applications all have the same status: clerk12 gets i = 12,
    // 62, 112, each with i % 10 = 2 and so 審查中.
    app.values << at << roc
               << QStringLiteral(
                      "CASE WHEN i % 10 < 2 THEN '收件' WHEN i % 10 < 4 THEN '審查中' "
                      "WHEN i % 10 < 8 THEN '核准' ELSE '退件' END")
               << QStringLiteral("'clerk' || (i % 50)");
    // The SET LOCAL below holds only until the transaction ends, so it must come after begin(),
    // and the inserts must stay in this same transaction.
    if (!c.begin()) die(c.transactionError());
    // PostgreSQL: the rows go in as a restore puts them, past the intake triggers.
    if (pg) exec(c, QStringLiteral("SET LOCAL session_replication_role = replica"));
    // Both texts go into one arg() call, so the percent signs inside the inserted values are not
    // searched for the second marker.
    exec(c, QStringLiteral("INSERT INTO application (%1) ").arg(app.columns.join(u',')) +
                bench::numberedRows(pg).arg(app.values.join(u','), QString::number(rows)));
    // An expression for received_at plus a number of days; its marker takes a constant or an SQL
    // expression.
    const QString later = pg ? QStringLiteral("received_at + (%1) * interval '1 day'")
                             : QStringLiteral(
                                   "strftime('%Y-%m-%dT%H:%M:%fZ', received_at, '+' "
                                   "|| (%1) || ' days')");
    exec(c, QStringLiteral("INSERT INTO status_history (regnum, event, old_status, new_status, "
                           "db_user, changed_at) SELECT regnum, 'change', '收件', '審查中', "
                           "'bench', %1 FROM application WHERE status <> '收件' ORDER BY regnum")
                .arg(later.arg(1)));
    // The days run from 2 to 61, always after the review entry of day 1: regnum 130 is decided 2 +
    // 10 = 12 days after receipt. Regnum 45 gets no entry, as 45 % 20 is 5.
    exec(c, QStringLiteral("INSERT INTO status_history (regnum, event, old_status, new_status, "
                           "db_user, changed_at) SELECT regnum, 'change', '審查中', status, "
                           "'bench', %1 FROM application WHERE status IN ('核准', '退件') AND "
                           "regnum % 20 <> 5 ORDER BY regnum")
                .arg(later.arg(QStringLiteral("2 + regnum % 60"))));
    if (!c.commit()) die(c.transactionError());
    // PostgreSQL refuses VACUUM inside a transaction, so this follows the commit. Fresh statistics
    // let the planner judge the filled tables by their real size.
    exec(c, pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    // Moves the write-ahead log into the database file and empties it, so that the timed reads
    // need not go through a long log.
    if (!pg) exec(c, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// The four statements with the span's dates in place, as a file for the engine's own client.
QString scriptOf(Engine engine, const SummarySpan& span) {
    QString text;
    for (SummaryFigure f : {SummaryFigure::Received, SummaryFigure::OpenPerClerk,
                            SummaryFigure::Days, SummaryFigure::DecidedBeforeHistory}) {
        const SummaryQuery q = summaryQuery(engine, f, span);
        QString sql = q.sql;
        // Each turn replaces the first question mark still left, so the values must come in the
        // order of the marks; a date brings in no new mark.
        for (const QVariant& v : q.values)
            sql.replace(sql.indexOf(u'?'), 1, u'\'' + v.toString() + u'\'');
        text += sql + QStringLiteral(";\n");
    }
    return text;
}

// Times a whole client process, from its start through connecting to its exit, with the results
// discarded. A null pg selects sqlite3.
double timeBare(const Location& loc, const Pg* pg, const QString& script, const QString& dir) {
    const QString path = dir + QStringLiteral("/summary.sql");
    bench::writeWholeFile(path, script.toUtf8());
    QProcess p;
    p.setStandardInputFile(path);
    p.setStandardOutputFile(QProcess::nullDevice());
    bench::Stopwatch w;
    // -X keeps the user's own psql settings out. ON_ERROR_STOP=1 makes a failing statement end
    // psql with a non-zero exit code, which the check below relies on.
    if (pg)
        p.start(QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), pg->host,
                 QStringLiteral("-p"), QString::number(pg->port), QStringLiteral("-U"), pg->user,
                 QStringLiteral("-d"), loc.database, QStringLiteral("-v"),
                 QStringLiteral("ON_ERROR_STOP=1")});
    else
        p.start(QStringLiteral("sqlite3"), {loc.sqlitePath});
    // The limit is ten minutes. waitForFinished() also returns false when the client could not be
    // started at all.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        die(QStringLiteral("bare client failed: ") + QString::fromUtf8(p.readAllStandardError()));
    return w.seconds();
}

// The result of one timePage() run, both values in seconds; main() turns the gap into milliseconds
// for printing.
struct PageTime {
    double seconds = 0;
    double longestGap = 0;  // the interface thread's longest time without its events
};

PageTime timePage(const Location& loc, const SummarySpan& span) {
    // The page gets a function that opens a connection rather than an open one. The location is
    // captured by value, and a failure is reported as a text through error with a null pointer
    // returned.
    TSummaryPage page([loc](QString* error) {
        auto c = std::make_unique<Connection>();
        if (!c->open(loc, Purpose::Read)) {
            *error = c->error();
            return std::unique_ptr<Connection>();
        }
        return c;
    });
    page.resize(1000, 720);
    page.show();
    page.setSpan(span);
    QEventLoop loop;
    // quit() has no effect on a loop that is not yet running, so this counts on ready arriving
    // only once loop.exec() has begun.
    QObject::connect(&page, &TSummaryPage::ready, &loop, &QEventLoop::quit);
    QElapsedTimer gap;
    PageTime t;
    QTimer tick;
    tick.setInterval(5);
    // The tick is due every 5 ms and arrives late when the thread is busy: work that blocks for 80
    // ms shows as a gap of at least 80 ms. An idle thread still shows about 5 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        t.longestGap = std::max(t.longestGap, gap.nsecsElapsed() / 1e9);
        gap.restart();
    });
    bench::Stopwatch w;
    // Started before the first tick can fire, since the elapsed time of an unstarted timer is
    // undefined.
    gap.start();
    tick.start();
    page.refresh();
    loop.exec();
    QApplication::processEvents();  // the charts drawn
    t.seconds = w.seconds();
    return t;
}

// Sorts its own copy. Five values give the third, an even count the upper of the middle two: 1, 2,
// 3, 4 gives 3. The list must not be empty, so REPS must be at least 1.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    // RPT_BENCH_KEEP=1: the registers stay (their folder on standard error), for a look at plans.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("RPT_BENCH_KEEP"));
    std::fprintf(stderr, "folder %s\n", qPrintable(dir.path()));
    const Pg pg = startCluster(dir.path());
    // The second span is the year 2018. With 288 applications a day it holds about 105,000 of the
    // default million.
    const SummarySpan spans[] = {{QString(), QString()},
                                 {QStringLiteral("1070101"), QStringLiteral("1071231")}};
    std::printf(
        "| Engine | Span | Page (median of %d) | Bare client, same queries | Page ÷ bare "
        "| Longest interface pause |\n|---|---|---|---|---|---|\n",
        reps);
    for (const bool postgres : {false, true}) {
        QString error;
        Location loc;
        // A database cannot be created from within itself, so a first connection to the postgres
        // database creates it.
        if (postgres) {
            Connection admin;
            if (!admin.open(*parseWhere(QStringLiteral("postgresql://%1@%2:%3/postgres")
                                            .arg(pg.user, pg.host)
                                            .arg(pg.port)),
                            Purpose::Write))
                die(admin.error());
            exec(admin, QStringLiteral("CREATE DATABASE summary_bench"));
            loc = *parseWhere(QStringLiteral("postgresql://%1@%2:%3/summary_bench")
                                  .arg(pg.user, pg.host)
                                  .arg(pg.port));
        } else {
            const QString file = dir.filePath(QStringLiteral("summary.sqlite"));
            // The command line program is expected in the same folder as this bench.
            if (QProcess::execute(
                    QCoreApplication::applicationDirPath() + QStringLiteral("/rpt1106-cli"),
                    {QStringLiteral("register"), QStringLiteral("init"), QStringLiteral("--db"),
                     file}) != 0)
                die(QStringLiteral("register init failed"));
            loc = *parseWhere(file);
        }
        {
            // This connection lives only in this block, so the writer is gone before the timed
            // runs begin.
            Connection c;
            if (!c.open(loc, Purpose::Write)) die(c.error());
            if (const Result<> r = upgradeSchema(c); !r) die(r.message());
            bench::Stopwatch w;
            fill(c, rows);
            std::fprintf(stderr, "%s: filled %d in %.1f s\n", postgres ? "pg" : "sqlite", rows,
                         w.seconds());
        }
        for (const SummarySpan& span : spans) {
            const QString script = scriptOf(loc.engine, span);
            QList<double> bare, ours;
            double gap = 0;
            timeBare(loc, postgres ? &pg : nullptr, script, dir.path());  // warm the caches
            timePage(loc, span);
            // Bare and page runs take turns, so that a slow spell of the machine weighs on both
            // medians alike.
            for (int r = 0; r < reps; ++r) {
                bare << timeBare(loc, postgres ? &pg : nullptr, script, dir.path());
                const PageTime t = timePage(loc, span);
                ours << t.seconds;
                // The pause is the worst of all repetitions, not a median.
                gap = std::max(gap, t.longestGap);
            }
            std::printf("| %s | %s | %.3f s | %.3f s | %.2f× | %.0f ms |\n",
                        postgres ? "PostgreSQL" : "SQLite", qPrintable(spanCaption(span)),
                        median(ours), median(bare), median(ours) / median(bare), gap * 1000);
            // Shows each row once it is measured, also when the output goes to a file or a pipe.
            std::fflush(stdout);
        }
    }
    // Comes before the return because the state file lies in the temporary folder, which may be
    // removed when dir is destroyed.
    QProcess::execute(clusterScript(), {QStringLiteral("stop"), pg.state});
    return 0;
}
