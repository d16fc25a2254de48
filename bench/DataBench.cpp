// The data side against bare QtSql, on SQLite and on PostgreSQL (the cluster named by the file in
// RPT_PG_CLUSTER, as bench/run_data starts it): fetching 100,000 rows of 10 columns through the
// client data set (all at once, and 1,000 a packet) against a forward-only QSqlQuery, applying
// 10,000 inserts against a prepared insert loop in one transaction, and the peak memory of
// 100,000 fetched rows against the UTF-8 bytes of their values (in a child process of its own).
// Prints a Markdown table; ratios are ours ÷ bare.
#include "platform/data/TClientDataSet.h"
#include "platform/data/TSqlAppServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kFetchRows = 100000;
constexpr int kInsertRows = 10000;
constexpr int kRuns = 5;
// The order here is the order of rowValues and of the ten placeholders in the insert statements; a
// column added in one place must be added in the others too.
const QString kColumns = QStringLiteral(
    "k INTEGER PRIMARY KEY, name VARCHAR(40), addr VARCHAR(80), code VARCHAR(10), n1 INTEGER, "
    "n2 INTEGER, n3 BIGINT, d DATE, t1 VARCHAR(40), t2 VARCHAR(40)");

QTextStream out(stdout);

// Where one engine's test database lives. SQLite uses the file alone; PostgreSQL uses host, port,
// user and database and ignores the file.
struct Target {
    QString engine;  // sqlite or postgres
    QString file;    // SQLite
    QString host, user, database;
    int port = 0;
};

// Opens the target under a connection name of its own. Qt keeps connections by name, and adding a
// second one under a name in use replaces the first, so the callers pass different names: "child",
// "main_sqlite", "main_postgres". A database that cannot be opened ends the program with code 2,
// so callers may use the result unchecked.
QSqlDatabase connect(const Target& t, const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(
        t.engine == u"postgres" ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
    if (t.engine == u"postgres") {
        db.setHostName(t.host);
        db.setPort(t.port);
        db.setUserName(t.user);
        db.setDatabaseName(t.database);
    } else {
        db.setDatabaseName(t.file);
    }
    const TServerStatus st = TSqlAppServer::OpenDatabase(db);
    if (!st) {
        fprintf(stderr, "cannot open %s: %s\n", qPrintable(t.engine), qPrintable(st.nativeText));
        exit(2);
    }
    return db;
}

// Runs one statement and reports a failure on standard error. The callers here ignore the result,
// so a failed DROP or CREATE shows as a message and the run goes on.
bool exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Builds row k from k alone, so that the fill, the bare loop and the client data set work on
// identical values. For k = 5 the name is names[1], the code "C000005" and n2 35.
QVariantList rowValues(int k) {
    static const QString names[] = {QStringLiteral("臺北市商品檢驗所"), QStringLiteral("新竹分局"),
                                    QStringLiteral("高雄港務"), QStringLiteral("台中工業區")};
    // The product for n3 is widened before it is multiplied: at k = 100,000 it is 10,000,300,000,
    // beyond a 32-bit int.
    return {k,
            names[k % 4],
            QStringLiteral("No. %1, Section 2, Example Road, District %2").arg(k).arg(k % 97),
            QStringLiteral("C%1").arg(k % 100000, 6, 10, QChar(u'0')),
            k % 1000,
            k * 7,
            qlonglong(k) * 100003,
            QDate(2020, 1, 1).addDays(k % 2000),
            QStringLiteral("memo text %1 for the row").arg(k),
            QStringLiteral("t%1").arg(k % 13)};
}

// Makes the table afresh with keys 1 to rows. The drop matters on PostgreSQL, where a table may be
// left from an earlier run; the SQLite file is new each time.
void fill(QSqlDatabase& db, const QString& table, int rows) {
    exec(db, QStringLiteral("DROP TABLE IF EXISTS ") + table);
    exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, kColumns));
    // One transaction round the whole loop; otherwise each insert would commit by itself, which is
    // very slow for 100,000 rows.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?)").arg(table));
    for (int k = 1; k <= rows; ++k) {
        const QVariantList v = rowValues(k);
        for (int i = 0; i < v.size(); ++i) q.bindValue(i, v[i]);
        if (!q.exec()) fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    }
    db.commit();
}

// Takes its own copy to sort. It needs at least one value; with the five runs used here it picks
// v[2], the true middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median time of kRuns runs, in milliseconds. The reset step runs before the clock starts, so its
// cost stays out of the figure. What a run creates locally is also destroyed inside the measured
// call, so freeing the rows counts for both sides.
double timeIt(const std::function<void()>& run, const std::function<void()>& reset = {}) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        if (reset) reset();
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Reads one figure of /proc/self/status; the key includes its colon. With "VmRSS:", the line
// "VmRSS:    2048 kB" is cut to "2048 kB" and gives 2048. A missing file or key gives 0.
long statusKiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ')[0].toLong();
    return 0;
}

