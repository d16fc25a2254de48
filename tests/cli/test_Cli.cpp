/*
 * Exercises the command-line tool's check, dump, resave, build and pdf commands and compares exit
 * code, standard output and standard error. Most tests call the library's entry point inside the
 * test process, with memory buffers in place of the two output streams; the locale and pdf tests
 * start the built program, because the environment and a second program matter there. Tests with
 * many cases take rows from a matching _data slot. The expectations follow one scheme: 0 for
 * success, 1 for a record with gaps, 2 for input or output that fails, 64 for a wrong command
 * line.
 */
#include "app/cli/Cli.h"
#include "app/cli/RecordJson.h"
#include "platform/text/Cp950.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/TestFiles.h"

using namespace rpt::cli;

using testfiles::fixture;
using testfiles::readAll;
using testfiles::writeFile;

namespace {

// What one in-process call leaves behind: the exit code and both streams decoded from UTF-8.
struct Run {
    int code;
    QString out;
    QString err;
};

// Runs the library's two-argument run on two fresh buffers, so no output of an earlier call can
// leak into the result. Both buffers must be open before the call, since a closed QBuffer takes no
// bytes.
Run run(const QStringList& args) {
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int code = rpt::cli::run(args, Io{&out, &err});
    // Malformed UTF-8 would turn into U+FFFD here and so show up as a difference in the
    // comparisons.
    return {code, QString::fromUtf8(out.data()), QString::fromUtf8(err.data())};
}

}  // namespace

// Qt Test calls each private slot as a test, in the order declared; a slot whose name ends in
// _data runs before its namesake and fills the table of rows.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void dumpKnownFile();
    void dumpShowsBadBytes();
    void dumpEscapes();
    void dumpThatCannotBeWrittenFails();
    void resaveKeepsOtherSections();
    void buildRoundTrip();
    void buildRefuses_data();
    void buildRefuses();
    void usage_data();
    void usage();
    void programPrintsUtf8InTheCLocale();
    void specialFiles_data();
    void specialFiles();
    void causeAfterMessage();
    void pdfRunsItsOwnProgram();

private:
    // One folder serves the whole class and is removed with the object. Files of earlier tests
    // stay in it, so a new test needs file names of its own, and nothing may create missing.MCN or
    // a folder named none, which tests expect to be absent.
    QTemporaryDir dir_;
    // The name is read as Latin-1, so keep it to ASCII.
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

// Both streams are given in full, because check() compares them exactly; an empty string means
// that nothing may be printed there.
void TestCli::check_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("complete") << fixture("mcn_known_record.MCN") << 0 << QString() << QString();
    QTest::newRow("kind 0 reads as a new application")
        << fixture("mcn_kind0_reads_as_new.MCN") << 0 << QString() << QString();
    // A readable file with a gap is a finding, not a failure: the message goes to standard output
    // with code 1. The unreadable files below give code 2 and write to standard error.
    QTest::newRow("no classification code")
        << fixture("mcn_gap_no_codes.MCN") << 1 << u"至少輸入一項商品分類號列!\n"_qs << QString();
    // Every read error names the file: the window's message after the name, or the cause.
    QTest::newRow("version 1.00") << fixture("mcn_version_1_00.MCN") << 2 << QString()
                                  << u"%1: 無法讀取!資料版本不符.\n"_qs.arg(fixture("mcn_version_1_00.MCN"));
    QTest::newRow("count not a number")
        << fixture("mcn_count_not_a_number.MCN") << 2 << QString()
        << u"%1: 'abc' is not a valid integer value\n"_qs.arg(fixture("mcn_count_not_a_number.MCN"));
    // An empty kind is refused as a number that cannot be converted, with the empty value between
    // the quotes; it is not taken as 0, which the row above accepts.
    QTest::newRow("kind empty") << fixture("mcn_kind_empty.MCN") << 2 << QString()
                                << u"%1: '' is not a valid integer value\n"_qs.arg(
                                       fixture("mcn_kind_empty.MCN"));
    QTest::newRow("missing file") << path("missing.MCN") << 2 << QString()
                                  << u"無法讀取 %1：檔案不存在\n"_qs.arg(path("missing.MCN"));
    // The test's own folder serves as the operand, so the row needs no set-up.
    QTest::newRow("a folder") << dir_.path() << 2 << QString()
                              << u"%1 是資料夾，不是一般檔案，不讀取\n"_qs.arg(
                                     QDir::toNativeSeparators(dir_.path()));
}

