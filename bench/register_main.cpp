// The register's benchmarks, every ratio taken in one run on one machine:
//   import   N application files into SQLite and into PostgreSQL through the register's import,
//            against reading them all plus bare prepared inserts of the same rows that commit
//            once per file (on PostgreSQL the detail rows batched in multi-row statements);
//   find     the first packet of a search by business number and by company-name prefix over
//            M registered applications, against the bare engine query that uses the index.
// PostgreSQL is a throwaway cluster started with the data tests' script on a free port.
//   rpt_bench_register [--files N] [--rows M] [--reps K] [--out RESULTS.md]
#include "BenchCommon.h"
#include "RegisterFill.h"

#include "app/core/ApplicationFile.h"
#include "app/core/ApplicationRecord.h"
#include "app/core/CompletenessCheck.h"
#include "platform/text/Cp950.h"
#include "register/RecordRows.h"
#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"
#include "register/RegisterImport.h"
#include "register/RegisterSchema.h"
#include "register/RegisterTables.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Where the throwaway PostgreSQL cluster listens, and the path of the state file that the cluster
// script is given at start and again at stop. A default value, port 0 and no host, is what a run
// without a cluster carries.
struct Pg {
    QString host;
    int port = 0;
    QString state;
};

// Ends the run with status 2 after one line on stderr. Callers rely on it not returning: they use
// the file, query or connection on the next line without another check. The results file is opened
// last in main, so a run that ends here leaves an earlier one as it was.
void die(const QString& why) {
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    std::exit(2);
}

// A generated application file: Big5 values with 0x5C trail bytes, one to three factories and a
// few entries in the other lists, about the size of a real one.
QString writeFile(const QString& dir, int i) {
    // The index i alone decides the content, so the same i gives the same values. List lengths
    // cycle at different periods: i = 5 gives 1 + 5 % 3 = 3 factories, 1 + 5 % 4 = 2 series models
    // and 1 + 5 % 2 = 2 test reports, beside one classification code and one certificate.
    ApplicationRecord r;
    r.ChooseNewClass();
    const QByteArray n = QByteArray::number(i);
    const QByteArray xu("\xB3\x5C\xA5\x5C\xBB\x5C");
    r.setValue(Field::Company, xu + "\xA6\xB3\xAD\xAD\xA4\xBD\xA5\x71 " + n);
    r.setValue(Field::Address, "\xA5\x78\xA5\x5F\xA5\xAB " + n);
    // Business numbers repeat after 5,000 files: i = 3 and i = 5003 both give 10000003.
    r.setValue(Field::Regno, QByteArray::number(10000000 + i % 5000));
    r.setValue(Field::Officer, "\xA4\xFD\xA4\x70\xA9\xFA");
    r.setValue(Field::Tel, "02-2345" + n);
    r.setValue(Field::CName, xu + "\xB9\x71\xB7\xBD " + n);
    r.setValue(Field::Type, "T-" + n);
    for (int f = 0; f < 1 + i % 3; ++f) {
        ApplicationRecord::EntryRef e = r.AppendEntry(ListId::Factories);
        e[0] = QByteArray::number(20000000 + f);
        e[1] = xu + "\xA4\x75\xBC\x74 " + QByteArray::number(f);
        e[2] = "\xA5\x78\xA4\xA4 " + n;
    }
    // The last three digits of i at most: i = 1234 gives 85044010234, i = 7 gives 850440107.
    r.AppendEntry(ListId::ClassificationCodes)[0] = "85044010" + n.right(3);
    for (int m = 0; m < 1 + i % 4; ++m)
        r.AppendEntry(ListId::SeriesModels)[0] = "M" + n + "-" + QByteArray::number(m);
    for (int t = 0; t < 1 + i % 2; ++t) {
        ApplicationRecord::EntryRef e = r.AppendEntry(ListId::TestReports);
        e[0] = "SL2" + QByteArray::number(t);
        e[1] = "R" + n;
    }
    ApplicationRecord::EntryRef c = r.AppendEntry(ListId::Certificates);
    c[0] = "2";
    c[1] = "C" + n;
    c[2] = "1130101";
    // The index in the name keeps the files of one folder apart; a second run into the same folder
    // writes to the same names.
    const QString path = QStringLiteral("%1/f%2.MCN").arg(dir).arg(i);
    if (!WriteApplicationFile(r, path).ok()) die(QStringLiteral("cannot write ") + path);
    return path;
}

// The source folder is compiled in, so the benchmark needs the source tree still at that place
// when it runs.
QString clusterScript() {
    return QStringLiteral(RPT_BENCH_SOURCE_DIR "/../tests/sql/pg_cluster.sh");
}

// Runs the script to its end and then reads host and port from the state file it was told to
// write. The returned value must reach stopCluster, which hands the same path back to the script.
Pg startCluster(const QString& dir) {
    Pg pg;
    pg.state = dir + QStringLiteral("/pg_state");
    // QProcess::execute gives a negative number when the program cannot be started or crashes, so
    // comparing with 0 catches that as well as a failing script.
    if (QProcess::execute(clusterScript(), {QStringLiteral("start"), pg.state}) != 0)
        die(QStringLiteral("PostgreSQL cluster did not start"));
    QFile f(pg.state);
    if (!f.open(QIODevice::ReadOnly)) die(QStringLiteral("no cluster state"));
    // The state file is read as KEY=value lines; both prefixes are five characters long, hence
    // mid(5). PORT=54321 gives 54321, and lines with other keys are passed over.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("HOST=")) pg.host = QString::fromUtf8(line.mid(5));
        if (line.startsWith("PORT=")) pg.port = line.mid(5).toInt();
    }
    return pg;
}

void stopCluster(const Pg& pg) {
    QProcess::execute(clusterScript(), {QStringLiteral("stop"), pg.state});
}

