// The register on both engines: import of the sample files and of generated ones, twice
// registers once, export equals resave, --original the kept bytes, Big5 0x5C trail bytes and
// odd bytes byte for byte, the search and its index, the schema version, the clerks' rights.
#include "RegisterKit.h"

#include "app/core/ApplicationFile.h"
#include "app/core/ApplicationRecord.h"

#include "framework/data/QelUSER.h"
#include "framework/data/UserLogon.h"
#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"
#include "register/RegisterImport.h"
#include "register/RegisterSchema.h"
#include "register/RegisterStatus.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace rpt::reg;
using namespace Qt::StringLiterals;

namespace {

// Gives one object for each non-blank line of the output. A line that is not a JSON object is not
// dropped but becomes an empty object, so it still counts in size checks and then fails on its
// missing fields.
QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> lines;
    for (const QByteArray& l : out.split('\n'))
        if (!l.trimmed().isEmpty()) lines << QJsonDocument::fromJson(l).object();
    return lines;
}

// Listening on port 0 lets the system pick a free port. The server is destroyed on return, which
// closes the port, so a later connection to that number finds nobody listening. noDatabase() needs
// just that. If listening fails, port 1 is the fallback.
int freePort() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 1;
}

// The full paths of the samples, sorted by name so that each run sees the same order. The paths
// are built from RPT_TEST_DATA, so importExport() can find a single sample again by comparing
// strings.
QStringList sampleFiles() {
    QStringList files;
    const QDir d(QStringLiteral(RPT_TEST_DATA));
    for (const QString& f : d.entryList({u"*.MCN"_s}, QDir::Files, QDir::Name))
        files << d.filePath(f);
    return files;
}

}  // namespace

// Qt Test runs each private slot, and where an X_data() exists it runs X() once for every row that
// X_data() adds, here mostly one row for each engine. Each test sets up a register of its own, so
// none depends on what another left behind. Most checks go through the command line by kit::cli(),
// whose exit codes are part of what is tested; the rest open a Connection or a plain QSqlDatabase
// on the same register to look behind the commands.
class TestRegister : public QObject {
    Q_OBJECT
private slots:
    void importExport_data() { sqltest::addEngineRows(); }
    void importExport() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QStringList files = sampleFiles();
        // The generated files come after the samples, so files.last() further down is a generated
        // one.
        for (int i = 0; i < 12; ++i) files << kit::writeGenerated(tmp.path(), i);

        // The readers' verdict on each file, as resave gives it.
        QHash<QString, QByteArray> resaved;
        // resave decides what the import has to accept: a file it can write again must be
        // registered, any other must be refused. The bytes it wrote are kept as the expected
        // export.
        for (const QString& f : files) {
            const QString out = tmp.filePath(QFileInfo(f).fileName() + u".resaved"_s);
            if (kit::cli({u"resave"_s, f, out}).exitCode == 0) resaved.insert(f, kit::readAll(out));
        }
        // Keeps the test from passing on hardly any input. At most 12 of the accepted files are
        // generated ones, so 16 means that at least four samples were readable.
        QVERIFY(resaved.size() >= 16);

        const kit::CliResult first =
            kit::cli(QStringList{u"import"_s, u"--db"_s, e.where(), u"--json"_s} + files);
        // A refused file does not stop the run, it only turns the exit code from 0 into 1.
        QCOMPARE(first.exitCode, resaved.size() == files.size() ? 0 : 1);
        const QList<QJsonObject> lines = jsonLines(first.out);
        // One line for each file, refused ones included. The lookup of the incomplete sample below
        // relies on the lines coming in the order of the arguments.
        QCOMPARE(lines.size(), files.size());
        QHash<QString, qint64> numbers;
        for (const QJsonObject& o : lines) {
            const QString f = o.value(u"file"_s).toString();
            const QString result = o.value(u"result"_s).toString();
            QVERIFY2(!o.value(u"message"_s).toString().isEmpty(), qPrintable(f));
            if (resaved.contains(f)) {
                QCOMPARE(result, u"registered"_s);
                // The number given to each file, used as the expected value of the second run and
                // as the argument of the exports.
                numbers.insert(f, o.value(u"number"_s).toInteger());
            } else {
                QCOMPARE(result, u"refused"_s);
                // The number must be there as an explicit null. For a missing key value() returns
                // Undefined, and isNull() is false for that.
                QVERIFY(o.value(u"number"_s).isNull());
            }
        }
        // An incomplete file is registered with its first gap noted.
        const QString gapFile = QStringLiteral(RPT_TEST_DATA "/mcn_gap_no_codes.MCN");
        // The position in the argument list serves as the position in the output, so this also
        // fails when the lines come in another order.
        QVERIFY(lines[files.indexOf(gapFile)]
                    .value(u"message"_s)
                    .toString()
                    .contains(u"至少輸入一項商品分類號列!"_s));

        // Twice registers once, and the second run names the same numbers.
        const kit::CliResult second =
            kit::cli(QStringList{u"import"_s, u"--db"_s, e.where(), u"--json"_s} + resaved.keys());
        // Skipped files are no failure: a run that registers nothing new still ends with 0.
        QCOMPARE(second.exitCode, 0);
        // resaved.keys() comes from a hash and has no fixed order, so each line is matched by its
        // file name and not by its position.
        for (const QJsonObject& o : jsonLines(second.out)) {
            QCOMPARE(o.value(u"result"_s).toString(), u"skipped"_s);
            QCOMPARE(o.value(u"number"_s).toInteger(),
                     numbers.value(o.value(u"file"_s).toString()));
        }