void TestCli::check() {
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = run({QStringLiteral("check"), file});
    // The texts come before the code because QCOMPARE leaves the function at the first difference,
    // and a wrong message explains more than a wrong number.
    QCOMPARE(r.out, out);
    QCOMPARE(r.err, err);
    QCOMPARE(r.code, code);
}

void TestCli::dumpKnownFile() {
    const Run r = run({QStringLiteral("dump"), fixture("mcn_known_record.MCN")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // Serves for the values only: QJsonObject keeps its keys sorted, so the order in which they
    // were written has to be checked on the raw text.
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The keys in their order.
    const QStringList keys{
        u"Kind"_qs,         u"ApplyNo"_qs,     u"CertNo"_qs,       u"Company"_qs,
        u"Address"_qs,      u"Name"_qs,        u"Regno"_qs,        u"Officer"_qs,
        u"Tel"_qs,          u"Fax"_qs,         u"Email"_qs,        u"Factories"_qs,
        u"CName"_qs,        u"EName"_qs,       u"Type"_qs,         u"List_Reason"_qs,
        u"SeriesModels"_qs, u"TestReports"_qs, u"Certificates"_qs, u"ClassificationCodes"_qs};
    // Zero is a valid start because the text opens with a brace, so even the first key lies beyond
    // it.
    qsizetype at = 0;
    for (const QString& k : keys) {
        // Searches from the start each time, so the first occurrence counts. Name and Address also
        // occur inside Factories, but the record's own come earlier. The opening quote in the
        // pattern keeps Name from matching within CName.
        const qsizetype next = r.out.indexOf(u'"' + k + u"\":"_qs);
        // A missing key gives -1 and fails here too, under its own name.
        QVERIFY2(next > at, qPrintable(k));
        at = next;
    }
    // Together with the loop this rules out extra keys at the top level.
    QCOMPARE(o.size(), keys.size());
    QCOMPARE(o[u"Kind"_qs].toString(), u"3"_qs);
    // In Big5 the characters 許, 功 and 蓋 each end in the byte 0x5C, the ASCII backslash. Code that
    // looks for backslashes in the raw bytes would damage this value.
    QCOMPARE(o[u"Company"_qs].toString(), u"許功蓋電子股份有限公司"_qs);
    QCOMPARE(o[u"CertNo"_qs].toString(), u"TA123456789012"_qs);
    const QJsonObject f1 = o[u"Factories"_qs].toArray()[0].toObject();
    QCOMPARE(f1[u"Address"_qs].toString(), u"新竹市東區光復路二段101號"_qs);
    QCOMPARE(f1[u"ValueO"_qs].toString(), u"ISO9001"_qs);
    QCOMPARE(f1[u"ValueR"_qs].toString(), u"REF-1"_qs);
    // Another 許, now at the very end of a list entry, where its 0x5C byte is the last one of the
    // value.
    QCOMPARE(o[u"SeriesModels"_qs].toArray()[1].toString(), u"PSU-2000B許"_qs);
    QCOMPARE(o[u"TestReports"_qs].toArray()[0].toObject()[u"ReportNo"_qs].toString(),
             u"RPT000000001"_qs);
    QCOMPARE(o[u"Certificates"_qs].toArray()[0].toObject()[u"RegDate"_qs].toString(),
             u"1120315"_qs);
    QCOMPARE(o[u"ClassificationCodes"_qs].toArray().size(), 2);
}

// Bytes without a character do not stop a dump: the code stays 0, the JSON shows a replacement,
// and standard error names the places concerned.
void TestCli::dumpShowsBadBytes() {
    const Run r = run({QStringLiteral("dump"), fixture("mcn_invalid_big5_bytes.MCN")});
    QCOMPARE(r.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // U+FFFD marks what could not be decoded. The expected text goes on after the first mark, so
    // one bad byte must not swallow the rest of the value.
    QCOMPARE(o[u"Name"_qs].toString(), u"\uFFFD0\uF8F8\u0080X\uFFFD"_qs);
    QVERIFY2(r.err.contains(u"Name"_qs), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"SeriesModels[1]"_qs), qPrintable(r.err));
    // A field that decodes cleanly must not be reported.
    QVERIFY(!r.err.contains(u"Company"_qs));
}

// Quotes, backslashes and control characters are escaped; what a reader parses is the value.
void TestCli::dumpEscapes() {
    rpt::ApplicationRecord r;
    // Ends in 許 and a quote, which in Big5 are the bytes B3 5C 22. Escaping before decoding would
    // see a backslash followed by a quote there.
    const QString company = u"a\"b\\c\td\u0001e\u001f許\""_qs;
    r.setValue(rpt::Field::Company, cp950::encodeChecked(company));
    // Set as raw bytes: a backslash, a quote, CR and LF.
    r.AppendEntry(rpt::ListId::SeriesModels)[0] = QByteArray("\\\"\r\n");
    // Counts the calls of the callback that reports values which do not decode without loss; all
    // values here do, so it must stay 0.
    int lossy = 0;
    const QByteArray json = rpt::cli::recordToJson(r, [&](const QString&) { ++lossy; });
    // Checked on the text because a parser would hide how the characters were written. The e after
    // the first escape is itself a hex digit, so the escape must have exactly four digits for the
    // e to survive as a letter.
    QVERIFY2(json.contains("\\u0001e\\u001f"), json.constData());
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(json, &e).object();
    QCOMPARE(e.error, QJsonParseError::NoError);
    QCOMPARE(o[u"Company"_qs].toString(), company);
    QCOMPARE(o[u"SeriesModels"_qs].toArray()[0].toString(), u"\\\"\r\n"_qs);
    QCOMPARE(lossy, 0);
}

// Output that does not reach its device (a full disk, a closed pipe) is an error, not a dump.
void TestCli::dumpThatCannotBeWrittenFails() {
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::ReadOnly);  // takes no bytes
    err.open(QIODevice::WriteOnly);
    // Qt warns when a device opened for reading is written to. ignoreMessage also fails the test
    // if the warning never comes, which proves that a write was attempted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ReadOnly device"_qs));
    const int code =
        rpt::cli::run({QStringLiteral("dump"), fixture("mcn_known_record.MCN")}, Io{&out, &err});
    QCOMPARE(code, 2);
    QVERIFY2(err.data().contains("無法寫出 JSON"), err.data().constData());
}

void TestCli::resaveKeepsOtherSections() {
    const QString out = path("resaved.MCN");
    // The target exists already, with a foreign section, an outdated value and a key that the
    // record does not have.
    writeFile(out, "[LOCAL]\r\nNote=1\r\n[APPLY_DATA]\r\nCompany=old\r\nStale=1\r\n");
    const Run r = run({QStringLiteral("resave"), fixture("mcn_known_record.MCN"), out});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out + r.err, QString());
    const QByteArray bytes = readAll(out);
    // The foreign section keeps its place and content at the front, followed by the version and
    // the record.
    QVERIFY(bytes.startsWith("[LOCAL]\r\nNote=1\r\n[VERSION]\r\nVer=1.0\r\n[APPLY_DATA]\r\n"));
    // The record's section is replaced as a whole; merging key by key would leave Stale behind.
    QVERIFY(!bytes.contains("Stale"));
    const QByteArray known = readAll(fixture("mcn_known_record.MCN"));
    // From its section header to the end of the file, the record must match the source byte for
    // byte.
    QVERIFY(bytes.endsWith(known.mid(known.indexOf("[APPLY_DATA]"))));

    // A file the tool cannot write.
    const Run bad = run({QStringLiteral("resave"), fixture("mcn_known_record.MCN"), dir_.path()});
    QCOMPARE(bad.code, 2);
    QVERIFY(bad.err.startsWith(u"Unable to write to "_qs));
}