// A new, empty register: a fresh SQLite file, or a new database on the cluster.
Location freshRegister(const QString& dir, const Pg* pg, const QString& name) {
    // A null pg selects SQLite. The name must not have been used before in the same folder or
    // cluster, which is why callers number their registers by run. The location comes back
    // unopened; openInit connects to it and brings the schema up.
    QString error;
    if (!pg) {
        // An explicit register file is made by `register init` only: made here as it does.
        const QString path = dir + u'/' + name + QStringLiteral(".sqlite");
        QProcess init;
        init.start(QCoreApplication::applicationDirPath() + QStringLiteral("/rpt1106-cli"),
                   {QStringLiteral("register"), QStringLiteral("init"), QStringLiteral("--db"),
                    path});
        // No time limit on the wait; waitForFinished also returns false when the program could not
        // be started, so that case ends here too.
        if (!init.waitForFinished(-1) || init.exitCode() != 0)
            die(QStringLiteral("register init failed: ") +
                QString::fromUtf8(init.readAllStandardError()));
        return *parseWhere(path);
    }
    {
        // CREATE DATABASE has to be sent from a connection to some other database, here the
        // standard one named postgres, and outside a transaction.
        Connection admin;
        const Location a = *parseWhere(
            QStringLiteral("postgresql://postgres@%1:%2/postgres").arg(pg->host).arg(pg->port));
        if (!admin.open(a, Purpose::Write)) die(admin.error());
        QSqlQuery q(admin.db());
        // A database name cannot be a bound value, so it is put into the text. It is not quoted,
        // and PostgreSQL folds unquoted names to lower case: names must be plain lower-case words,
        // or the location returned below would ask for a different database.
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + name)) die(q.lastError().text());
    }
    return *parseWhere(
        QStringLiteral("postgresql://postgres@%1:%2/%3").arg(pg->host).arg(pg->port).arg(name));
}

// Leaves c open on the register with its schema in place, ready for inserts. The contenders in
// this process and the filled register all go through here, so they work on the same tables and
// connection settings.
void openInit(Connection& c, const Location& loc) {
    QString error;
    if (!c.open(loc, Purpose::Write)) die(c.error());
    if (const Result<> r = upgradeSchema(c); !r) die(r.message());
}

// Qt's SQL drivers bind a null byte array as SQL NULL. An absent value is therefore turned into an
// empty but non-null one, so that the column gets zero bytes and not NULL.
QVariant raw(const QByteArray& b) {
    return b.isNull() ? QVariant(QByteArray("", 0)) : QVariant(b);
}
// The decoded text beside the raw bytes, with the same care: a null QString would be bound as
// NULL, an empty one as ''.
QVariant txt(const QByteArray& b) {
    const QString t = cp950::decode(b);
    return t.isNull() ? QVariant(QString::fromLatin1("", 0)) : QVariant(t);
}

// The contender: each file read as the import reads it, then its rows inserted with statements
// prepared once, one commit per file. Detail rows: one statement per row on SQLite (a bound
// insert is cheapest there), multi-row statements on PostgreSQL (one round trip per table).
double bareImport(Connection& c, const QStringList& files) {
    const bool pg = (c.engine() == Engine::Postgres);
    // The placeholders are positional, so this order is the order of the addBindValue calls in the
    // loop: five fixed columns, then a raw and a decoded column per field, then clerk on SQLite
    // only. A column added here needs its value bound at the same place there.
    QStringList cols = {QStringLiteral("sha256"), QStringLiteral("file_bytes"),
                        QStringLiteral("kind_raw"), QStringLiteral("kind"),
                        QStringLiteral("kind_code")};
    for (const FieldColumn& f : fieldColumns())
        cols << f.column + QStringLiteral("_raw") << f.column;
    if (!pg) cols << QStringLiteral("clerk");
    QStringList marks(cols.size(), QStringLiteral("?"));
    QSqlQuery app(c.db());
    // RETURNING brings the new regnum back in the same round trip on PostgreSQL; on SQLite it is
    // taken from lastInsertId after the insert.
    if (!app.prepare(QStringLiteral("INSERT INTO application (%1) VALUES (%2)%3")
                         .arg(cols.join(u','), marks.join(u','),
                              pg ? QStringLiteral(" RETURNING regnum") : QString())))
        die(app.lastError().text());
    // Prepared detail statements, keyed by table and number of rows: a table with three rows per
    // statement is kept under its name and "#3". A size met for the first time is prepared inside
    // the timed loop, later ones are reused.
    QHash<QString, QSqlQuery> details;
    const auto detail = [&](const DetailTable& d, int rows) -> QSqlQuery& {
        const QString key = d.table + u'#' + QString::number(rows);
        auto it = details.find(key);
        if (it != details.end()) return *it;
        QStringList dc = {QStringLiteral("regnum"), QStringLiteral("pos")};
        for (const QString& col : d.columns) dc << col + QStringLiteral("_raw") << col;
        // One group of placeholders for one row, two for regnum and pos and two per column; the
        // statement repeats the group once per row.
        const QString one = u'(' + QStringList(dc.size(), QStringLiteral("?")).join(u',') + u')';
        QSqlQuery q(c.db());
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                           .arg(d.table, dc.join(u','), QStringList(rows, one).join(u','))))
            die(q.lastError().text());
        // The reference points into the hash, and a later insert may move its entries. The loop
        // below asks for the statement anew for each execution and does not keep the reference
        // past it.
        return *details.insert(key, q);
    };
    // Only the application statement is prepared before the clock starts. Reading, hashing and
    // parsing the files count, since the register's import has to do them too.
    bench::Stopwatch w;
    for (const QString& path : files) {
        const QByteArray bytes = bench::readWholeFile(path);
        ApplicationRecord record;
        record.ChooseNewClass();
        if (!ReadApplicationData(record, bytes).ok()) die(QStringLiteral("unreadable ") + path);
        // Opened after the file has been read and parsed, so the transaction spans the inserts of
        // one file and nothing else.
        c.begin();
        app.addBindValue(QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        app.addBindValue(bytes);
        app.addBindValue(QByteArray("1"));
        app.addBindValue(QStringLiteral("1"));
        app.addBindValue(QString::fromLatin1(record.KindCode()));
        for (const FieldColumn& f : fieldColumns()) {
            const QByteArray v = record.value(f.field);
            app.addBindValue(raw(v));
            app.addBindValue(txt(v));
        }
        // Must follow the same condition as the clerk column above, or the number of values would
        // not match the placeholders.
        if (!pg) app.addBindValue(QStringLiteral("bench"));
        if (!app.exec()) die(app.lastError().text());
        qint64 number = 0;
        if (pg) {
            // The returned row has to be stepped to before it can be read; finish then releases
            // the result so the prepared statement can run again for the next file.
            app.next();
            number = app.value(0).toLongLong();
            app.finish();
        } else {
            number = app.lastInsertId().toLongLong();
        }
        for (const DetailTable& d : detailTables()) {
            const EntryList& entries = record.entries(d.list);
            if (entries.isEmpty()) continue;
            // Rows per statement. Three factories make three executions of a one-row insert on
            // SQLite, and one execution with three groups on PostgreSQL, where the loop below then
            // turns once. PostgreSQL counts bound parameters in 16 bits, so this batching suits
            // the short lists of writeFile, not those of writeLongFile.
            const int per = pg ? int(entries.size()) : 1;
            for (qsizetype start = 0; start < entries.size(); start += per) {
                QSqlQuery& q = detail(d, per);
                for (qsizetype i = start; i < start + per; ++i) {
                    q.addBindValue(number);
                    // The position counts from 1 over the whole list, not within one statement, so
                    // both ways of batching store the same numbers.
                    q.addBindValue(int(i + 1));
                    for (qsizetype col = 0; col < d.columns.size(); ++col) {
                        // An entry may hold fewer values than the table has columns; the rest
                        // become null here and are stored as empty by raw and txt.
                        const QByteArray v =
                            col < entries[i].size() ? entries[i][col] : QByteArray();
                        q.addBindValue(raw(v));
                        q.addBindValue(txt(v));
                    }
                }
                if (!q.exec()) die(q.lastError().text());
            }
        }
        if (!c.commit()) die(c.db().lastError().text());
    }
    return w.seconds();
}