// A closed data set on provider pB, ready to Open. It is handed the server's address, so callers
// declare the server first and it is destroyed last. A packet of -1 asks for all rows at once.
std::unique_ptr<TClientDataSet> dataSet(TSqlAppServer& server, int packet) {
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetAppServer(&server);
    ds->SetProviderName(QStringLiteral("pB"));
    ds->SetPacketRecords(packet);
    return ds;
}

// The child: fetch every row through the client data set; print the peak growth and the values'
// UTF-8 bytes.
int memoryChild(const Target& t) {
    // Relies on fetch_b having been filled by the parent process; nothing is created here.
    QSqlDatabase db = connect(t, QStringLiteral("child"));
    TSqlAppServer server(db);
    server.RegisterProvider(QStringLiteral("pB"), QStringLiteral("fetch_b"), {QStringLiteral("k")});
    auto ds = dataSet(server, -1);
    // Taken after the connection and the data set are set up, so that their memory is not counted
    // as growth.
    const long before = statusKiB("VmRSS:");
    ds->Open();
    // Read before the loop below, whose temporary strings would otherwise be able to raise the
    // peak.
    const long peak = statusKiB("VmHWM:");
    qint64 bytes = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        for (int i = 0; i < ds->FieldCount(); ++i)
            bytes += ds->Fields(i)->AsString().toUtf8().size();
    // Three numbers parted by single blanks: growth in bytes, bytes of the values, rows.
    // benchEngine splits on the blank and wants exactly three fields, so nothing else may go to
    // standard output in this mode.
    out << (peak - before) * 1024 << ' ' << bytes << ' ' << ds->RecordCount() << Qt::endl;
    return 0;
}

// One row of the printed table. Both figures are in the same unit, and goal is the highest ratio
// of ours to bare that still counts as met.
struct Result {
    QString what;
    double ours, bare;
    double goal;
    QString unit = QStringLiteral("ms");
};

// Measures one engine from filling to memory and appends its rows to results. The order matters:
// fetch_b is filled first because the fetch runs and the child process both read it. program is
// this executable's own path, started again for the memory figure.
void benchEngine(const Target& t, const QString& program, QList<Result>& results) {
    QSqlDatabase db = connect(t, QStringLiteral("main_") + t.engine);
    fill(db, QStringLiteral("fetch_b"), kFetchRows);
    exec(db, QStringLiteral("DROP TABLE IF EXISTS insert_b"));
    exec(db, QStringLiteral("CREATE TABLE insert_b (%1)").arg(kColumns));
    TSqlAppServer server(db);
    server.RegisterProvider(QStringLiteral("pB"), QStringLiteral("fetch_b"), {QStringLiteral("k")});
    server.RegisterProvider(QStringLiteral("pI"), QStringLiteral("insert_b"),
                            {QStringLiteral("k")});

    // Takes a value from every fetch run so that the reading has a visible use; the check at the
    // end of the function uses it once more.
    qint64 sink = 0;
    const double bare = timeIt([&] {
        QSqlQuery q(db);
        // Must be set before exec: it lets the driver drop rows already passed instead of keeping
        // them for going back.
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM fetch_b"));
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i) sink += q.value(i).isNull() ? 0 : 1;
    });
    const double all = timeIt([&] {
        auto ds = dataSet(server, -1);
        ds->Open();
        sink += ds->RecordCount();
    });
    // The same rows in packets of 1,000. The loop calls for more until a call returns zero or
    // less, so the time covers the complete fetch, as it does in the run above.
    const double paged = timeIt([&] {
        auto ds = dataSet(server, 1000);
        ds->Open();
        while (ds->GetNextPacket() > 0) {
        }
        sink += ds->RecordCount();
    });
    results << Result{t.engine + QStringLiteral(": fetch 100,000 rows, all at once"), all, bare,
                      1.5}
            << Result{t.engine + QStringLiteral(": fetch 100,000 rows, 1,000 a packet"), paged,
                      bare, 1.5};

    // RPT_BENCH_FETCH_ONLY=1: the fetch rows alone (for a profiler).
    if (qEnvironmentVariableIntValue("RPT_BENCH_FETCH_ONLY")) return;
    // Each run inserts the keys 1 to 10,000 again, so the table must be emptied first or the
    // primary key would refuse them.
    const auto clear = [&] { exec(db, QStringLiteral("DELETE FROM insert_b")); };
    const double bareInsert = timeIt(
        [&] {
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO insert_b VALUES (?,?,?,?,?,?,?,?,?,?)"));
            for (int k = 1; k <= kInsertRows; ++k) {
                const QVariantList v = rowValues(k);
                for (int i = 0; i < v.size(); ++i) q.bindValue(i, v[i]);
                q.exec();
            }
            db.commit();
        },
        clear);
    // Timed by hand instead of through timeIt, because 10,000 rows must first be appended and
    // posted in the data set on every run, and that preparation is not part of the measure.
    std::vector<double> applies;
    for (int run = 0; run < kRuns; ++run) {
        clear();
        TClientDataSet ds;
        ds.SetAppServer(&server);
        ds.SetProviderName(QStringLiteral("pI"));
        ds.Open();
        for (int k = 1; k <= kInsertRows; ++k) {
            const QVariantList v = rowValues(k);
            ds.Append();
            for (int i = 0; i < v.size(); ++i) ds.Fields(i)->SetValue(v[i]);
            ds.Post();
        }
        // The clock covers ApplyUpdates alone. Errors are reported afterwards, but the time still
        // enters the median.
        QElapsedTimer timer;
        timer.start();
        const int errors = ds.ApplyUpdates(-1);
        applies.push_back(timer.nsecsElapsed() / 1e6);
        if (errors) fprintf(stderr, "apply: %d errors\n", errors);
    }
    results << Result{t.engine + QStringLiteral(": apply 10,000 inserts"), median(applies),
                      bareInsert, 1.5};

    // Memory in a child process, so that the filling above does not set the peak.
    QProcess child;
    // The order is read back by position in main: host, port, user, database for PostgreSQL, or
    // just the file for SQLite. Change both places together.
    QStringList args{QStringLiteral("--memory"), t.engine};
    if (t.engine == u"postgres")
        args << t.host << QString::number(t.port) << t.user << t.database;
    else
        args << t.file;
    child.start(program, args);
    child.waitForFinished(600000);
    // A child that failed or printed something else does not give three fields, and the memory row
    // is then left out. Otherwise the byte counts become MiB: 52,428,800 is shown as 50.0.
    const QList<QByteArray> m = child.readAllStandardOutput().trimmed().split(' ');
    if (m.size() == 3)
        results << Result{t.engine + QStringLiteral(": peak memory of 100,000 fetched rows"),
                          m[0].toDouble() / 1048576.0, m[1].toDouble() / 1048576.0, 3.0,
                          QStringLiteral("MiB")};
    if (sink < 0) out << "";
}

