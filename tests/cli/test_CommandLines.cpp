// The programs as a script or an administrator meets them: one table of command lines, each
// with its exit code and the first lines it prints on standard output and standard error.
// Every row runs without XDG_RUNTIME_DIR, so a first line of standard error that is Qt's own
// ("QStandardPaths: XDG_RUNTIME_DIR not set") fails the row.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/common/TestFiles.h"

using testfiles::fixture;
using testfiles::writeFile;

namespace {

// Outcome of one program run, with the first line of each stream.
struct Result {
    // Stays -1 when the program did not start or did not end in time; start() uses -2 for a crash.
    // No row expects either, so both fail the test.
    int code = -1;
    QString out, err;
};

// Gives the text before the first line break, the whole text if there is none, and an empty string
// for no output.
QString firstLine(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).section(u'\n', 0, 0);
}

}  // namespace

// initTestCase prepares the files and the register that the rows refer to; then each row goes
// through start(), which runs a built program and reduces its result to what the table compares.
class TestCommandLines : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // $DIR and $DATA in an argument: the test's folder and the fixtures' folder.
    QString expand(QString text) const {
        // For example $DIR/gap.MCN becomes a path in the temporary folder. Expected messages pass
        // through here too, since they quote these paths.
        text.replace(QStringLiteral("$DIR"), dir_.path());
        text.replace(QStringLiteral("$DATA"), QStringLiteral(RPT_TEST_DATA));
        return text;
    }

    // Runs one program with its arguments expanded, feeds it the input and waits for its end. The
    // entries of env change a copy of the tester's environment.
    Result start(const QString& program, const QStringList& args, const QByteArray& input,
                 const QStringList& env) const {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // An entry -NAME removes a variable and NAME=value sets one. The value runs from the first
        // equals sign to the end, so it may contain further ones.
        for (const QString& v : env) {
            if (v.startsWith(u'-'))
                e.remove(v.mid(1));
            else
                e.insert(v.section(u'=', 0, 0), expand(v.section(u'=', 1)));
        }
        p.setProcessEnvironment(e);
        QStringList expanded;
        for (const QString& a : args) expanded << expand(a);
        p.start(QStringLiteral(RPT_BIN_DIR "/") + program, expanded);
        // Returns the default result with code -1.
        if (!p.waitForStarted(10000)) return {};
        p.write(input);
        // The program sees the end of its input once the bytes are written. Without this, one that
        // reads standard input would wait until the time limit, even when the input is empty.
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) {
            // Waiting after the kill lets the process end before the QProcess object is destroyed.
            p.kill();
            p.waitForFinished();
            return {};
        }
        // After a crash the exit code means nothing, so it is replaced by a value of its own.
        if (p.exitStatus() != QProcess::NormalExit) return {-2, {}, {}};
        return {p.exitCode(), firstLine(p.readAllStandardOutput()),
                firstLine(p.readAllStandardError())};
    }