// The rows the import inserts for each file, written for the bare C anchor (bare_insert.c):
// the application row as the store sets it, then each list row.
void writeRows(const QStringList& files, const QString& out, const QString& clerk) {
    // Layout: the number of statements, then each as length and UTF-8 text; the number of files;
    // then per file the number of rows, and per row the index of its statement, the number of
    // values and the values. All of it is built in memory and written in one go, so the output
    // takes about as much memory as its size.
    QByteArray b;
    const auto u32 = [&](quint32 v) {
        // Least significant byte first, whatever the machine: 258 is written as 02 01 00 00.
        const char c[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        b.append(c, 4);
    };
    // These numbers, 0 to 4 in this order, are written into the file, so reordering the names
    // changes the format for whoever reads it.
    enum Kind { Null, Text, Bytes, Number, Integer };
    // Kind, length, bytes. Null and Number are written with length 0 and no bytes; an empty text
    // also has length 0, and only the kind tells it from Null.
    const auto value = [&](Kind kind, const QByteArray& bytes) {
        u32(kind);
        u32(quint32(bytes.size()));
        b.append(bytes);
    };
    // The values come in the file's own encoding and are stored decoded, as UTF-8.
    const auto text = [&](const QByteArray& raw) { value(Text, cp950::decode(raw).toUtf8()); };
    // Unlike bareImport this list has check_message, and clerk in any case. The values further
    // down are written in this same order, and the count written with each application row is the
    // length of this list.
    QStringList cols = {QStringLiteral("sha256"), QStringLiteral("file_bytes"),
                        QStringLiteral("kind_raw"), QStringLiteral("kind"),
                        QStringLiteral("kind_code"), QStringLiteral("check_message")};
    for (const FieldColumn& f : fieldColumns()) cols << f.column + QStringLiteral("_raw") << f.column;
    cols << QStringLiteral("clerk");
    QStringList sql{QStringLiteral("INSERT INTO application (%1) VALUES (%2)")
                        .arg(cols.join(u','), QStringList(cols.size(), QStringLiteral("?")).join(u','))};
    // Statement 0 inserts the application, statement t + 1 belongs to detailTables()[t]. The rows
    // below name their statement by that index, so both loops must go over the tables in the same
    // order.
    for (const DetailTable& d : detailTables()) {
        QStringList dc = {QStringLiteral("regnum"), QStringLiteral("pos")};
        for (const QString& col : d.columns) dc << col + QStringLiteral("_raw") << col;
        sql << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(d.table, dc.join(u','), QStringList(dc.size(), QStringLiteral("?")).join(u','));
    }
    u32(quint32(sql.size()));
    for (const QString& s : sql) {
        const QByteArray t = s.toUtf8();
        u32(quint32(t.size()));
        b.append(t);
    }
    u32(quint32(files.size()));
    for (const QString& path : files) {
        const QByteArray bytes = bench::readWholeFile(path);
        ApplicationRecord record;
        record.ChooseNewClass();
        const FileResult read = ReadApplicationData(record, bytes);
        if (!read.ok()) die(QStringLiteral("unreadable ") + path);
        // The count goes before the rows, so it is added up first: one for the application and one
        // per list entry. Three factories, two models, one code, two reports and one certificate
        // make 1 + 9 = 10, given a table for each of these lists.
        quint32 rows = 1;
        for (const DetailTable& d : detailTables()) rows += quint32(record.entries(d.list).size());
        u32(rows);
        u32(0);
        u32(quint32(cols.size()));
        const QByteArray kind = read.kindValue;
        value(Text, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        value(Bytes, bytes);
        value(Bytes, kind);
        text(kind);
        value(Text, record.KindCode());
        // A complete application stores no message, written as Null and not as an empty text;
        // otherwise the message of the gap found is stored.
        const std::optional<Gap> gap = CheckComplete(record);
        if (gap)
            value(Text, gap->message.toUtf8());
        else
            value(Null, {});
        for (const FieldColumn& f : fieldColumns()) {
            const QByteArray v = record.value(f.field);
            value(Bytes, v);
            text(v);
        }
        value(Text, clerk.toUtf8());
        for (qsizetype t = 0; t < detailTables().size(); ++t) {
            const DetailTable& d = detailTables()[t];
            const EntryList& entries = record.entries(d.list);
            for (qsizetype e = 0; e < entries.size(); ++e) {
                u32(quint32(t + 1));
                // regnum and pos, then a raw and a decoded value per column: a table of three
                // columns has 2 + 2 * 3 = 8.
                u32(quint32(2 + 2 * d.columns.size()));
                // Takes the place of regnum. The register assigns that number only when the
                // application row goes in, so it cannot be known here, and the value is a marker
                // without bytes.
                value(Number, {});
                const qint64 pos = e + 1;
                // Eight bytes in the machine's own byte order, unlike the lengths and counts, so
                // the file is meant for the machine that wrote it.
                value(Integer, QByteArray(reinterpret_cast<const char*>(&pos), sizeof pos));
                for (qsizetype col = 0; col < d.columns.size(); ++col) {
                    const QByteArray v = entries.value(e, int(col));
                    value(Bytes, v);
                    text(v);
                }
            }
        }
    }
    QFile f(out);
    // Comparing the length written with the buffer catches a write that stopped short, which would
    // leave a row cut in the middle.
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) die(QStringLiteral("cannot write ") + out);
}

QString binDir() {
    return QCoreApplication::applicationDirPath();
}

// The bare C anchor over a fresh register: its own time of the inserts.
double bareC(const QString& registerFile, const QString& rowsFile) {
    QProcess p;
    // The time comes from the program's own output, its first word up to a space read as seconds,
    // so starting the process is not part of it. The register must already exist with its schema,
    // and be a new one for each call.
    p.start(binDir() + QStringLiteral("/rpt_bench_bare_insert"), {registerFile, rowsFile});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        die(QStringLiteral("bare insert failed: ") + QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).split(u' ').value(0).toDouble();
}

// A whole process under /usr/bin/time: its elapsed seconds and peak resident memory (bytes).
struct ProcessFigures {
    double seconds = 0;
    double peak = 0;
};
// The seconds are taken around the whole process, start included, while the peak comes from the
// time program. okExit names one more exit status that counts as success besides 0.
ProcessFigures timedProcess(const QString& program, const QStringList& args, int okExit = 0) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    bench::Stopwatch w;
    // GNU time adds its line to stderr after the program has ended; %M is the largest resident
    // size in kilobytes. The "@@ " in front makes the line easy to find among what the program
    // wrote itself.
    p.start(QStringLiteral("/usr/bin/time"),
            QStringList{QStringLiteral("-f"), QStringLiteral("@@ %M")} + QStringList{program} + args);
    if (!p.waitForFinished(-1)) die(QStringLiteral("did not end: ") + program);
    ProcessFigures r;
    r.seconds = w.seconds();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The last mark is the one from time, even if the program's own messages hold the same
    // characters. No mark at all means there is no figure, which is treated as a failure below.
    const qsizetype at = err.lastIndexOf(QStringLiteral("@@ "));
    if ((p.exitCode() != 0 && p.exitCode() != okExit) || at < 0)
        die(QStringLiteral("%1 failed: %2").arg(program, err.right(400)));
    // Kilobytes to bytes: "@@ 20480" gives 20,971,520, shown by mib as 20.0 MiB.
    r.peak = err.mid(at + 3).trimmed().toDouble() * 1024;
    return r;
}