// Dump and build must be inverse to each other: the record goes from file to JSON and back, and
// the result equals the fixture to the byte, line ends and order of keys included.
void TestCli::buildRoundTrip() {
    const Run dump = run({QStringLiteral("dump"), fixture("mcn_known_record.MCN")});
    writeFile(path("record.json"), dump.out.toUtf8());
    const QString out = path("built.MCN");
    const Run r = run({QStringLiteral("build"), path("record.json"), out});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(readAll(out), readAll(fixture("mcn_known_record.MCN")));
}

void TestCli::buildRefuses_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");  // a part of the message
    // A complete record from which the other rows are made by replacing one fragment.
    // QByteArray::replace does nothing when the fragment is not found, so a change of spacing or
    // value here must be carried into the rows, or they would test the unchanged record.
    const QByteArray ok = R"({"Kind": "1", "Company": "C", "Address": "A", "Regno": "12345678",
        "Officer": "O", "Tel": "T", "Factories": [{"Name": "N", "Address": "A"}],
        "CName": "P", "Type": "T", "ClassificationCodes": ["1234"]})";
    QTest::newRow("complete") << ok << 0 << QString();
    // A JSON number is accepted for Kind as well as a string.
    QTest::newRow("kind as a number")
        << QByteArray(ok).replace(R"("Kind": "1")", R"("Kind": 5)") << 0 << QString();
    QTest::newRow("a gap") << QByteArray(ok).replace(R"(["1234"])", "[]") << 1
                           << u"至少輸入一項商品分類號列!"_qs;
    // Kind 3 makes CertNo compulsory, while the same record with kind 1 is complete without it.
    QTest::newRow("kind 3 without CertNo")
        << QByteArray(ok).replace(R"("Kind": "1")", R"("Kind": "3")") << 1
        << u"證書號碼輸入錯誤!"_qs;
    // The message names the field, the character and its code point, and picks out the second
    // character, as the first one can be encoded.
    QTest::newRow("character Big5 cannot hold")
        << QByteArray(ok).replace(R"("Company": "C")", R"("Company": "王堃")") << 2
        << u"Company: 「堃」(U+5803)"_qs;
    // The only factory is reported as number 1, so entries are counted from 1. The character takes
    // two UTF-16 units in a QString but must be shown as one code point.
    QTest::newRow("in a list entry") << QByteArray(ok).replace(R"({"Name": "N")", R"({"Name": "😀")")
                                     << 2 << u"Factories[1].Name: 「😀」(U+1F600)"_qs;
    // In the raw string \n stays a JSON escape, and the parser makes a line break of it. Written
    // out, the value would put [X] on a line of its own, where it reads as a section header.
    QTest::newRow("line break") << QByteArray(ok).replace(R"("Tel": "T")", R"("Tel": "1\n[X]")")
                                << 2 << u"Tel"_qs;
    // An unknown key is an error and not skipped, so a typing mistake cannot silently drop a
    // value.
    QTest::newRow("misspelt key") << QByteArray(ok).replace(R"("Tel")", R"("Tell")") << 2
                                  << u"Tell"_qs;
    QTest::newRow("kind not a number") << QByteArray(ok).replace(R"("Kind": "1")", R"("Kind": "x")")
                                       << 2 << u"'x' is not a valid integer value"_qs;
    // Beyond any integer type: refused as not an integer, never converted.
    QTest::newRow("kind number beyond range")
        << QByteArray(ok).replace(R"("Kind": "1")", R"("Kind": 3e37)") << 2
        << u"is not a valid integer value"_qs;
    QTest::newRow("text where a list belongs")
        << QByteArray(ok).replace(R"(["1234"])", R"("1234")") << 2 << u"ClassificationCodes"_qs;
    QTest::newRow("not JSON") << QByteArray("{") << 2 << u"JSON"_qs;
}