        // Export is resave; --original the file's own bytes (0x5C trail bytes, odd bytes).
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
            // The same target is used for every export, so each one also has to replace the file
            // left by the one before. The bytes are read back before the next export overwrites
            // them.
            const QString out = tmp.filePath(u"export.MCN"_s);
            QCOMPARE(kit::cli({u"export"_s, u"--db"_s, e.where(), QString::number(it.value()), out})
                         .exitCode,
                     0);
            QVERIFY2(kit::readAll(out) == resaved.value(it.key()), qPrintable(it.key()));
            QCOMPARE(kit::cli({u"export"_s, u"--db"_s, e.where(), u"--original"_s,
                               QString::number(it.value()), out})
                         .exitCode,
                     0);
            // Compared with the source file itself, not with the resaved copy. The two may differ,
            // and only --original promises the bytes as they came in.
            QVERIFY2(kit::readAll(out) == kit::readAll(it.key()), qPrintable(it.key()));
        }
        // Makes sure the input really holds the hard case: three Big5 characters whose second byte
        // is 0x5C, the ASCII backslash. Without them the byte comparisons above would prove
        // nothing about escaping.
        QVERIFY(kit::readAll(files.last()).contains(QByteArray("\xB3\x5C\xA5\x5C\xBB\x5C")));

        const kit::CliResult missing =
            kit::cli({u"export"_s, u"--db"_s, e.where(), u"999999"_s, tmp.filePath(u"x.MCN"_s)});
        // A number that is not in the register ends with 2, not with the 1 that a refused file
        // gives.
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(QString::fromUtf8(missing.err).contains(u"查無登記號碼 999999"_s));
    }

    // Lists longer than one batch of the store's inserts go in whole and in order, across the
    // batches' edges, and export as they were read.
    void longLists_data() { sqltest::addEngineRows(); }
    void longLists() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        rpt::ApplicationRecord r;
        // The record starts from a generated file, so its other fields are filled, and the long
        // lists are appended to whatever entries that file already has.
        QVERIFY(rpt::ReadApplicationFile(r, kit::writeGenerated(tmp.path(), 1)).ok());
        // 4097 models are two runs of 2048 and one entry more, while 2048 factories are exactly
        // one run. Together they try a short last batch and a full one. Entries the generated file
        // brings along shift these counts.
        const int models = 2 * 2048 + 1, factories = 2048;
        for (int m = 0; m < models; ++m)
            r.AppendEntry(rpt::ListId::SeriesModels)[0] = "M" + QByteArray::number(m);
        for (int f = 0; f < factories; ++f) {
            rpt::ApplicationRecord::EntryRef x = r.AppendEntry(rpt::ListId::Factories);
            // Every entry gets its own value, so a lost, doubled or swapped row shows when the
            // exported bytes are compared.
            x[0] = QByteArray::number(30000000 + f);
            x[1] = "F" + QByteArray::number(f);
        }
        const QString file = tmp.filePath(u"long.MCN"_s);
        QVERIFY(rpt::WriteApplicationFile(r, file).ok());
        const kit::CliResult in = kit::cli({u"import"_s, u"--db"_s, e.where(), file});
        QVERIFY2(in.exitCode == 0, in.err.constData());
        QSqlDatabase db = e.connect();
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT count(*), min(pos), max(pos), sum(pos) FROM series_models"_s) &&
                q.next());
        // Taken from the record and not from the constant, since the generated file may have
        // brought entries of its own. The register is fresh and holds one application, so the
        // whole table belongs to this list.
        const qint64 n = r.entries(rpt::ListId::SeriesModels).size();
        QCOMPARE(q.value(0).toLongLong(), n);
        QCOMPARE(q.value(2).toLongLong(), n);
        // Positions count from 1, so n rows without a gap add up to n(n+1)/2. With 4097 entries
        // that is 4097 * 4098 / 2 = 8394753. A batch that began again at 1 or left out a position
        // would change the sum or the maximum.
        QCOMPARE(q.value(3).toLongLong(), n * (n + 1) / 2);
        QVERIFY(q.exec(u"SELECT count(*) FROM factories"_s) && q.next());
        QCOMPARE(q.value(0).toLongLong(), r.entries(rpt::ListId::Factories).size());
        const QString out = tmp.filePath(u"export.MCN"_s);
        const QString resaved = tmp.filePath(u"resaved.MCN"_s);
        QCOMPARE(kit::cli({u"resave"_s, file, resaved}).exitCode, 0);
        // The first file of a fresh register has the number 1. The export is compared with a
        // resave of the same file, as in importExport(), which also checks the order of the
        // entries.
        QCOMPARE(kit::cli({u"export"_s, u"--db"_s, e.where(), u"1"_s, out}).exitCode, 0);
        QVERIFY(kit::readAll(out) == kit::readAll(resaved));
    }

    // Two clerks import the same files at once: each file is registered once, both runs end
    // well and name the same number for it (on SQLite the second waits for the first's lock).
    void concurrentImport_data() { sqltest::addEngineRows(); }
    void concurrentImport() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QStringList files;
        for (int i = 0; i < 40; ++i) files << kit::writeGenerated(tmp.path(), i, 5);
        QProcess a, b;
        const QStringList args =
            QStringList{u"import"_s, u"--json"_s, u"--db"_s, e.where()} + files;
        // Both processes are started before either is waited for, so that their runs overlap.
        // Waiting for the first before starting the second would test nothing but a repeated
        // import.
        a.start(kit::cliPath(), args);
        b.start(kit::cliPath(), args);
        // Exit codes and output are read only after both have ended. The limit of two minutes
        // leaves room for one run waiting on the other's lock.
        QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        QHash<QString, qint64> numbers;
        int registered = 0;
        for (QProcess* p : {&a, &b}) {
            for (const QJsonObject& o : jsonLines(p->readAllStandardOutput())) {
                const QString f = o.value(u"file"_s).toString();
                const qint64 n = o.value(u"number"_s).toInteger();
                QVERIFY(n > 0);
                // The default of value() is n itself, so the first report of a file always passes
                // and is then stored. If one run says 7 for a file, the other must say 7 as well.
                QCOMPARE(numbers.value(f, n), n);
                numbers.insert(f, n);
                // Counted over both runs together. Which process wins a given file is up to
                // chance, so only the total of 40 is fixed.
                registered += o.value(u"result"_s).toString() == u"registered"_s;
            }
        }
        QCOMPARE(numbers.size(), files.size());
        QCOMPARE(registered, files.size());
        QSqlDatabase db = e.connect();
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT count(*) FROM application"_s) && q.next());
        // Checks the table as well as the reports: a file stored twice under two numbers would
        // leave more than 40 rows.
        QCOMPARE(q.value(0).toInt(), files.size());
    }

    void find_data() { sqltest::addEngineRows(); }
    void find() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QStringList files;
        for (int i = 0; i < 20; ++i) files << kit::writeGenerated(tmp.path(), i, 7);
        // Files 0 to 19 go in order into a fresh register, so file i has the number i + 1. The
        // counts below rest on that.
        QVERIFY(kit::cli(QStringList{u"import"_s, u"--db"_s, e.where()} + files).exitCode == 0);
        Connection c;
        QString error;
        const Result<Location> loc = parseWhere(e.where());
        QVERIFY(c.open(*loc, Purpose::Write));
        c.setRegisterUser(u"admin"_s, u"主管"_s);
        QSqlQuery q(c.db());
        // The even numbers, ten in all, get a fixed date of receipt in the seven-digit form of the
        // Republic of China calendar.
        QVERIFY(q.exec(u"UPDATE application SET received_roc = '1131231' WHERE regnum % 2 = 0"_s));
        // The numbers 5, 10, 15 and 20.
        QVERIFY(q.exec(u"UPDATE application SET status = '核准' WHERE regnum % 5 = 0"_s));
        // After SQL unquoting the name reads O'Brien\';DROP TABLE application;-- and so holds a
        // quote, a backslash and a statement of its own. It replaces the name of file 2, which no
        // longer counts among the 許功蓋 companies.
        QVERIFY(q.exec(
            u"UPDATE application SET company = 'O''Brien\\'';DROP TABLE application;--' WHERE regnum = 3"_s));

        // Unlike import, find writes one JSON array for the whole result. An error of the command
        // is put in the log, so that a wrong count can be traced to its cause.
        const auto find = [&](const QStringList& args) {
            const kit::CliResult r =
                kit::cli(QStringList{u"find"_s, u"--db"_s, e.where(), u"--json"_s} + args);
            if (r.exitCode != 0) qWarning("%s", r.err.constData());
            return QJsonDocument::fromJson(r.out).array();
        };
        QCOMPARE(find({}).size(), 20);
        // File 5 has the number 6. That is even, so its date was changed, but it is no multiple of
        // 5, so its status is still the one given at import.
        const QJsonObject one = find({u"--regno"_s, u"10000005"_s}).at(0).toObject();
        for (const char* key :
             {"number", "received", "Kind", "Regno", "Company", "CName", "status"})
            QVERIFY2(one.contains(QLatin1String(key)), key);
        QCOMPARE(one.value(u"Regno"_s).toString(), u"10000005"_s);
        QCOMPARE(one.value(u"status"_s).toString(), u"收件"_s);
        QCOMPARE(one.value(u"Kind"_s).toString(), u"1"_s);
        QVERIFY(one.value(u"Company"_s).toString().startsWith(u"許功蓋有限公司 5"_s));
        // Twenty companies less number 3, which was renamed above.
        QCOMPARE(find({u"--company"_s, u"許功蓋"_s}).size(), 19);
        QCOMPARE(find({u"--company"_s, u"許功蓋有限公司 1"_s}).size(), 11);  // 1, 10 … 19
        QCOMPARE(find({u"--company"_s, u"許功%"_s}).size(), 0);              // no LIKE pattern
        // The quote and the backslash have to reach the engine as plain text. The search works on
        // the beginning of the name, so the part up to DROP is enough to find the row.
        QCOMPARE(find({u"--company"_s, u"O'Brien\\';DROP"_s}).size(), 1);
        // Both ends of the range belong to it: with the same day as start and end, the ten even
        // numbers are found.
        QCOMPARE(find({u"--from"_s, u"1131231"_s, u"--to"_s, u"1131231"_s}).size(), 10);
        QCOMPARE(find({u"--status"_s, u"核准"_s}).size(), 4);
        // Conditions are joined by AND. Of the numbers 5, 10, 15 and 20 only 10 and 20 carry the
        // early date; 5 and 15 keep the date given at import, which lies after 1131231.
        QCOMPARE(find({u"--status"_s, u"核准"_s, u"--to"_s, u"1131231"_s}).size(), 2);
        // A value that is not one is a usage error.
        QCOMPARE(kit::cli({u"find"_s, u"--db"_s, e.where(), u"--from"_s, u"113/12/31"_s}).exitCode,
                 64);
        QCOMPARE(kit::cli({u"find"_s, u"--db"_s, e.where(), u"--status"_s, u"x"_s}).exitCode, 64);
        // The table is still there with all its rows after the searches with SQL in their text.
        QVERIFY(q.exec(u"SELECT count(*) FROM application"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 20);

        // Packets: keyset paging gives every row once.
        Finder f(c, FindCriteria{}, 7);
        QList<qint64> seen;
        for (;;) {
            const auto rows = f.next();
            QVERIFY2(rows, qPrintable(rows.message()));
            if (rows->isEmpty()) break;
            for (const FoundRow& r : *rows) seen << r.number;
        }
        QCOMPARE(seen.size(), 20);
        // The order is part of the method: each packet goes on after the last number of the one
        // before, so rows out of order would be skipped or repeated.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));

        // A search with a condition, in packets: every match once, in order; a row that stops
        // matching between packets is left out.
        Finder wide(c, FindCriteria{{}, u"許功蓋"_s, {}, {}, {}}, 7);
        QList<qint64> matched;
        for (int packet = 0;; ++packet) {
            const auto rows = wide.next();
            QVERIFY2(rows, qPrintable(rows.message()));
            if (rows->isEmpty()) break;
            for (const FoundRow& r : *rows) matched << r.number;
            // The row changed here is number 20, the last one. The first packet held the seven
            // lowest matches, 1, 2, 4, 5, 6, 7 and 8, so 20 is still to come and must not appear
            // with its new name.
            if (packet == 0)
                QVERIFY(q.exec(u"UPDATE application SET company = 'x' WHERE regnum = %1"_s.arg(
                    seen.back())));
        }
        // 19 matches at the start, less the one renamed on the way.
        QCOMPARE(matched.size(), 18);
        QVERIFY(std::is_sorted(matched.begin(), matched.end()));
        // In a sorted list equal numbers stand next to each other, so this finds any row that was
        // given twice.
        QVERIFY(std::adjacent_find(matched.begin(), matched.end()) == matched.end());
        QVERIFY(!matched.contains(seen.back()));

        // The table on a terminal shows the same rows.
        const kit::CliResult table =
            kit::cli({u"find"_s, u"--db"_s, e.where(), u"--regno"_s, u"10000005"_s});
        QCOMPARE(table.exitCode, 0);
        QVERIFY(QString::fromUtf8(table.out).contains(u"許功蓋有限公司 5"_s));
    }

    // The engine's plan for the searches uses the indexes, under bound values (on PostgreSQL a
    // generic plan, or one for the values where the search plans each statement for them).
    void indexUsed_data() { sqltest::addEngineRows(); }
    void indexUsed() {
        REGISTER_FRESH(e);
        Connection c;
        QString error;
        QVERIFY(c.open(*parseWhere(e.where()), Purpose::Write));
        QSqlQuery q(c.db());
        // Enough rows for the planner to prefer an index.
        QVERIFY(c.begin());
        QStringList cols = {u"sha256"_s, u"file_bytes"_s,  u"kind_raw"_s,
                            u"kind"_s,   u"kind_code"_s,   u"regno_raw"_s,
                            u"regno"_s,  u"company_raw"_s, u"company"_s, u"status"_s};
        // SQLite has the clerk's name bound as a value. On PostgreSQL the column is left out here;
        // rights() shows it holding the database user. The column list, the placeholders and the
        // bound values below all have to agree on this.
        const QString extra = e.isPostgres() ? QString() : u", clerk"_s;
        for (int i = 0; i < 3000; ++i) {
            q.prepare(
                u"INSERT INTO application (%1%2, applyno_raw, applyno, certno_raw, certno, "
                u"address_raw, address, name_raw, "
                "name, officer_raw, officer, tel_raw, tel, fax_raw, fax, email_raw, email, "
                "cname_raw, cname, ename_raw, "
                "ename, type_raw, type, list_reason_raw, list_reason) VALUES "
                "(?,?,?,?,?,?,?,?,?,?%3,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                "?,?,?,?,?,?,?,?,?,?)"_s.arg(cols.join(u','), extra,
                                             e.isPostgres() ? QString() : u",?"_s));
            const QByteArray bytes = QByteArray::number(i);
            // A different digest for each row, made from the row's own bytes.
            q.addBindValue(QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
            q.addBindValue(bytes);
            q.addBindValue(QByteArray("1"));
            q.addBindValue(u"1"_s);
            q.addBindValue(u"1"_s);
            q.addBindValue(QByteArray::number(i));
            q.addBindValue(QString::number(i));
            q.addBindValue(QByteArray("c"));
            // Padded to five digits, so prefixes pick neat ranges: 公司0012 fits 公司00120 to 公司00129,
            // ten rows out of 3000. Such a narrow search makes the index worth using.
            q.addBindValue(u"公司%1"_s.arg(i, 5, 10, QChar(u'0')));
            // One in a hundred decided: a status worth its index.
            q.addBindValue(i % 100 == 0 ? u"核准"_s : u"收件"_s);
            if (!e.isPostgres()) q.addBindValue(u"t"_s);
            // The 24 columns left are pairs of a _raw column and its text, in the order of the
            // statement. Even k binds bytes for the first, odd k text for the second.
            for (int k = 0; k < 24; ++k)
                q.addBindValue(k % 2 ? QVariant(u""_s) : QVariant(QByteArray("", 0)));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY(c.commit());
        // Gathers the statistics from which the planner estimates how many rows a condition
        // leaves. It has to come after the commit and before the first plan, or the choice of
        // index would rest on default guesses.
        q.exec(e.isPostgres() ? u"ANALYZE application"_s : u"ANALYZE"_s);

        // A search's numbers come through its condition's index; its packets by number.
        struct Case {
            FindStatement s;
            // Text that must appear in the engine's plan, which is the name of an index or, for
            // SQLite, its wording for the key.
            QString index;
            QString absent = {};  // what the plan must not hold
        };
        const FindCriteria byRegno{u"123"_s, {}, {}, {}, {}};
        const FindCriteria byCompany{{}, u"公司0012"_s, {}, {}, {}};
        // PostgreSQL names the index behind a primary key after the table. SQLite has no such name
        // for an integer key and writes PRIMARY KEY in its plan.
        const QString byNumber = e.isPostgres() ? u"application_pkey"_s : u"PRIMARY KEY"_s;
        const Case cases[] = {
            {numbersStatement(byRegno), u"application_regno"_s},
            {numbersStatement(byCompany), u"application_company"_s},
            {packetStatement(c.engine(), byCompany, {120, 121, 122}, 100), byNumber},
            {packetStatement(c.engine(), FindCriteria{{}, {}, u"1130101"_s, {}, u"收件"_s}, {5, 7},
                             100),
             byNumber},
            {packetStatement(c.engine(), byCompany, {5, 900, 1700}, 100), byNumber},
            // A search of equal values goes on after the last number read, in its index's
            // order, nothing sorted.
            {findStatement(c.engine(), FindCriteria{u"123"_s, {}, {}, {}, u"收件"_s}, 40, 100),
             u"application_regno"_s, e.isPostgres() ? u"Sort"_s : u"TEMP B-TREE"_s},
            // A rare status too, planned for its value (a plan for any status walks the key).
            {findStatement(c.engine(), FindCriteria{{}, {}, {}, {}, u"核准"_s}, 40, 100),
             u"application_status"_s, e.isPostgres() ? u"Sort"_s : u"TEMP B-TREE"_s}};
        for (const Case& cs : cases) {
            const FindStatement& s = cs.s;
            // Only the last case may ask to be planned for its values, and it is recognised by its
            // address in the array, which is why the loop takes references. A new case goes before
            // the last one.
            QCOMPARE(s.planForValues, &cs == &cases[std::size(cases) - 1]);
            QString plan;
            if (e.isPostgres()) {
                // A generic plan: the values are not known when it is made.
                QVERIFY(q.exec(s.planForValues ? u"SET plan_cache_mode = force_custom_plan"_s
                                               : u"SET plan_cache_mode = force_generic_plan"_s));
                // Qt's question marks mean nothing to a PREPARE written in SQL, so the statement
                // is rewritten with numbered parameters and a list of their types.
                QString params;
                QString sql = s.sql;
                for (int i = 1; i <= s.values.size(); ++i) {
                    // Each pass replaces the first question mark still left, so "a = ? AND b > ?"
                    // becomes "a = $1 AND b > $2". This holds only as long as the statement has no
                    // question mark inside a literal.
                    sql.replace(sql.indexOf(u'?'), 1, u"$%1"_s.arg(i));
                    // Numbers are declared as bigint and everything else as text, so a text
                    // followed by a number gives "text,bigint".
                    params += (i > 1 ? u","_s : QString()) +
                              (s.values[i - 1].typeId() == QMetaType::LongLong ? u"bigint"_s
                                                                                : u"text"_s);
                }
                QVERIFY2(q.exec(u"PREPARE p(%1) AS %2"_s.arg(params, sql)),
                         qPrintable(q.lastError().text()));
                QStringList vals;
                // Every value is written as a quoted literal with its quotes doubled. PostgreSQL
                // converts it to the type declared in the PREPARE, so '40' serves for a bigint
                // too.
                for (const QVariant& v : s.values)
                    vals << u"'"_s + v.toString().replace(u'\'', u"''"_s) + u"'"_s;
                // EXPLAIN without ANALYZE only plans and does not run the search. The plan comes
                // back as one row for each line and is put together for the text checks below.
                QVERIFY(q.exec(u"EXPLAIN EXECUTE p(%1)"_s.arg(vals.join(u','))));
                while (q.next()) plan += q.value(0).toString() + u'\n';
                // A prepared name lasts as long as the session, so the next case could not prepare
                // p again without this.
                q.exec(u"DEALLOCATE p"_s);
            } else {
                // SQLite describes the plan in the fourth column of EXPLAIN QUERY PLAN, hence
                // value(3) below.
                QVERIFY(q.prepare(u"EXPLAIN QUERY PLAN "_s + s.sql));
                for (const QVariant& v : s.values) q.addBindValue(v);
                QVERIFY(q.exec());
                while (q.next()) plan += q.value(3).toString() + u'\n';
            }
            QVERIFY2(plan.contains(cs.index), qPrintable(plan));
            // Only for the cases that name a forbidden step. A sort in the plan would mean that
            // the engine reads all matches before it can give the first packet.
            QVERIFY2(cs.absent.isEmpty() || !plan.contains(cs.absent), qPrintable(plan));
        }
    }

    // A register of an older version with applications: the upgrade drops the index of the
    // number's integer form (PostgreSQL, version 5), makes the company index carry the number
    // (PostgreSQL), keeps every application, and the searches find them as before.
    void upgradeFromOlder_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("from");
        // Four rows, one for each pair of engine and starting version, each named so that a
        // failure tells both.
        for (const int from : {5, 6})
            for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres})
                QTest::addRow("%s from %d", qPrintable(engine), from) << engine << from;
    }
    // Builds the old register by running only the first migrations, fills it through the Importer,
    // and then lets the upgrade command do its work as an administrator would. The indexes are
    // listed before and after, so the test shows what the upgrade changed and not just how things
    // end.
    void upgradeFromOlder() {
        QFETCH(QString, engine);
        QFETCH(int, from);
        kit::Engine e(engine);
        QVERIFY2(e.ok(), qPrintable(e.error()));
        QTemporaryDir tmp;
        // The indexes in question as "name: columns", in name order.
        const QString indexes =
            e.isPostgres()
                ? u"SELECT indexname || ': ' || substring(indexdef from '\\((.*)\\)') FROM "
                  "pg_indexes WHERE indexname IN ('application_number_int', "
                  "'application_company') ORDER BY indexname"_s
                : u"SELECT name || ': ' || substr(sql, instr(sql, '(') + 1, "
                  "length(sql) - instr(sql, '(') - 1) FROM sqlite_master WHERE name IN "
                  "('application_number_int', 'application_company') ORDER BY name"_s;
        // Gives each index as its name and the text between its outer brackets. For SQLite this is
        // cut from the stored statement: "CREATE INDEX i ON t(ab)" has 23 characters and its
        // bracket at 20, so 23 - 20 - 1 = 2 characters from position 21 give "ab". If the query
        // fails, its error text is returned as the only entry and shows up in the comparison.
        const auto listed = [&](Connection& c) {
            QSqlQuery q(c.db());
            QStringList names;
            if (!q.exec(indexes)) return QStringList{q.lastError().text()};
            // The integer form's index by its name alone (the engine spells the cast its way).
            while (q.next()) {
                const QString n = q.value(0).toString();
                names << (n.startsWith(u"application_number_int"_s) ? n.section(u':', 0, 0) : n);
            }
            return names;
        };
        {
            Connection c;
            Location at = *parseWhere(e.where());
            // There is no SQLite file yet, and opening one that is missing takes this flag.
            at.sqliteCreate = true;
            QVERIFY(c.open(at, Purpose::Write));
            // The first steps only, so the schema stops at the older version; the version check
            // below confirms that their count and their version agree. The null pointer says that
            // nobody asks whether anything changed.
            const Result<> older = upgradeSchema(c, nullptr, migrations().first(from));
            QVERIFY2(older, qPrintable(older.message()));
            QCOMPARE(rpt::reg::schemaVersion(c).valueOr(-1), from);
            // The rules as a register of that version had them (the same as now).
            QSqlQuery rules(c.db());
            for (const QString& sql : currentRules(c.engine()))
                QVERIFY2(rules.exec(sql), qPrintable(rules.lastError().text()));
            Importer importer(c, u"clerk1"_s);
            for (int i = 0; i < 3; ++i) {
                const ImportOutcome o = importer.importFile(kit::writeGenerated(tmp.path(), i));
                QVERIFY2(o.result == ImportResult::Registered, qPrintable(o.message));
            }
            // At both older versions the company index holds the company alone. The index on the
            // integer form exists only on PostgreSQL at version 5. The entries stand in name
            // order, as the query returns them.
            QStringList before{u"application_company: company"_s};
            if (e.isPostgres() && from == 5)
                before << u"application_number_int"_s;
            QCOMPARE(listed(c), before);
        }
        // The block above has ended the life of the first connection, so the command works on a
        // register that this test no longer holds open.
        const kit::CliResult up = kit::cli({u"register"_s, u"upgrade"_s, u"--db"_s, e.where()});
        QVERIFY2(up.exitCode == 0, up.err.constData());
        QVERIFY2(QString::fromUtf8(up.out).contains(u"已更新為版本 %1"_s.arg(kSchemaVersion)),
                 up.out.constData());
        Connection c;
        QVERIFY(c.open(*parseWhere(e.where()), Purpose::Write));
        QCOMPARE(rpt::reg::schemaVersion(c).valueOr(-1), kSchemaVersion);
        // The integer index is gone from the list, and on PostgreSQL the company index now carries
        // regnum as its second column. On SQLite the list is the same as before.
        QCOMPARE(listed(c), QStringList{e.isPostgres() ? u"application_company: company, regnum"_s
                                                       : u"application_company: company"_s});
        // Three applications in packets of two, so the search has to go on from one packet to the
        // next in the upgraded register.
        Finder all(c, FindCriteria{}, 2);
        QList<qint64> numbers;
        for (;;) {
            const auto rows = all.next();
            QVERIFY2(rows, qPrintable(rows.message()));
            if (rows->isEmpty()) break;
            for (const FoundRow& r : *rows) numbers << r.number;
        }
        // The numbers are the public names of the applications, so the upgrade must neither
        // renumber nor lose any.
        QCOMPARE(numbers, (QList<qint64>{1, 2, 3}));
    }

    void schemaVersion_data() { sqltest::addEngineRows(); }
    void schemaVersion() {
        REGISTER_FRESH(e);
        Connection c;
        QString error;
        QVERIFY(c.open(*parseWhere(e.where()), Purpose::Write));
        QCOMPARE(rpt::reg::schemaVersion(c).valueOr(-1), kSchemaVersion);

        // An older database is brought up to date in one transaction; a failing step leaves it.
        std::vector<Migration> steps(migrations().begin(), migrations().end());
        // A step that works by itself, one version above the current one.
        steps.push_back({kSchemaVersion + 1, [](Engine) {
                             return QStringList{u"ALTER TABLE application ADD COLUMN extra TEXT"_s};
                         }});
        // The first statement of this step succeeds and the second reads a table that does not
        // exist, so the failure comes in the middle, with work already done.
        steps.push_back({kSchemaVersion + 2, [](Engine) {
                             return QStringList{u"CREATE TABLE x (a INT)"_s,
                                                u"SELECT * FROM nowhere"_s};
                         }});
        // The list also holds the steps this register already has. The upgrade has to pass over
        // them and begin after the stored version.
        const Result<> failing = upgradeSchema(c, nullptr, steps);
        QVERIFY(!failing);
        QVERIFY2(failing.message().contains(u"更新失敗"_s), qPrintable(failing.message()));
        QCOMPARE(rpt::reg::schemaVersion(c).valueOr(-1), kSchemaVersion);
        QSqlQuery q(c.db());
        // The step that added the column had succeeded, yet it is undone with the failed one. Were
        // each step committed by itself, the column would exist here.
        QVERIFY(!q.exec(u"SELECT extra FROM application"_s));
        bool changed = false;
        // Without the failing step the same upgrade goes through, which also shows that the failed
        // attempt left nothing in its way.
        QVERIFY(upgradeSchema(c, &changed, std::span(steps).first(steps.size() - 1)));
        QVERIFY(changed);
        QCOMPARE(rpt::reg::schemaVersion(c).valueOr(-1), kSchemaVersion + 1);

        // Newer than this program: refused by every command, with the versions named.
        const kit::CliResult r = kit::cli({u"find"_s, u"--db"_s, e.where()});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(QString::fromUtf8(r.err).contains(u"版本為 %1"_s.arg(kSchemaVersion + 1)),
                 r.err.constData());
        // The upgrade command refuses as well; it does not take the register back to its own
        // version.
        QCOMPARE(kit::cli({u"register"_s, u"upgrade"_s, u"--db"_s, e.where()}).exitCode, 2);
    }

    // A register of the first version that holds applications (one deleted, on PostgreSQL a
    // number lost to a refused insert) is brought to the current version by the administrator's
    // upgrade: the history empty, the counter at the largest number, the new rules in force.
    void upgradeFromVersion1_data() { sqltest::addEngineRows(); }
    void upgradeFromVersion1() {
        QFETCH(QString, engine);
        kit::Engine e(engine);
        QVERIFY2(e.ok(), qPrintable(e.error()));
        QTemporaryDir tmp;
        QString error;
        {
            Connection c;
            Location at = *parseWhere(e.where());
            at.sqliteCreate = true;  // as register init makes it
            QVERIFY(c.open(at, Purpose::Write));
            // Only the first migration is run, so the register has neither the history nor the
            // counter that later versions use.
            const Result<> up = upgradeSchema(c, nullptr, migrations().first(1));
            QVERIFY2(up, qPrintable(up.message()));
            QCOMPARE(rpt::reg::schemaVersion(c).valueOr(-1), 1);
            Importer importer(c, u"clerk1"_s);
            for (int i = 0; i < 4; ++i) {
                const ImportOutcome o = importer.importFile(kit::writeGenerated(tmp.path(), i));
                QVERIFY2(o.result == ImportResult::Registered, qPrintable(o.message));
                QCOMPARE(o.number, i + 1);
            }
            QSqlQuery q(c.db());
            // Without number 4 the largest number left is 3, from which the upgrade has to set the
            // counter. On PostgreSQL the sequence is also moved on by one, and sequences do not go
            // back, so a counter taken from the sequence instead of the table would be too high.
            QVERIFY(q.exec(u"DELETE FROM application WHERE regnum = 4"_s));
            if (e.isPostgres()) QVERIFY(q.exec(u"SELECT nextval('register_number_seq')"_s));
        }
        const kit::CliResult up = kit::cli({u"register"_s, u"upgrade"_s, u"--db"_s, e.where()});
        QVERIFY2(up.exitCode == 0, up.err.constData());
        QVERIFY2(QString::fromUtf8(up.out).contains(u"已更新為版本 %1"_s.arg(kSchemaVersion)),
                 up.out.constData());
        QSqlDatabase admin = e.connect();
        // Runs a query for a single value. When it fails or finds no row, the error text is
        // returned in its place, so QCOMPARE prints the reason beside the expected value.
        const auto value = [&](const QString& sql) {
            QSqlQuery q(admin);
            return q.exec(sql) && q.next() ? q.value(0).toString() : q.lastError().text();
        };
        QCOMPARE(value(u"SELECT count(*) FROM status_history"_s), u"0"_s);
        QCOMPARE(value(u"SELECT last_regnum FROM register_counter"_s), u"3"_s);
        QCOMPARE(value(u"SELECT count(*) FROM application"_s), u"3"_s);

        // The next file takes the next number; a file already there takes none.
        const QString next = kit::writeGenerated(tmp.path(), 9);
        // File 9 is new and gets the number 4, next after the counter. File 1 is written again
        // with the content already registered as number 2, so it is skipped and the counter moves
        // by one only.
        const kit::CliResult imported =
            kit::cli({u"import"_s, u"--db"_s, e.where(), u"--json"_s, next,
                      kit::writeGenerated(tmp.path(), 1)});
        QVERIFY2(imported.exitCode == 0, imported.err.constData());
        QCOMPARE(value(u"SELECT max(regnum) FROM application"_s), u"4"_s);
        QCOMPARE(value(u"SELECT last_regnum FROM register_counter"_s), u"4"_s);

        // A status change is recorded, by the register user.
        Connection c;
        QVERIFY(c.open(*parseWhere(e.where()), Purpose::Write));
        // The user has to be known before the change is made: on SQLite the history takes its name
        // from here, as the last check of this test shows, while PostgreSQL records its own
        // database user.
        QVERIFY(useRegisterUser(c, u"clerk1"_s));
        const Result<> changed = changeStatus(c, {2, u"審查中"_s, u"看過"_s, {}});
        QVERIFY2(changed, qPrintable(changed.message()));
        // The fields are joined into one text, so a single comparison covers the number, the
        // event, both states and the remark.
        QCOMPARE(value(u"SELECT regnum || ' ' || event || ' ' || old_status || ' ' || new_status "
                       "|| ' ' || new_remark FROM status_history"_s),
                 u"2 change 收件 審查中 看過"_s);
        if (e.isPostgres()) {
            QCOMPARE(value(u"SELECT db_user = current_user FROM status_history"_s), u"true"_s);
            // The new rights: a clerk writes nothing but the status and the remark.
            const QString c1 = kit::runClerk(u"u1"_s);
            QCOMPARE(
                kit::cli({u"register"_s, u"adduser"_s, c1, u"承辦"_s, u"--db"_s, e.where()}, "pw\n")
                    .exitCode,
                0);
            Connection clerk;
            QVERIFY(clerk.open(*parseWhere(e.whereAs(c1)), Purpose::Write));
            QSqlQuery q(clerk.db());
            // The upgrade must also have brought the newer rights: the database itself turns down
            // a change to the company, whatever program sends it. The remark may be written, and
            // that change is recorded too, under the clerk's own database role.
            QVERIFY(!q.exec(u"UPDATE application SET company = 'x' WHERE regnum = 1"_s));
            QVERIFY(q.exec(u"UPDATE application SET remark = 'r' WHERE regnum = 1"_s));
            QCOMPARE(value(u"SELECT db_user FROM status_history WHERE regnum = 1"_s), c1);
        } else {
            QCOMPARE(value(u"SELECT db_user FROM status_history"_s), u"clerk1"_s);
        }
    }

    // On PostgreSQL the server enforces the clerks' roles.
    void rights() {
        // No rows for the engines here, since SQLite has no database roles of its own that could
        // refuse a statement.
        const QString engine = sqltest::kPostgres;
        kit::Engine e(engine);
        QVERIFY2(e.ok(), qPrintable(e.error()));
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, e.where()}).exitCode, 0);
        const QString v1 = kit::runClerk(u"v1"_s), c1 = kit::runClerk(u"c1"_s),
                      c2 = kit::runClerk(u"c2"_s), m1 = kit::runClerk(u"m1"_s);
        // One user for each of the three roles: one who looks, one who handles files, and the
        // chief. The password is given on standard input, one line.
        for (const auto& [user, role] :
             {std::pair{v1, u"檢視"_s}, {c1, u"承辦"_s}, {m1, u"主管"_s}})
            QCOMPARE(
                kit::cli({u"register"_s, u"adduser"_s, user, role, u"--db"_s, e.where()}, "pw\n")
                    .exitCode,
                0);
        // Adding a user a second time is an error, even with the same role.
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, c1, u"承辦"_s, u"--db"_s, e.where()},
                          "pw\n")
                     .exitCode,
                 2);
        // A password reaches the server only as its SCRAM verifier.
        QCOMPARE(
            kit::cli({u"register"_s, u"adduser"_s, c2, u"承辦"_s, u"--db"_s, e.where()}, "pw2\n")
                .exitCode,
            0);
        QCOMPARE(
            kit::cli({u"register"_s, u"adduser"_s, u"X\";drop"_s, u"承辦"_s, u"--db"_s, e.where()})
                .exitCode,
            2);
        const QString c3 = kit::runClerk(u"c3"_s);
        const kit::CliResult empty =
            kit::cli({u"register"_s, u"adduser"_s, c3, u"承辦"_s, u"--db"_s, e.where()}, "\n");
        QCOMPARE(empty.exitCode, 2);
        // The prompt goes to the error output, so it does not mix with results on standard output.
        // After it comes the refusal of an empty password.
        QVERIFY2(empty.err.startsWith(u"由標準輸入讀取 %1 的密碼"_s.arg(c3).toUtf8()) &&
                     empty.err.contains(u"不可空白"_s.toUtf8()),
                 empty.err.constData());
        const auto as = [&](const QString& user) { return e.whereAs(user); };
        QTemporaryDir tmp;
        const QString file = kit::writeGenerated(tmp.path(), 2);

        const kit::CliResult viewer = kit::cli({u"import"_s, u"--db"_s, as(v1), file});
        // The run ends with 1, as for any refused file, and the message is the server's own.
        // Searching, which only reads, works for the same user.
        QCOMPARE(viewer.exitCode, 1);
        QVERIFY2(viewer.err.contains("permission denied"), viewer.err.constData());
        QCOMPARE(kit::cli({u"find"_s, u"--db"_s, as(v1)}).exitCode, 0);

        const kit::CliResult clerk = kit::cli({u"import"_s, u"--db"_s, as(c1), u"--json"_s, file});
        QCOMPARE(clerk.exitCode, 0);
        QString error;
        {
            QSqlDatabase admin = e.connect();
            QSqlQuery aq(admin);
            QVERIFY(aq.exec(u"SELECT clerk FROM application"_s) && aq.next());
            // The clerk's name was not passed to the command; it is the database role under which
            // the import connected.
            QCOMPARE(aq.value(0).toString(), c1);
            // Read over the administrator's connection, since PostgreSQL shows pg_authid to
            // superusers only.
            QVERIFY(aq.prepare(u"SELECT rolpassword FROM pg_authid WHERE rolname = ?"_s));
            aq.addBindValue(c2);
            QVERIFY(aq.exec() && aq.next());
            QVERIFY2(aq.value(0).toString().startsWith(u"SCRAM-SHA-256$"_s),
                     qPrintable(aq.value(0).toString()));
            // An empty line from a pipe made a login role without a password: refused.
            QVERIFY(aq.prepare(u"SELECT count(*) FROM pg_authid WHERE rolname = ?"_s));
            aq.addBindValue(c3);
            QVERIFY(aq.exec() && aq.next());
            QCOMPARE(aq.value(0).toInt(), 0);
            QVERIFY(aq.exec(
                u"SELECT c.name, r.rights FROM clerk c JOIN clerk_role r ON r.role = c.role ORDER BY c.name"_s));
            QStringList clerks;
            while (aq.next()) clerks << aq.value(0).toString() + u':' + aq.value(1).toString();
            // The rights are a sum of bits. Looking up is 8, adding and changing make 3 more, so a
            // clerk has 11, and the chief has one further bit, 4, which gives 15. The users that
            // were refused above do not appear in the list.
            QCOMPARE(clerks,
                     (QStringList{c1 + u":11"_s, c2 + u":11"_s, m1 + u":15"_s, v1 + u":8"_s}));
        }

        // A clerk may change the status, not who took the file, nor delete it; the chief may.
        Connection c;
        QVERIFY(c.open(*parseWhere(as(c1)), Purpose::Write));
        QSqlQuery q(c.db());
        QVERIFY(q.exec(u"UPDATE application SET status = '審查中'"_s));
        // The server grants the update by column: the same kind of statement passes for the status
        // and fails for the clerk.
        QVERIFY(!q.exec(u"UPDATE application SET clerk = 'someone'"_s));
        QVERIFY(!q.exec(u"DELETE FROM application"_s));
        Connection m;
        QVERIFY(m.open(*parseWhere(as(m1)), Purpose::Write));
        QSqlQuery mq(m.db());
        // Comes after the clerk's attempts because it removes the only application they could act
        // on.
        QVERIFY2(mq.exec(u"DELETE FROM application"_s), qPrintable(mq.lastError().text()));

        // The framework's logon signs a clerk on as the clerk's own database role and takes the
        // rights of the clerk's role from the register's tables.
        TCustomUSER user;
        // Tells the logon which tables and columns to use. No password column is named, unlike in
        // sqliteClerk(), because here the server checks the logon.
        user.setTableName(u"clerk"_s);
        user.setID_FIELD(u"name"_s);
        user.setROLE_FIELD(u"role"_s);
        user.setRoleTableName(u"clerk_role"_s);
        user.setROLE_ID_FIELD(u"role"_s);
        user.setRIGHTS_FIELD(u"rights"_s);
        const QSqlDatabase server = e.connect();
        TUserLogon logon(&user, server.connectionName());
        const TLogonResult signedOn = logon.Logon(v1, u"any"_s);  // the fixture trusts local users
        QVERIFY2(signedOn.ok, qPrintable(signedOn.message));
        QCOMPARE(user.Role()->Rights(), quint8(urQuery));
        // The name is valid on the server but has no row in the clerk table, so being able to
        // connect is not enough.
        QVERIFY(!logon.Logon(u"postgres"_s, u"any"_s).ok);  // a database role that is no clerk
    }

    // SQLite has no server to check a password, so the register keeps a hash of it in the clerk
    // table, and the logon compares against that.
    void sqliteClerk() {
        QTemporaryDir tmp;
        const QString db = tmp.filePath(u"r.sqlite"_s);
        // init makes the file and its schema; the password comes on standard input.
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, db}).exitCode, 0);
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, u"clerk1"_s, u"承辦"_s, u"--db"_s, db},
                          "s3cret\n")
                     .exitCode,
                 0);
        // Three refusals follow: an empty password, a clerk that already exists even though
        // another role is asked for, and a role that is not known. Each ends with 2 and must leave
        // the clerk table as it was.
        QCOMPARE(
            kit::cli({u"register"_s, u"adduser"_s, u"clerk2"_s, u"檢視"_s, u"--db"_s, db}, "\n")
                .exitCode,
            2);
        QCOMPARE(
            kit::cli({u"register"_s, u"adduser"_s, u"clerk1"_s, u"主管"_s, u"--db"_s, db}, "x\n")
                .exitCode,
            2);
        QCOMPARE(
            kit::cli({u"register"_s, u"adduser"_s, u"clerk3"_s, u"boss"_s, u"--db"_s, db}, "x\n")
                .exitCode,
            2);
        Connection c;
        QString error;
        QVERIFY(c.open(*parseWhere(db), Purpose::Read));
        QSqlQuery q(c.db());
        QVERIFY(q.exec(u"SELECT name, role, password FROM clerk"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"clerk1"_s);
        QCOMPARE(q.value(1).toString(), u"承辦"_s);
        // The stored text is an Argon2id hash that names its own method at the start, and the
        // password must not appear in it in any spelling.
        QVERIFY(q.value(2).toString().startsWith(u"$argon2id$"_s));
        QVERIFY(!q.value(2).toString().contains(u"s3cret"_s, Qt::CaseInsensitive));
        // Exactly one row, so none of the refused calls added a clerk, and the role read above is
        // still the first one.
        QVERIFY(!q.next());
        // Ends the statement before the logon sends its own queries over the same connection.
        q.finish();

        // The framework's logon signs the clerk on from these tables, with the role's rights.
        TCustomUSER user;
        user.setTableName(u"clerk"_s);
        user.setID_FIELD(u"name"_s);
        user.setPASSWORD_FIELD(u"password"_s);
        user.setROLE_FIELD(u"role"_s);
        user.setRoleTableName(u"clerk_role"_s);
        user.setROLE_ID_FIELD(u"role"_s);
        user.setRIGHTS_FIELD(u"rights"_s);
        TUserLogon logon(&user, c.db().connectionName());
        // A wrong password is tried first, so the success after it also shows that a failed
        // attempt does not spoil the logon object.
        QVERIFY(!logon.Logon(u"clerk1"_s, u"wrong"_s).ok);
        const TLogonResult ok = logon.Logon(u"clerk1"_s, u"s3cret"_s);
        QVERIFY2(ok.ok, qPrintable(ok.message));
        // The same 11 that rights() reads for this role on PostgreSQL, here put together from its
        // three parts.
        QCOMPARE(user.Role()->Rights(), quint8(urAdd | urModify | urQuery));
    }

    void noDatabase() {
        // The port was free a moment ago, so the connection is turned down at once. The message
        // has to be about the host, although f.MCN need not exist either.
        const kit::CliResult r = kit::cli(
            {u"import"_s, u"--db"_s, u"postgresql://127.0.0.1:%1/x"_s.arg(freePort()), u"f.MCN"_s});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(QString::fromUtf8(r.err).contains(u"無法連上任何資料庫主機"_s), r.err.constData());
        const kit::CliResult pw =
            kit::cli({u"find"_s, u"--db"_s, u"postgresql://u:pw@127.0.0.1/x"_s});
        // A password written into the address ends the command with 2, and the message speaks of
        // the password.
        QCOMPARE(pw.exitCode, 2);
        QVERIFY(QString::fromUtf8(pw.err).contains(u"密碼"_s));
    }
};

// A main function with a QCoreApplication, so the tests run without a display. The class with
// Q_OBJECT is defined in this source file, so the code that moc generates for it has to be
// included here, after the class.
QTEST_GUILESS_MAIN(TestRegister)
#include "test_Register.moc"