// Declared ahead because importAgainstC uses both before their definitions.
QString fmt(double s);
double ourImport(Connection& c, const QStringList& files);

// Makes a register with its schema for another process to fill. The connection is local and ends
// with this call, before the path reaches that process. The path put together here must stay the
// one freshRegister uses for SQLite.
QString sqliteRegister(const QString& dir, const QString& name) {
    Connection c;
    const Location loc = freshRegister(dir, nullptr, name);
    openInit(c, loc);
    return dir + u'/' + name + QStringLiteral(".sqlite");
}

// A file with long lists: `entries` factories and as many series models, classification codes
// and test reports.
QString writeLongFile(const QString& dir, int entries) {
    ApplicationRecord r;
    r.ChooseNewClass();
    r.setValue(Field::Company, "\xB3\x5C\xA5\x5C\xBB\x5C\xA6\xB3\xAD\xAD\xA4\xBD\xA5\x71");
    r.setValue(Field::Regno, "12345678");
    r.setValue(Field::CName, "\xB9\x71\xB7\xBD");
    // Four lists grow together, so 20,000 entries make 80,000 rows in the detail tables for a
    // single application.
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        ApplicationRecord::EntryRef e = r.AppendEntry(ListId::Factories);
        e[0] = QByteArray::number(20000000 + i);
        e[1] = "\xA4\x75\xBC\x74 " + n;
        e[2] = "\xA5\x78\xA4\xA4 " + n;
        r.AppendEntry(ListId::SeriesModels)[0] = "M-" + n;
        // Codes come round again, i = 100 and i = 1100 both giving 85044010100; the other values
        // with i in them differ from entry to entry.
        r.AppendEntry(ListId::ClassificationCodes)[0] = "85044010" + n.right(3);
        ApplicationRecord::EntryRef t = r.AppendEntry(ListId::TestReports);
        t[0] = "SL2";
        t[1] = "R" + n;
    }
    const QString path = QStringLiteral("%1/long%2.MCN").arg(dir).arg(entries);
    if (!WriteApplicationFile(r, path).ok()) die(QStringLiteral("cannot write ") + path);
    return path;
}

QString mib(double bytes) {
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024), 0, 'f', 1);
}

// Runs per contender, both for the many short files and for each long one. Register names carry
// the run number, so a new run starts on empty tables.
constexpr int kImportRuns = 3;