void TestCli::buildRefuses() {
    QFETCH(QByteArray, json);
    QFETCH(int, code);
    QFETCH(QString, message);
    writeFile(path("in.json"), json);
    const QString out = path("out.MCN");
    // All rows share this name; a file left by a row that succeeded would break the last check of
    // a row that is refused.
    QFile::remove(out);
    const Run r = run({QStringLiteral("build"), path("in.json"), out});
    QCOMPARE(r.code, code);
    if (code == 0) {
        QCOMPARE(r.out + r.err, QString());
        QVERIFY(QFile::exists(out));
        return;
    }
    // Gaps and errors may come on different streams, so the message is looked for in both.
    const QString shown = r.out + r.err;
    QVERIFY2(shown.contains(message), qPrintable(shown));
    // A refused build must not leave a target behind, not even an empty one.
    QVERIFY(!QFile::exists(out));
}

void TestCli::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << QStringList{u"print"_qs, u"x"_qs};
    QTest::newRow("too few") << QStringList{u"resave"_qs, u"x"_qs};
    QTest::newRow("too many") << QStringList{u"check"_qs, u"x"_qs, u"y"_qs};
}

// A wrong command shows the whole usage; a known command with wrong operands its own line.
void TestCli::usage() {
    QFETCH(QStringList, args);
    const Run r = run(args);
    QCOMPARE(r.code, 64);
    // Of the rows with operands, print is the unknown command and falls through to the whole
    // usage, as does the empty line. For resave x the message must begin with the usage line of
    // resave.
    if (args.size() > 1 && args[0] != u"print"_qs) {
        QVERIFY2(r.err.startsWith(u"用法: rpt1106-cli %1 "_qs.arg(args[0])), qPrintable(r.err));
        return;
    }
    QVERIFY(r.err.contains(u"rpt1106-cli check FILE"_qs));
    QVERIFY(r.err.contains(u"rpt1106-cli build JSON OUT"_qs));
}