private slots:
    // Qt Test runs this before the _data slots, and commandLine_data depends on that: it reads
    // known.json and gap.json while it builds the rows.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Proves that a dump works in the rows' environment. Its result holds just the first line,
        // so the dump is run again below to get the whole JSON.
        const Result json =
            start(QStringLiteral("rpt1106-cli"),
                  {QStringLiteral("dump"), fixture("mcn_known_record.MCN")}, {}, {});
        QCOMPARE(json.code, 0);
        QProcess dump;
        dump.start(QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"),
                   {QStringLiteral("dump"), fixture("mcn_known_record.MCN")});
        QVERIFY(dump.waitForFinished(30000));
        writeFile(dir_.filePath(QStringLiteral("known.json")), dump.readAllStandardOutput());
        // The process object can be used again because the first run has finished and its output
        // has been read.
        dump.start(QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"),
                   {QStringLiteral("dump"), fixture("mcn_gap_no_codes.MCN")});
        QVERIFY(dump.waitForFinished(30000));
        writeFile(dir_.filePath(QStringLiteral("gap.json")), dump.readAllStandardOutput());
        // Settings that hold a password, for the row that expects them to be refused.
        writeFile(dir_.filePath(QStringLiteral("password.ini")), "[Database]\nPassword=x\n");
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("folder"))));
        // Creates the empty register that the find, report, import and adduser rows open through
        // --db.
        const Result init =
            start(QStringLiteral("rpt1106-cli"),
                  {QStringLiteral("register"), QStringLiteral("init"), QStringLiteral("--db"),
                   dir_.filePath(QStringLiteral("reg.sqlite"))},
                  {}, {});
        QCOMPARE(init.code, 0);
    }

    void commandLine_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString cli = QStringLiteral("rpt1106-cli");
        const QString reg = QStringLiteral("--db=$DIR/reg.sqlite");
        // The order of the parameters differs from that of the columns: input and env come last so
        // that most rows can leave them out. An empty out or err demands that the stream stays
        // empty at its first line.
        auto row = [&](const char* name, const QString& program, const QStringList& args, int code,
                       const QString& out, const QString& err, const QByteArray& input = {},
                       const QStringList& env = {}) {
            QTest::newRow(name) << program << args << input << env << code << out << err;
        };
        // Help and version.
        row("--help", cli, {u"--help"_qs}, 0, u"用法:"_qs, {});
        row("--version", cli, {u"--version"_qs}, 0, u"rpt1106-cli 1.0"_qs, {});
        row("a command's --version", cli, {u"check"_qs, u"--version"_qs}, 0, u"rpt1106-cli 1.0"_qs,
            {});
        // Help wins over the operands: build with the single operand x would otherwise be a usage
        // error.
        row("help before operands", cli, {u"build"_qs, u"--help"_qs, u"x"_qs}, 0,
            u"用法: rpt1106-cli build JSON OUT"_qs, {});
        // Usage errors: 64, with the reason and the command's usage line.
        row("nothing", cli, {}, 64, {}, u"用法:"_qs);
        row("unknown command", cli, {u"print"_qs}, 64, {}, u"rpt1106-cli: 不明的命令「print」"_qs);
        row("too many operands", cli, {u"check"_qs, u"a"_qs, u"b"_qs}, 64, {},
            u"用法: rpt1106-cli check FILE"_qs);
        row("unknown option", cli, {u"find"_qs, u"--bogus"_qs}, 64, {}, u"不明的選項 --bogus"_qs);
        row("option without its value", cli, {u"find"_qs, u"--db"_qs}, 64, {},
            u"選項 --db 缺少值"_qs);
        row("find --regno abc", cli, {u"find"_qs, reg, u"--regno"_qs, u"abc"_qs}, 64, {},
            u"統一編號必須是最多八位的數字: abc"_qs);
        // Seven digits, but no such day: year 116 of the Minguo calendar is 2027, month 02 has no
        // day 30. The date must be checked against the calendar and not just for its length.
        row("find --from a day that is not", cli, {u"find"_qs, reg, u"--from"_qs, u"1160230"_qs},
            64, {}, u"日期必須是七位數字的民國日期 YYYMMDD: 1160230"_qs);
        row("find --status unknown", cli, {u"find"_qs, reg, u"--status"_qs, u"完成"_qs}, 64, {},
            u"狀態必須是 收件、審查中、核准 或 退件: 完成"_qs);
        // Refused as a whole; the leading 12 must not be taken as the number.
        row("export a number that is not one", cli,
            {u"export"_qs, reg, u"12x"_qs, u"$DIR/out.MCN"_qs}, 64, {},
            u"登記號碼必須是正整數: 12x"_qs);
        row("report --from a day that is not", cli,
            {u"report"_qs, reg, u"--from"_qs, u"1160230"_qs}, 64, {},
            u"日期必須是七位數字的民國日期 YYYMMDD: 1160230"_qs);
        row("report --by unknown", cli, {u"report"_qs, reg, u"--by"_qs, u"year"_qs}, 64, {},
            u"--by 必須是 month、clerk 或 status: year"_qs);
        row("status of a number that is not one", cli, {u"status"_qs, reg, u"x"_qs, u"核准"_qs}, 64,
            {}, u"登記號碼必須是正整數: x"_qs);
        row("register unknown", cli, {u"register"_qs, u"frob"_qs}, 64, {},
            u"不明的 register 命令或引數數目不對: frob"_qs);
        // Read errors name the file and the cause.
        row("check a missing file", cli, {u"check"_qs, u"$DIR/none.MCN"_qs}, 2, {},
            u"無法讀取 $DIR/none.MCN：檔案不存在"_qs);
        row("check a folder", cli, {u"check"_qs, u"$DIR/folder"_qs}, 2, {},
            u"$DIR/folder 是資料夾，不是一般檔案，不讀取"_qs);
        // A file that import cannot read counts as refused: the code is 1 and the tally still
        // appears on standard output, with the cause on standard error. The same folder gives 2
        // with check.
        row("import a folder", cli, {u"import"_qs, reg, u"$DIR/folder"_qs}, 1,
            u"登記 0 件，略過 0 件 (已登記)，拒絕 1 件"_qs,
            u"$DIR/folder 是資料夾，不是一般檔案，不讀取"_qs);
        row("import a missing file", cli, {u"import"_qs, reg, u"$DIR/none.MCN"_qs}, 1,
            u"登記 0 件，略過 0 件 (已登記)，拒絕 1 件"_qs,
            u"無法讀取 $DIR/none.MCN：檔案不存在"_qs);
        // build from standard input, a pipe.
        row("build - from a pipe", cli, {u"build"_qs, u"-"_qs, u"$DIR/piped.MCN"_qs}, 0, {}, {},
            testfiles::readAll(dir_.filePath(QStringLiteral("known.json"))));
        // The gap is reported as it is for a file, on standard output with code 1.
        row("build - of an incomplete record", cli, {u"build"_qs, u"-"_qs, u"$DIR/gap.MCN"_qs}, 1,
            u"至少輸入一項商品分類號列!"_qs, {},
            testfiles::readAll(dir_.filePath(QStringLiteral("gap.json"))));
        row("build - JSON error with line and column", cli,
            {u"build"_qs, u"-"_qs, u"$DIR/x.MCN"_qs}, 2, {},
            u"標準輸入: JSON 格式錯誤: 第 2 行第 1 欄：文字沒有結束 (缺少 \")"_qs,
            "{\"Kind\": \"1\", \"Company\": \"a\n");
        // An MCN file given as JSON: the parser stops at the second character of the first line.
        // The message begins with the file's path, where the row above names standard input.
        row("build a JSON file with an error", cli,
            {u"build"_qs, u"$DATA/mcn_known_record.MCN"_qs, u"$DIR/y.MCN"_qs}, 2, {},
            u"$DATA/mcn_known_record.MCN: JSON 格式錯誤: 第 1 行第 2 欄：不正確的數字"_qs);
        row("check passes quietly", cli, {u"check"_qs, u"$DATA/mcn_known_record.MCN"_qs}, 0, {},
            {});
        // The pdf helper is a Qt Gui program: Qt's warnings of its start stay off standard error.
        row("pdf passes quietly", cli,
            {u"pdf"_qs, u"$DATA/mcn_known_record.MCN"_qs, u"$DIR/out.pdf"_qs}, 0, {}, {});
        // The register's set-up per user.
        row("adduser says it reads a pipe", cli,
            {u"register"_qs, u"adduser"_qs, u"clerk9"_qs, u"承辦"_qs, reg}, 0,
            u"已新增 clerk9 (承辦)"_qs, u"由標準輸入讀取 clerk9 的密碼 (一行)"_qs, "s3cret\n");
        // The line holds nothing but its end, so the password is empty. The prompt is still the
        // first line of standard error; the reason for the refusal would come after it and is not
        // compared.
        row("adduser refuses an empty password", cli,
            {u"register"_qs, u"adduser"_qs, u"clerk8"_qs, u"承辦"_qs, reg}, 2, {},
            u"由標準輸入讀取 clerk8 的密碼 (一行)"_qs, "\n");
        // The variable points the program to the settings written in initTestCase. The first line
        // must complain about the password in them and not about the connection, so the port needs
        // no server behind it.
        row("a password in data.ini is refused", cli,
            {u"find"_qs, u"--db"_qs, u"postgresql://127.0.0.1:1/reg"_qs}, 2, {},
            u"連線設定檔「$DIR/password.ini」不可存放密碼，請改用密碼檔 (PassFile) 或服務檔 (Service)，設定檔未採用"_qs,
            {}, {u"RPT1106_DATA_SETTINGS=$DIR/password.ini"_qs});
        // The windows.
        const QStringList noDisplay{u"-DISPLAY"_qs, u"-WAYLAND_DISPLAY"_qs, u"-QT_QPA_PLATFORM"_qs};
        row("rpt1106 --help", u"rpt1106"_qs, {u"--help"_qs}, 0, u"用法: rpt1106 [參數…]"_qs, {});
        row("rpt1106-register --version", u"rpt1106-register"_qs, {u"--version"_qs}, 0,
            u"rpt1106-register 1.0"_qs, {});
        // Without any of the three variables the program has to end with a message and code 2 of
        // its own; an abort by Qt would show up as -2.
        row("rpt1106 without a display", u"rpt1106"_qs, {}, 2, {},
            u"rpt1106: 無法開啟視窗：沒有顯示器 (DISPLAY 未設定)；請在圖形桌面中執行，或以 xvfb-run rpt1106 執行"_qs,
            {}, noDisplay);
        // Relies on there being no display 77 on the machine. The other two variables are removed
        // so that DISPLAY alone decides.
        row("rpt1106-register with a display that is not there", u"rpt1106-register"_qs, {}, 2, {},
            u"rpt1106-register: 無法開啟視窗：連不上顯示器 (DISPLAY=:77)"_qs, {},
            {u"-QT_QPA_PLATFORM"_qs, u"-WAYLAND_DISPLAY"_qs, u"DISPLAY=:77"_qs});
    }

    void commandLine() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, env);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Result r = start(program, args, input, env);
        // Standard error comes first because it usually tells why the other two differ.
        QCOMPARE(r.err, expand(err));
        QCOMPARE(r.out, expand(out));
        QCOMPARE(r.code, code);
    }

    // Every command of the tool answers --help with its usage line and its exit codes.
    void helpOfEveryCommand_data() {
        QTest::addColumn<QString>("command");
        // The commands are taken from the tool's own help, so a new command is tested as soon as
        // it is listed there.
        QProcess p;
        p.start(QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(30000));
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
            // The two leading spaces give two empty fields, so in "  rpt1106-cli check FILE" field
            // 2 is the program and field 3 is check.
            const QString name = line.section(u' ', 3, 3);
            // The test for an empty name must come before name[0]. A lower-case first letter marks
            // a command; placeholders in capitals and options are passed over.
            if (line.startsWith(QLatin1String("  rpt1106-cli ")) && !name.isEmpty() &&
                name[0].isLower())
                QTest::newRow(qPrintable(name)) << name;
        }
    }
    void helpOfEveryCommand() {
        QFETCH(QString, command);
        QProcess p;
        p.start(QStringLiteral(RPT_BIN_DIR "/rpt1106-cli"), {command, QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(help.startsWith(u"用法: rpt1106-cli %1"_qs.arg(command)), qPrintable(help));
        // The list of exit codes must open with 0 directly under its heading and have a line for
        // 64.
        QVERIFY2(help.contains(u"結束碼:\n  0 "_qs) && help.contains(u"\n  64 "_qs),
                 qPrintable(help));
    }
};

// The test itself needs no display, since the window programs run as separate processes.
QTEST_GUILESS_MAIN(TestCommandLines)
#include "test_CommandLines.moc"