// The SQLite import against the bare C anchor: the files of the run through the register's
// import in this process; one import process over a tenth of them and over all (peak memory);
// and single files with long lists as whole processes against `check` of the same file.
void importAgainstC(const QString& dir, const QStringList& paths, QStringList& table,
                    QStringList& goals) {
    const QString rowsFile = dir + QStringLiteral("/rows.bin");
    // Written once and outside the timing: the anchor gets rows already parsed, hashed and
    // decoded, while the register's import does that work within its time.
    writeRows(paths, rowsFile, QStringLiteral("bench"));
    // The anchor and ours in turn, each on a fresh register, three times: the medians (a
    // commit per file waits on the disk, which the machine's other work slows unevenly).
    QList<double> cs, ourList;
    for (int run = 0; run < kImportRuns; ++run) {
        cs << bareC(sqliteRegister(dir, QStringLiteral("barec%1").arg(run)), rowsFile);
        Connection conn;
        openInit(conn, freshRegister(dir, nullptr, QStringLiteral("oursc%1").arg(run)));
        ourList << ourImport(conn, paths);
        std::fprintf(stderr, "SQLite import against C, run %d: ours %.2f s, C %.2f s\n", run + 1,
                     ourList.last(), cs.last());
    }
    const double c = bench::median(cs);
    const double ours = bench::median(ourList);
    const int n = int(paths.size());
    std::fprintf(stderr, "SQLite import against C: ours %.2f s, C %.2f s\n", ours, c);
    // Each arg call fills the lowest markers still open: n takes %1, the call with two texts %2
    // and %3, the ratio %4. Changing the order of the calls changes which cell a figure lands in.
    table << QStringLiteral("| import %1 files against the bare C anchor (SQLite C API, the same "
                            "rows, one transaction per file) | SQLite | %2 per file | %3 per file | "
                            "%4× |")
                 .arg(n)
                 .arg(fmt(ours / n), fmt(c / n))
                 .arg(ours / c, 0, 'f', 2);
    goals << QStringLiteral("| import %1 files into SQLite: within 1.5× of the bare C anchor | "
                            "%2× | %3 |")
                 .arg(n)
                 .arg(ours / c, 0, 'f', 2)
                 .arg(ours / c <= 1.5 ? QStringLiteral("met") : QStringLiteral("not met"));

    const QString cli = binDir() + QStringLiteral("/rpt1106-cli-register");
    // At least one file, so that a run with fewer than ten still has something to import: 10,000
    // files give 1,000, five files give one.
    const QStringList tenth = paths.mid(0, std::max(1, n / 10));
    // The files go to one process as arguments, so the number of files is also bounded by the
    // length of command line the system allows.
    const ProcessFigures few = timedProcess(
        cli, QStringList{QStringLiteral("import"), QStringLiteral("--db"),
                         sqliteRegister(dir, QStringLiteral("memfew"))} + tenth);
    const ProcessFigures all = timedProcess(
        cli, QStringList{QStringLiteral("import"), QStringLiteral("--db"),
                         sqliteRegister(dir, QStringLiteral("memall"))} + paths);
    table << QStringLiteral("| peak memory of one import process, %1 files against %2 | SQLite | "
                            "%3 | %4 | %5× |")
                 .arg(n)
                 .arg(tenth.size())
                 .arg(mib(all.peak), mib(few.peak))
                 .arg(all.peak / few.peak, 0, 'f', 2);
    // Flat means at most a tenth more for about ten times the files: 42 MiB against 40 MiB is
    // 1.05× and met, 50 MiB is 1.25× and not met.
    goals << QStringLiteral("| peak memory of one import flat in the number of files (%1 against "
                            "%2 files) | %3× | %4 |")
                 .arg(n)
                 .arg(tenth.size())
                 .arg(all.peak / few.peak, 0, 'f', 2)
                 .arg(all.peak / few.peak <= 1.1 ? QStringLiteral("met")
                                                 : QStringLiteral("not met"));

    const QString checker = binDir() + QStringLiteral("/rpt1106-cli");
    // Each size is four times the one before. An import of linear cost keeps its time per entry
    // about level over the three; one that looked through the whole list for each entry would show
    // it growing about fourfold.
    for (const int entries : {20000, 80000, 320000}) {
        const QString file = writeLongFile(dir, entries);
        const QString rows = dir + QStringLiteral("/long.bin");
        // The same file name for all three sizes: each turn replaces the rows of the one before,
        // after its last use.
        writeRows({file}, rows, QStringLiteral("bench"));
        // Each of the three in turn, three times: the median time, the largest peak.
        QList<double> bares, checks, imps;
        ProcessFigures check, imp;
        for (int run = 0; run < kImportRuns; ++run) {
            bares << bareC(
                sqliteRegister(dir, QStringLiteral("longc%1_%2").arg(entries).arg(run)), rows);
            // Status 1 of check still counts as a finished run, by the last argument; for the
            // import below only 0 does.
            const ProcessFigures ch = timedProcess(checker, {QStringLiteral("check"), file}, 1);
            const ProcessFigures im = timedProcess(
                cli, {QStringLiteral("import"), QStringLiteral("--db"),
                      sqliteRegister(dir, QStringLiteral("long%1_%2").arg(entries).arg(run)),
                      file});
            checks << ch.seconds;
            imps << im.seconds;
            // Time and memory are condensed differently: the peak is the largest of the runs,
            // whereas the seconds are replaced by the median after the loop.
            check.peak = std::max(check.peak, ch.peak);
            imp.peak = std::max(imp.peak, im.peak);
        }
        const double bare = bench::median(bares);
        check.seconds = bench::median(checks);
        imp.seconds = bench::median(imps);
        // What the import is allowed: three times a whole check of the file plus the bare inserts
        // of its rows. With a check of 0.2 s and inserts of 0.5 s the limit is 1.1 s, and an
        // import of 0.9 s is 0.82× of it.
        const double limit = 3 * check.seconds + bare;
        const QString what = QStringLiteral("one file, %1 entries in each of four lists (%2)")
                                 .arg(entries)
                                 .arg(mib(QFileInfo(file).size()));
        std::fprintf(stderr, "long %d: import %.2f s %.0f MiB, check %.3f s %.0f MiB, C %.2f s\n",
                     entries, imp.seconds, imp.peak / 1048576, check.seconds,
                     check.peak / 1048576, bare);
        table << QStringLiteral("| import of %1, whole process (per entry %2), against 3 × check "
                                "(%3) + the bare C inserts (%4) | SQLite | %5 | %6 | %7× |")
                     .arg(what, fmt(imp.seconds / (4.0 * entries)), fmt(check.seconds), fmt(bare),
                          fmt(imp.seconds), fmt(limit))
                     .arg(imp.seconds / limit, 0, 'f', 2);
        table << QStringLiteral("| peak memory of the import of %1 against check's | SQLite | %2 | "
                                "%3 | %4× |")
                     .arg(what, mib(imp.peak), mib(check.peak))
                     .arg(imp.peak / check.peak, 0, 'f', 2);
        goals << QStringLiteral("| import of %1: within 3 × check + the bare C inserts | %2× | %3 |")
                     .arg(what)
                     .arg(imp.seconds / limit, 0, 'f', 2)
                     .arg(imp.seconds <= limit ? QStringLiteral("met") : QStringLiteral("not met"));
        goals << QStringLiteral("| import of %1: peak memory within 2× check's | %2× | %3 |")
                     .arg(what)
                     .arg(imp.peak / check.peak, 0, 'f', 2)
                     .arg(imp.peak <= 2 * check.peak ? QStringLiteral("met")
                                                     : QStringLiteral("not met"));
    }
}

// The counterpart of bareImport over the same files: the importer is made before the clock starts,
// and reading and parsing fall inside it. Any outcome but Registered ends the run, so the time
// stands for files that all went in.
double ourImport(Connection& c, const QStringList& files) {
    Importer importer(c, QStringLiteral("bench"));
    bench::Stopwatch w;
    for (const QString& path : files) {
        const ImportOutcome o = importer.importFile(path);
        if (o.result != ImportResult::Registered) die(o.message);
    }
    return w.seconds();
}

