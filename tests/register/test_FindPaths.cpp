// find on a register file takes two ways: rpt1106-cli runs it through SQLite's own API in a
// module without Qt Sql, rpt1106-cli-register through Qt Sql. Both must say the same, byte for
// byte, with the same exit code, for every search, every error and every register they may
// meet (a file others may read, another version, not a register). The way through SQLite's API
// exists for register files only, so these run on SQLite alone.
#include "RegisterKit.h"

#include "register/RegisterConnection.h"
#include "register/RegisterLocation.h"
#include "register/RegisterTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using rpt::reg::Connection;
using rpt::reg::Purpose;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

Run run(const QString& program, const QStringList& args, const QString& folder,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

const QString kLight = QStringLiteral(RPT_BIN_DIR "/rpt1106-cli");
const QString kQtSql = QStringLiteral(RPT_BIN_DIR "/rpt1106-cli-register");

// 1,200 applications numbered after the first ones in one statement: the business numbers in
// two (more than a packet each), the company names "公司" and seven digits, received on 13
// days, three statuses, a remark and a check message on some.
QString fillStatement(int first) {
    const QString n = u"(i + %1)"_s.arg(first);
    QStringList columns = {u"regnum"_s,   u"sha256"_s,       u"file_bytes"_s, u"kind_raw"_s,
                           u"kind"_s,     u"kind_code"_s,    u"clerk"_s,      u"received_roc"_s,
                           u"status"_s,   u"remark"_s,       u"check_message"_s};
    QStringList values = {n,
                          u"printf('%064d', %1)"_s.arg(n),
                          u"x'00'"_s,
                          u"x'31'"_s,
                          u"'1'"_s,
                          u"'1'"_s,
                          u"'bench'"_s,
                          u"CAST(1130100 + i / 100 AS TEXT)"_s,
                          u"CASE WHEN i % 10 = 0 THEN '核准' WHEN i % 3 = 1 THEN '審查中' "
                          u"ELSE '收件' END"_s,
                          u"CASE WHEN i % 3 = 0 THEN '備註 ' || i END"_s,
                          u"CASE WHEN i % 5 = 0 THEN '缺少 ' || i END"_s};
    for (const rpt::reg::FieldColumn& f : rpt::reg::fieldColumns()) {
        columns << f.column + u"_raw"_s << f.column;
        values << u"x''"_s
               << (f.column == u"regno"_s     ? u"CAST(10000000 + i % 2 AS TEXT)"_s
                   : f.column == u"company"_s ? u"'公司' || printf('%07d', i)"_s
                   : f.column == u"cname"_s   ? u"'電源供應器'"_s
                                              : u"''"_s);
    }
    return u"INSERT INTO application (%1) WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT "
           u"i + 1 FROM s WHERE i < 1200) SELECT %2 FROM s"_s
        .arg(columns.join(u','), values.join(u','));
}

// What the register file of a row is, made in a folder of its own for each way.
enum class Setup { Plain, OthersRead, Older, Newer, NotRegister, Missing, Folder };

}  // namespace

Q_DECLARE_METATYPE(Setup)