// Needs the real program, because the encoding of its output could depend on the locale of its
// process. The C locale has no Chinese characters, yet the bytes must be UTF-8.
void TestCli::programPrintsUtf8InTheCLocale() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LANG"_qs, u"C"_qs);
    // LC_ALL overrides LANG and the single LC_ variables that the tester's environment may hold.
    env.insert(u"LC_ALL"_qs, u"C"_qs);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"),
            {u"check"_qs, fixture("mcn_gap_no_codes.MCN")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardOutput(), u"至少輸入一項商品分類號列!\n"_qs.toUtf8());
    QCOMPARE(p.readAllStandardError(), QByteArray());
}

// A FIFO, a device or a link to one where a file is read or written: exit 2 at once with a
// message; a target that is not a regular file stays what it was.
void TestCli::specialFiles_data() {
    // The column what holds a keyword (fifo, node, zero link) for something the test creates, or
    // else an existing path. isTarget tells whether it is the file to be written or the one to be
    // read.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("isTarget");
    QTest::newRow("check a FIFO") << u"check"_qs << u"fifo"_qs << false;
    QTest::newRow("check /dev/zero") << u"check"_qs << u"/dev/zero"_qs << false;
    QTest::newRow("check a link to /dev/zero") << u"check"_qs << u"zero link"_qs << false;
    QTest::newRow("check a device node") << u"check"_qs << u"node"_qs << false;
    QTest::newRow("build from a FIFO") << u"build"_qs << u"fifo"_qs << false;
    QTest::newRow("build from /dev/zero") << u"build"_qs << u"/dev/zero"_qs << false;
    QTest::newRow("resave over a FIFO") << u"resave"_qs << u"fifo"_qs << true;
    QTest::newRow("resave over a device node") << u"resave"_qs << u"node"_qs << true;
    QTest::newRow("resave over a link to /dev/zero") << u"resave"_qs << u"zero link"_qs << true;
}