// Fills the register with M applications in one statement: business numbers repeat every
// 200,000 (five applications each), company names "公司" and seven digits.
void fill(Connection& c, int rows) {
    const bool pg = (c.engine() == Engine::Postgres);
    // Both engines get the same one-byte values, spelled as bytea literals for PostgreSQL and as
    // blob literals for SQLite. The 200,000 is the period of the business numbers, which timeFind
    // relies on when it picks its values.
    const bench::ApplicationRows app = bench::applicationRows(
        pg, 200000, pg ? QStringLiteral("'\\x00'::bytea") : QStringLiteral("x'00'"),
        pg ? QStringLiteral("'\\x31'::bytea") : QStringLiteral("x'31'"));
    // Received on a thousand days (a thousand applications each); 核准 every hundredth,
    // 審查中 every tenth, the rest 收件: the searches by date and status find 10⁴ and 10⁵.
    QStringList columns = app.columns, values = app.values;
    columns << QStringLiteral("received_roc") << QStringLiteral("status");
    // A running number in the shape of a date, not a calendar: i = 12345 gives 1130012. The column
    // holds text, hence the cast.
    values << (pg ? QStringLiteral("(1130000 + i / 1000)::text")
                  : QStringLiteral("CAST(1130000 + i / 1000 AS TEXT)"))
           << QStringLiteral("CASE WHEN i % 100 = 0 THEN '核准' WHEN i % 10 = 1 THEN '審查中' "
                             "ELSE '收件' END");
    // Values and row count go in with a single arg call, which replaces both markers in one pass
    // and does not look for markers in the text it has just put in, such as the % signs of the
    // CASE.
    const QString sql =
        QStringLiteral("INSERT INTO application (%1) ").arg(columns.join(u',')) +
        bench::numberedRows(pg).arg(values.join(u','), QString::number(rows));
    c.begin();
    QSqlQuery q(c.db());
    // The steps before the fill, the insert and the steps after it run in this order in one
    // transaction.
    for (const QString& s : bench::beforeFill(pg) + QStringList{sql} + bench::afterFill())
        if (!q.exec(s)) die(q.lastError().text());
    if (!c.commit()) die(c.db().lastError().text());
    // Gives the planner figures on the filled table before searches are timed. It comes after the
    // commit because PostgreSQL refuses VACUUM inside a transaction block.
    q.exec(pg ? QStringLiteral("VACUUM ANALYZE application") : QStringLiteral("ANALYZE"));
}

using bench::median;

// Median seconds of each contender, and the number of rows found in the last repetition.
struct FindTimes {
    double ours, bare;
    int rows;
};

// The first packet of 500 for K different values: ours through the register's search, the bare
// query prepared once with the index's condition only.
FindTimes timeFind(Connection& c, bool byCompany, int reps, int rows) {
    // The same columns as the register's search (the time as ISO text on both engines).
    const QString cols =
        QStringLiteral(
            "regnum, %1, received_roc, kind_code, regno, company, cname, status, clerk, remark, "
            "check_message")
            .arg((c.engine() == Engine::Postgres) ? QStringLiteral("to_char(received_at AT TIME ZONE 'UTC', "
                                                 "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')")
                                : QStringLiteral("received_at"));
    // Forward only, so Qt does not keep the rows already read; the query is compiled once here and
    // merely bound and run inside the timing.
    QSqlQuery bare(c.db());
    bare.setForwardOnly(true);
    if (!bare.prepare(
            QStringLiteral("SELECT %1 FROM application WHERE %2 ORDER BY regnum LIMIT 500")
                .arg(cols, byCompany ? QStringLiteral("company >= ? AND company < ?")
                                     : QStringLiteral("regno = ?"))))
        die(bare.lastError().text());
    QList<double> ours, plain;
    int found = 0;
    for (int k = 0; k < reps; ++k) {
        // Spreads the values over the table in a repeatable way: k = 0 gives 1, and k = 1 with a
        // million rows gives 245490. The 64-bit product keeps a large k from overflowing. rows
        // must be above 1,000; the margin leaves the last block of a hundred names whole.
        const int i = 1 + int((qint64(k) * 7919 * 31) % (rows - 1000));
        FindCriteria fc;
        QString a, b;
        if (byCompany) {
            // The first five of seven digits: a hundred applications.
            a = QStringLiteral("公司") + QStringLiteral("%1").arg(i, 7, 10, QChar(u'0')).left(5);
            // Upper end of the prefix range, itself left out: the prefix followed by the highest
            // code point. For i = 245490 the range starts at 公司02454 and takes in the names
            // 0245400 to 0245499. That code point needs two QChars, which is why it goes through
            // fromUcs4.
            b = QString(a + QStringView(QChar::fromUcs4(0x10FFFF)));
            fc.companyPrefix = a;
        } else {
            // Same rule as the fill: i = 245490 asks for 10045490, which a million rows hold five
            // times.
            a = QString::number(10000000 + i % 200000);
            fc.regno = a;
        }
        // Alternate which goes first, so that neither always finds the pages warm.
        for (int turn = 0; turn < 2; ++turn) {
            // With an even k the register's search has the first turn, with an odd k the bare
            // query.
            if ((turn == 0) == (k % 2 == 0)) {
                bench::Stopwatch w;
                // Building the search is inside the timing, as a user's search would pay for it
                // each time. Its packet size equals the LIMIT of the bare query.
                Finder f(c, fc, 500);
                const auto packet = f.next();
                if (!packet) die(packet.message());
                ours << w.seconds();
                found = int(packet->size());
            } else {
                bench::Stopwatch w;
                // After an execution the positions for addBindValue start again from the first, so
                // the prepared query takes the new values without being reset by hand.
                bare.addBindValue(a);
                if (byCompany) bare.addBindValue(b);
                if (!bare.exec()) die(bare.lastError().text());
                int n = 0;
                while (bare.next()) {
                    // Fetches each of the eleven selected columns, since a query that only stepped
                    // over the rows would do less than the search it is measured against. The
                    // number must follow the column list above.
                    for (int col = 0; col < 11; ++col) (void)bare.value(col);
                    ++n;
                }
                plain << w.seconds();
            }
        }
    }
    return {median(ours), median(plain), found};
}

// A whole search, every packet: ours through the register's search, against the bare query of
// the same rows (one statement, every row read), alternating which goes first.
struct WholeSearch {
    // Names the search in the tables, in the progress lines and in the message when the two counts
    // differ.
    QString what;
    FindCriteria criteria;
};