class TestFindPaths : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString base_;
    int imported_ = 0;

    bool sql(const QString& path, const QStringList& statements) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fix"_s);
        db.setDatabaseName(path);
        bool ok = db.open();
        QSqlQuery q(db);
        for (const QString& s : statements) {
            ok = ok && q.exec(s);
            if (!ok) qWarning() << s << q.lastError().text();
        }
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"fix"_s);
        return ok;
    }

    // The register of the row in a new folder; the folder.
    QString prepare(Setup setup, const QString& name) {
        const QString folder = dir_.filePath(name);
        QDir().mkpath(folder);
        const QString file = folder + u"/r.sqlite"_s;
        QFile::remove(file);
        if (setup == Setup::Missing) return folder;
        if (setup == Setup::Folder) {
            QDir().mkpath(file);
            return folder;
        }
        if (setup == Setup::NotRegister) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(4096, 'x'));
            ::chmod(QFile::encodeName(file).constData(), 0600);
            return folder;
        }
        QFile::copy(base_, file);
        ::chmod(QFile::encodeName(file).constData(), setup == Setup::OthersRead ? 0644 : 0600);
        if (setup == Setup::Older || setup == Setup::Newer)
            sql(file, {u"UPDATE register_meta SET value = '%1' WHERE name = 'schema_version'"_s.arg(
                setup == Setup::Older ? 4 : 6)});
        return folder;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        base_ = dir_.filePath(u"base.sqlite"_s);
        const QString db = base_;
        Run r = run(kQtSql, {u"register"_s, u"init"_s, u"--db"_s, db}, dir_.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Imported files: Big5 text with 0x5C trail bytes and bytes that are not Big5.
        QStringList files = {u"import"_s, u"--db"_s, db};
        for (int i = 1; i <= 6; ++i) files << kit::writeGenerated(dir_.path(), i);
        r = run(kQtSql, files, dir_.path());
        QVERIFY2(r.exitCode <= 1, r.err.constData());
        // Generated rows after them (the register's triggers count them).
        {
            Connection c;
            QString error;
            QVERIFY(c.open(*rpt::reg::parseWhere(db), Purpose::Write));
            QSqlQuery q(c.db());
            QVERIFY(q.exec(u"SELECT last_regnum FROM register_counter"_s) && q.next());
            imported_ = q.value(0).toInt();
            QVERIFY2(q.exec(fillStatement(imported_)), qPrintable(q.lastError().text()));
            // Company names that a LIKE pattern, a quote or a control character would upset.
            const QStringList odd = {u"100%純"_s, u"A_B"_s, u"C\\D"_s, u"O'Brien"_s,
                                     u"say \"hi\""_s, u"tab\there"_s, u"line\nbreak"_s};
            for (int k = 0; k < odd.size(); ++k) {
                q.prepare(u"UPDATE application SET company = ? WHERE regnum = ?"_s);
                q.addBindValue(odd[k]);
                q.addBindValue(imported_ + 10 + k);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
        }
        // A history of changes, kept by number.
        for (const QStringList& change : {QStringList{u"1"_s, u"審查中"_s, u"--remark"_s, u"看過"_s},
                                          QStringList{u"1"_s, u"核准"_s},
                                          QStringList{u"2"_s, u"審查中"_s}}) {
            r = run(kQtSql, QStringList{u"status"_s, u"--db"_s, db} + change, dir_.path());
            QVERIFY2(r.exitCode == 0, r.err.constData());
        }
    }

    void samePaths_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("args");
        const auto row = [](const char* name, QStringList args, Setup s = Setup::Plain) {
            QTest::newRow(name) << s << args;
        };
        row("everything", {});
        row("everything, JSON", {u"--json"_s});
        row("business number, many packets", {u"--regno"_s, u"10000001"_s});
        row("business number, JSON", {u"--regno"_s, u"10000000"_s, u"--json"_s});
        row("business number of no one", {u"--regno"_s, u"99999999"_s});
        row("company prefix, wide", {u"--company"_s, u"公司"_s});
        row("company prefix, narrow", {u"--company"_s, u"公司00001"_s, u"--json"_s});
        row("company prefix in Big5's trail bytes", {u"--company"_s, u"許功蓋"_s});
        row("percent taken as itself", {u"--company"_s, u"100%"_s});
        row("percent alone", {u"--company"_s, u"%"_s});
        row("underscore taken as itself", {u"--company"_s, u"A_"_s});
        row("underscore alone", {u"--company"_s, u"_"_s});
        row("backslash", {u"--company"_s, u"C\\"_s, u"--json"_s});
        row("quote", {u"--company"_s, u"O'"_s});
        row("double quote", {u"--company"_s, u"say \""_s, u"--json"_s});
        row("control characters shown escaped", {u"--company"_s, u"tab"_s});
        row("line break in a name", {u"--company"_s, u"line"_s, u"--json"_s});
        row("dates", {u"--from"_s, u"1130105"_s, u"--to"_s, u"1130106"_s});
        row("status, packets by number", {u"--status"_s, u"核准"_s});
        row("status and date", {u"--status"_s, u"審查中"_s, u"--to"_s, u"1130103"_s, u"--json"_s});
        row("everything at once", {u"--regno"_s, u"10000000"_s, u"--company"_s, u"公司"_s,
                                   u"--from"_s, u"1130102"_s, u"--to"_s, u"1130110"_s,
                                   u"--status"_s, u"收件"_s});
        row("one number", {u"--number"_s, u"3"_s});
        row("one number, not there", {u"--number"_s, u"5000"_s, u"--json"_s});
        row("history", {u"--number"_s, u"1"_s, u"--history"_s});
        row("history, JSON", {u"--number"_s, u"2"_s, u"--history"_s, u"--json"_s});
        row("history of no one", {u"--number"_s, u"5000"_s, u"--history"_s});
        row("--option=value", {u"--regno=10000001"_s, u"--json"_s});
        row("history without number", {u"--history"_s});
        row("number not one", {u"--number"_s, u"0"_s});
        row("date that is not", {u"--from"_s, u"1160230"_s});
        row("status unknown", {u"--status"_s, u"完成"_s});
        row("business number not digits", {u"--regno"_s, u"12ab"_s});
        row("unknown option", {u"--bogus"_s});
        row("a positional", {u"x"_s});
        row("file others may read", {u"--regno"_s, u"10000001"_s}, Setup::OthersRead);
        row("older version", {u"--regno"_s, u"10000001"_s}, Setup::Older);
        row("newer version", {u"--regno"_s, u"10000001"_s}, Setup::Newer);
        row("not a register", {u"--regno"_s, u"10000001"_s}, Setup::NotRegister);
        row("missing file", {u"--regno"_s, u"10000001"_s}, Setup::Missing);
        row("a folder", {u"--regno"_s, u"10000001"_s}, Setup::Folder);
    }
    void samePaths() {
        QFETCH(Setup, setup);
        QFETCH(QStringList, args);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QStringList line = QStringList{u"find"_s, u"--db"_s, u"r.sqlite"_s} + args;
        const Run light = run(kLight, line, prepare(setup, u"light "_s + tag));
        const Run qtsql = run(kQtSql, line, prepare(setup, u"qtsql "_s + tag));
        QCOMPARE(light.exitCode, qtsql.exitCode);
        QCOMPARE(light.err, qtsql.err);
        QCOMPARE(light.out, qtsql.out);
        if (setup == Setup::Plain && args.isEmpty()) {
            // The whole register, more than two packets, each row once.
            QCOMPARE(light.out.count('\n'), 1 + imported_ + 1200 + 1);
        }
    }

    // A file whose name begins with "file:" is that file, not a URI for SQLite (which would open
    // "r.sqlite" instead, made empty, or take parameters from the name): both ways, the backup
    // too.
    void uriLikeNamesAreFiles() {
        const QString folder = dir_.filePath(u"uri"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + u"/file:r.sqlite"_s;
        QVERIFY(QFile::copy(base_, file));
        ::chmod(QFile::encodeName(file).constData(), 0600);
        const QStringList line = {u"find"_s, u"--db"_s, u"file:r.sqlite"_s, u"--regno"_s,
                                  u"10000001"_s};
        const Run light = run(kLight, line, folder);
        const Run qtsql = run(kQtSql, line, folder);
        const Run plain = run(kLight, {u"find"_s, u"--db"_s, base_, u"--regno"_s, u"10000001"_s},
                              folder);
        QCOMPARE(light.exitCode, 0);
        QVERIFY(plain.out.count('\n') > 500);
        QCOMPARE(light.out, plain.out);
        QCOMPARE(qtsql.out, plain.out);
        const Run backup = run(kQtSql, {u"register"_s, u"backup"_s, u"--db"_s, u"file:r.sqlite"_s,
                                        u"file:copy.sqlite?mode=memory"_s},
                               folder);
        QVERIFY2(backup.exitCode == 0, backup.err.constData());
        QVERIFY(QFileInfo::exists(folder + u"/file:copy.sqlite?mode=memory"_s));
        QCOMPARE(QDir(folder).entryList({u"r.sqlite*"_s, u"copy.sqlite*"_s}), QStringList());
    }

    // The search of a register file loads neither Qt Sql nor libpq nor Qt Gui; any other
    // register goes the way of Qt Sql.
    void loadsNoDatabaseLibraries() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LD_DEBUG"_s, u"libs"_s);
        const QString folder = prepare(Setup::Plain, u"libraries"_s);
        const Run light =
            run(kLight, {u"find"_s, u"--db"_s, u"r.sqlite"_s, u"--regno"_s, u"10000001"_s},
                folder, env);
        QCOMPARE(light.exitCode, 0);
        QVERIFY(light.err.contains("rpt1106-register-find.so"));
        for (const char* lib : {"libQt6Sql", "libpq", "libQt6Gui", "rpt1106-register-commands"})
            QVERIFY2(!light.err.contains(lib), lib);
        const Run server = run(
            kLight, {u"find"_s, u"--db"_s, u"postgresql://127.0.0.1:1/reg"_s}, folder, env);
        QCOMPARE(server.exitCode, 2);
        QVERIFY(server.err.contains("libQt6Sql"));
    }
};

QTEST_GUILESS_MAIN(TestFindPaths)
#include "test_FindPaths.moc"