void TestCli::specialFiles() {
    QFETCH(QString, command);
    QFETCH(QString, what);
    QFETCH(bool, isTarget);
    // A new folder for each row, so that the name special is free again.
    QTemporaryDir dir;
    QString special = dir.filePath(QStringLiteral("special"));
    const QByteArray native = QFile::encodeName(special);
    // Opening a FIFO blocks until the other end is opened, and nobody does that here: a command
    // that opens it plainly would hang.
    if (what == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0666), 0);
    } else if (what == QLatin1String("node")) {
        if (::geteuid() != 0) QSKIP("needs root to make a device node");
        QCOMPARE(::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    } else if (what == QLatin1String("zero link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), special));
    } else {
        special = what;
    }
    // stat follows links, so for a link this records the device it points to.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(special).constData(), &before), 0);
    QStringList args{command};
    // resave gets the fixture and then the special file; the reading commands get the special file
    // first and an ordinary target.
    if (isTarget)
        args << fixture("mcn_known_record.MCN") << special;
    else
        args << special << dir.filePath(QStringLiteral("out.MCN"));
    // check takes a single operand, so the target added above is dropped again; otherwise the row
    // would end as a usage error.
    if (command == QLatin1String("check")) args.removeLast();
    const Run r = run(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(u"不是一般檔案"_qs), qPrintable(r.err));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(special).constData(), &after), 0);
    // Type, permissions and device number are unchanged, so the command did not put a regular file
    // in its place.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.MCN"))));
}

// A failed save names the file, then on a line of its own why: here a folder that is missing
// and one the user may not write into (run as the user nobody where the test runs as root).
void TestCli::causeAfterMessage() {
    const QString missing = dir_.filePath(QStringLiteral("none/out.MCN"));
    Run r = run({QStringLiteral("resave"), fixture("mcn_known_record.MCN"), missing});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err, u"Unable to write to %1\n資料夾不存在\n"_qs.arg(missing));

    QTemporaryDir dir;
    // A folder that all may read and enter but nobody may write into, which is mode 0555.
    const QString closed = dir.filePath(QStringLiteral("closed"));
    QVERIFY(QDir().mkpath(closed));
    QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther));
    // QTemporaryDir creates its folder for the owner alone. Without this right the user nobody
    // could not even reach the closed folder inside.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString target = closed + QStringLiteral("/out.MCN");
    const QString expected = u"Unable to write to %1\n沒有權限\n"_qs.arg(target);
    // Permissions bind an ordinary user, so the call can be made directly. Root passes over them,
    // hence the child process below, which gives up its rights.
    if (::geteuid() != 0) {
        r = run({QStringLiteral("resave"), fixture("mcn_known_record.MCN"), target});
        QCOMPARE(r.err, expected);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child reports through its exit code: 100 if it could not change user, 1 if the
        // result differs, 0 if it matches. It must end with _exit, or it would carry on with the
        // remaining tests as a second copy.
        int code = 100;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const Run mine =
                run({QStringLiteral("resave"), fixture("mcn_known_record.MCN"), target});
            code = mine.code == 2 && mine.err == expected ? 0 : 1;
        }
        ::_exit(code);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    // The exit code is meaningful only if the child ended by itself and not by a signal.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// pdf runs rpt1106-cli-pdf and passes on its output and exit code.
void TestCli::pdfRunsItsOwnProgram() {
    QTemporaryDir dir;
    QProcess p;
    // The file with a gap gives the same message and code as check does, and shows that both pass
    // through the two programs.
    p.start(QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"),
            {u"pdf"_qs, fixture("mcn_gap_no_codes.MCN"), dir.filePath(u"out.pdf"_qs)});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardOutput(), u"至少輸入一項商品分類號列!\n"_qs.toUtf8());
    QVERIFY(!QFile::exists(dir.filePath(u"out.pdf"_qs)));
}

// Creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_Cli.moc"