// Reads KEY=VALUE lines into t and ignores keys it does not know. The result is true only with a
// port above 0, so a missing or non-numeric PORT counts as no cluster. The database name is not
// read here; the caller sets it beforehand.
bool readCluster(Target& t) {
    QFile f(QProcessEnvironment::systemEnvironment().value(QStringLiteral("RPT_PG_CLUSTER")));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The first equals sign parts key and value, so a value may contain further ones.
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "HOST") t.host = value;
        if (key == "PORT") t.port = value.toInt();
        if (key == "USER") t.user = value;
    }
    return t.port > 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child's mode must be handled before anything else, or the child would run the whole
    // benchmark and start children of its own.
    if (args.size() >= 3 && args[1] == u"--memory") {
        Target t;
        t.engine = args[2];
        if (t.engine == u"postgres" && args.size() >= 7) {
            t.host = args[3];
            t.port = args[4].toInt();
            t.user = args[5];
            t.database = args[6];
        } else if (args.size() >= 4) {
            t.file = args[3];
        }
        return memoryChild(t);
    }

    QList<Result> results;
    // Holds the SQLite file and removes it when main returns; benchEngine has waited for its child
    // by then.
    QTemporaryDir dir;
    Target lite;
    lite.engine = QStringLiteral("sqlite");
    lite.file = dir.filePath(QStringLiteral("bench.sqlite"));
    if (!qEnvironmentVariableIntValue("RPT_BENCH_POSTGRES_ONLY"))
        benchEngine(lite, app.applicationFilePath(), results);
    Target pg;
    pg.engine = QStringLiteral("postgres");
    pg.database = QStringLiteral("postgres");
    if (readCluster(pg))
        benchEngine(pg, app.applicationFilePath(), results);
    else
        fprintf(stderr, "no PostgreSQL cluster (RPT_PG_CLUSTER): PostgreSQL rows left out\n");

    out << "| Measure | Ours | Contender | Ours ÷ contender | Goal | |\n|---|---|---|---|---|---|\n";
    for (const Result& r : std::as_const(results)) {
        // The verdict uses the unrounded ratio: 1.504 against a goal of 1.5 prints as 1.50× and
        // still reads "not met".
        const double ratio = r.ours / r.bare;
        out << "| " << r.what << " | " << QString::number(r.ours, 'f', 1) << ' ' << r.unit << " | "
            << QString::number(r.bare, 'f', 1) << ' ' << r.unit << " | "
            << QString::number(ratio, 'f', 2) << "× | ≤ " << r.goal << "× | "
            << (ratio <= r.goal ? "met" : "not met") << " |\n";
    }
    out << "\nMedian of " << kRuns << " runs. Contenders: a bare forward-only QSqlQuery reading "
        << "every value (fetch), a prepared insert loop in one transaction (apply), the UTF-8 bytes "
        << "of the values as text (memory, against the peak resident growth while fetching, in a "
        << "process of its own).\n";
    return 0;
}