FindTimes timeWhole(Connection& c, const WholeSearch& w, int reps) {
    // The bare query starts from the register's own statement for the matching numbers, so its
    // condition and values are those of the search.
    const FindStatement bareSql = numbersStatement(w.criteria);
    const QString cols =
        QStringLiteral(
            "regnum, %1, received_roc, kind_code, regno, company, cname, status, clerk, remark, "
            "check_message")
            .arg((c.engine() == Engine::Postgres) ? QStringLiteral("to_char(received_at AT TIME ZONE 'UTC', "
                                                 "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')")
                                : QStringLiteral("received_at"));
    QString sql = bareSql.sql;
    // Widens the statement from the numbers to full rows. It depends on the exact words "SELECT
    // regnum FROM": if the statement were written differently, nothing would be replaced and the
    // bare query would read numbers alone.
    sql.replace(QStringLiteral("SELECT regnum FROM"), QStringLiteral("SELECT ") + cols +
                                                          QStringLiteral(" FROM"));
    QSqlQuery bare(c.db());
    bare.setForwardOnly(true);
    if (!bare.prepare(sql)) die(bare.lastError().text());
    QList<double> ours, plain;
    int found = 0, bareFound = 0;
    for (int k = 0; k < reps; ++k) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (k % 2 == 0)) {
                bench::Stopwatch sw;
                Finder f(c, w.criteria, 500);
                int n = 0;
                // An empty packet marks the end. With 1,200 hits and packets of at most 500 the
                // sizes add up to 1,200 before it comes, and that last call is part of the time.
                for (;;) {
                    const auto packet = f.next();
                    if (!packet) die(packet.message());
                    if (packet->isEmpty()) break;
                    n += int(packet->size());
                }
                ours << sw.seconds();
                found = n;
            } else {
                bench::Stopwatch sw;
                // These positions are given outright and count from 0, in the order of the values
                // that came with the statement.
                for (qsizetype i = 0; i < bareSql.values.size(); ++i)
                    bare.bindValue(int(i), bareSql.values[i]);
                if (!bare.exec()) die(bare.lastError().text());
                int n = 0;
                while (bare.next()) {
                    // Turns each value into text as well, so that the cost of conversion is
                    // counted for the bare query too.
                    for (int col = 0; col < 11; ++col) (void)bare.value(col).toString();
                    ++n;
                }
                // Releases the result before the other contender's turn; the statement stays
                // prepared for the next repetition.
                bare.finish();
                plain << sw.seconds();
                bareFound = n;
            }
        }
    }
    // Both must have read the same number of rows, or the ratio would compare unequal work.
    if (found != bareFound) die(QStringLiteral("%1: %2 found, bare %3").arg(w.what).arg(found).arg(bareFound));
    return {median(ours), median(plain), found};
}

// The sizes in the labels hold for a million rows: the fill gives names of seven digits, so five
// digits leave about 100 hits, three about 10⁴, two about 10⁵ and none the whole table. Ten days
// are 10,000 rows, i from 100,000 to 109,999. With fewer rows the labels stay and the hits shrink.
QList<WholeSearch> wholeSearches() {
    // The criteria are filled by position: business number, company prefix, first day, last day,
    // status. An empty place sets no condition.
    const auto prefix = [](const QString& p) { return FindCriteria{{}, p, {}, {}, {}}; };
    return {
        {QStringLiteral("business number"), FindCriteria{QStringLiteral("10012345"), {}, {}, {}, {}}},
        {QStringLiteral("company prefix, narrow"), prefix(QStringLiteral("公司01234"))},
        {QStringLiteral("company prefix, 10⁴"), prefix(QStringLiteral("公司000"))},
        {QStringLiteral("company prefix, 10⁵"), prefix(QStringLiteral("公司00"))},
        {QStringLiteral("company prefix, 10⁶"), prefix(QStringLiteral("公司"))},
        {QStringLiteral("date range, 10 days"),
         FindCriteria{{}, {}, QStringLiteral("1130100"), QStringLiteral("1130109"), {}}},
        {QStringLiteral("status 核准"), FindCriteria{{}, {}, {}, {}, QStringLiteral("核准")}},
        {QStringLiteral("status 審查中"), FindCriteria{{}, {}, {}, {}, QStringLiteral("審查中")}},
    };
}

// Picks the unit by size: 0.0005 gives 500.0 µs, 0.25 gives 250.00 ms and 2 gives 2.00 s.
QString fmt(double s) {
    if (s < 1e-3) return QStringLiteral("%1 µs").arg(s * 1e6, 0, 'f', 1);
    if (s < 1) return QStringLiteral("%1 ms").arg(s * 1e3, 0, 'f', 2);
    return QStringLiteral("%1 s").arg(s, 0, 'f', 2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int files = 10000, rows = 1000000, reps = 41;
    QString only;  // "import" or "find": that part alone
    QString fillOnly;
    QString filesOnly;  // a folder: the N generated files written there and nothing else
    int longOnly = 0;  // entries per list of one file with long lists, written and nothing else
    QString out = QStringLiteral(RPT_BENCH_SOURCE_DIR "/REGISTER_RESULTS.md");
    const QStringList args = app.arguments();
    // Options come as pairs of name and value, so the index moves by two; an unknown name prints
    // the usage and ends with status 2.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--files"))
            files = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--reps"))
            reps = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
        else if (args[i] == QLatin1String("--fill"))
            fillOnly = args[i + 1];
        else if (args[i] == QLatin1String("--write-files"))
            filesOnly = args[i + 1];
        else if (args[i] == QLatin1String("--long"))
            longOnly = args[i + 1].toInt();
        else
            die(QStringLiteral(
                "usage: rpt_bench_register [--files N] [--rows M] [--reps K] [--only import|find|sqlite-import] "
                "[--out FILE] | --fill SQLITE-FILE [--rows M] | --long ENTRIES | "
                "--write-files DIR [--files N]"));
    }
    // The three modes that only prepare data are tried in this order, and the first one set wins.
    // Each returns before the temporary folder and the cluster are made.
    if (longOnly > 0) {
        // One file with long lists in the current folder, for measuring a single import by hand.
        std::printf("%s\n", qPrintable(writeLongFile(QDir::currentPath(), longOnly)));
        return 0;
    }
    if (!fillOnly.isEmpty()) {
        // A SQLite register of M generated applications at the path, for bench/find_process.
        const QFileInfo at(fillOnly);
        Connection c;
        // freshRegister adds the .sqlite ending itself, so it is given the folder and the name
        // without its last suffix: /data/big.sqlite becomes /data and big, and ends up at the same
        // path.
        openInit(c, freshRegister(at.absolutePath(), nullptr, at.completeBaseName()));
        fill(c, rows);
        return 0;
    }
    if (!filesOnly.isEmpty()) {
        // N generated files in the folder and their rows for the C anchor (rows.bin), for
        // measuring an import by hand.
        QDir().mkpath(filesOnly);
        QStringList written;
        for (int i = 0; i < files; ++i) written << writeFile(filesOnly, i);
        writeRows(written, filesOnly + QStringLiteral("/rows.bin"), QStringLiteral("bench"));
        // Only the paths go to stdout, one per line, so they can be handed on to an import
        // command.
        for (const QString& p : written) std::printf("%s\n", qPrintable(p));
        return 0;
    }
    // Holds the generated files, the SQLite registers and the cluster's state file, and is removed
    // when main returns.
    QTemporaryDir tmp;
    if (!tmp.isValid()) die(QStringLiteral("no temporary folder"));
    // The SQLite import against the C anchor alone needs no cluster.
    const bool sqliteImport = only == QLatin1String("sqlite-import");
    // Any mode but sqlite-import runs on both engines, so the cluster is started for --only import
    // and --only find as well.
    const Pg pg = sqliteImport ? Pg() : startCluster(tmp.path());
    QDir().mkpath(tmp.filePath(QStringLiteral("files")));
    QStringList paths;
    for (int i = 0; i < files; ++i) paths << writeFile(tmp.filePath(QStringLiteral("files")), i);
    std::fprintf(stderr, "%d files written\n", files);

    QStringList table;
    QStringList goals;
    if (sqliteImport) importAgainstC(tmp.path(), paths, table, goals);
    // SQLite first, then PostgreSQL, over the same files. A null p is what tells freshRegister to
    // make a SQLite file.
    for (const bool postgres : {false, true}) {
        if (sqliteImport) break;
        const QString engine = postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        const Pg* p = postgres ? &pg : nullptr;
        double bare = 0, ours = 0;
        if (only != QLatin1String("find")) {
            {
                // Each contender has its own register and its own block, so the first connection
                // is gone before the second is opened. The names can be the same for both engines,
                // as one makes files and the other databases.
                Connection c;
                openInit(c, freshRegister(tmp.path(), p, QStringLiteral("bare")));
                bare = bareImport(c, paths);
            }
            {
                Connection c;
                openInit(c, freshRegister(tmp.path(), p, QStringLiteral("ours")));
                ours = ourImport(c, paths);
            }
        std::fprintf(stderr, "%s import: ours %.2f s, bare %.2f s\n", qPrintable(engine), ours,
                     bare);
        table << QStringLiteral("| import %1 files | %2 | %3 per file | %4 per file | %5× |")
                     .arg(files)
                     .arg(engine, fmt(ours / files), fmt(bare / files))
                     .arg(ours / bare, 0, 'f', 2);
        goals << QStringLiteral(
                     "| import %1 files into %2: within 1.5× of read + bare inserts, commit per "
                     "file | %3× | %4 |")
                     .arg(files)
                     .arg(engine)
                     .arg(ours / bare, 0, 'f', 2)
                     .arg(ours / bare <= 1.5 ? QStringLiteral("met") : QStringLiteral("not met"));
            // A full run also takes the comparison with the C anchor, on the SQLite turn only
            // because the anchor works on a SQLite file.
            if (!postgres) importAgainstC(tmp.path(), paths, table, goals);
        }
        if (only == QLatin1String("import")) continue;
        Connection c;
        // One filled register per engine serves all the searches below; they only read, so their
        // order does not change what is found.
        openInit(c, freshRegister(tmp.path(), p, QStringLiteral("big")));
        bench::Stopwatch fw;
        fill(c, rows);
        std::fprintf(stderr, "%s: %d rows in %.1f s\n", qPrintable(engine), rows, fw.seconds());
        for (const bool byCompany : {false, true}) {
            const FindTimes t = timeFind(c, byCompany, reps, rows);
            const QString what =
                byCompany ? QStringLiteral("company prefix") : QStringLiteral("business number");
            table << QStringLiteral(
                         "| find by %1, %2 rows (first packet, %3 found) | %4 | %5 | %6 | %7× |")
                         .arg(what)
                         .arg(rows)
                         .arg(t.rows)
                         .arg(engine, fmt(t.ours), fmt(t.bare))
                         .arg(t.ours / t.bare, 0, 'f', 2);
            goals << QStringLiteral(
                         "| find by %1 over %2 on %3: first packet within 2× of the bare indexed "
                         "query | %4× | %5 |")
                         .arg(what)
                         .arg(rows)
                         .arg(engine)
                         .arg(t.ours / t.bare, 0, 'f', 2)
                         .arg(t.ours / t.bare <= 2 ? QStringLiteral("met")
                                                   : QStringLiteral("not met"));
        }
        for (const WholeSearch& w : wholeSearches()) {
            // Reading all packets takes much longer than the first one, so fewer repetitions are
            // made: 41 / 8 = 5, and never below three.
            const FindTimes t = timeWhole(c, w, std::max(3, reps / 8));
            std::fprintf(stderr, "%s whole %s: %d found, ours %.1f ms, bare %.1f ms\n",
                         qPrintable(engine), qPrintable(w.what), t.rows, t.ours * 1e3,
                         t.bare * 1e3);
            table << QStringLiteral(
                         "| whole search by %1, %2 rows (%3 found, every packet; per hit: ours "
                         "%4, bare %5) | %6 | %7 | %8 | %9× |")
                         .arg(w.what)
                         .arg(rows)
                         .arg(t.rows)
                         .arg(fmt(t.ours / std::max(1, t.rows)), fmt(t.bare / std::max(1, t.rows)),
                              engine, fmt(t.ours), fmt(t.bare))
                         .arg(t.ours / t.bare, 0, 'f', 2);
            goals << QStringLiteral(
                         "| whole search by %1 over %2 on %3 (%4 found): within 2× of the bare "
                         "query of the same rows | %5× | %6 |")
                         .arg(w.what)
                         .arg(rows)
                         .arg(engine)
                         .arg(t.rows)
                         .arg(t.ours / t.bare, 0, 'f', 2)
                         .arg(t.ours / t.bare <= 2 ? QStringLiteral("met")
                                                   : QStringLiteral("not met"));
        }
    }
    // Has to come before main returns: the state file that the script needs for stopping lies in
    // the temporary folder.
    if (!sqliteImport) stopCluster(pg);

    QFile f(out);
    // Opened only now that both tables are complete, replacing the results of the run before.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        die(QStringLiteral("cannot write ") + out);
    QTextStream s(&f);
    s << "# Register benchmark results\n\n"
      << "Machine: " << QSysInfo::prettyProductName() << ", " << QThread::idealThreadCount()
      << " logical CPUs, Qt " << qVersion() << "  \n"
      << "Date: " << QDateTime::currentDateTime().toString(Qt::ISODate) << "  \n"
      << "Run: `rpt_bench_register` (one run; every ratio from contenders run side "
         "by side). "
      << "SQLite: write-ahead log, synchronous=FULL, for both. PostgreSQL: a throwaway cluster "
         "(fsync off) "
         "on this machine, the same for both. Find: median of "
      << reps << " searches with different values.\n\n"
      << "## Goals\n\n| Goal | Measured | |\n|---|---|---|\n"
      << goals.join(u'\n')
      << "\n\n## Measurements\n\n| Scenario | Engine | Ours | Contender | Ours ÷ contender |\n"
      << "|---|---|---|---|---|\n"
      << table.join(u'\n') << "\n";
    // The goals go to stdout and the progress lines to stderr, so the verdicts can be piped on by
    // themselves. A goal that is not met does not change the exit status.
    std::fprintf(stdout, "%s\n", qPrintable(goals.join(u'\n')));
    return 0;
}
