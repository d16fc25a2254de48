/*
 * Checks the action log through the bytes it leaves on disk: trimming to the last 3000 lines, the
 * stamp and program name before each text, the start and error texts, and the escaping of control
 * characters. init gives each row a fresh temporary folder and points the log there, so a test
 * writes or calls first and reads the file at actionlog::path() afterwards. AppException logs an
 * error and shows it in a box unless the user was already told; the boxes are scripted and counted
 * through MessageService::takeShown. Other cases put a read-only file, a link or a FIFO in the
 * log's place and expect nothing to be disturbed.
 */
#include "framework/ActionLog.h"
#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "platform/os/ExeInfo.h"
#include "platform/os/VclErrors.h"
#include "platform/text/Cp950.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray numberedLines(int from, int count, const char* end = "\r\n") {
    QByteArray data;
    for (int i = from; i < from + count; ++i) data += "line " + QByteArray::number(i) + end;
    return data;
}

// A missing or unreadable file gives empty bytes, so it looks the same as an empty log; tests that
// care about the difference ask QFile::exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY leaves only this helper. It marks the test as failed, but the caller goes on
// with its next line.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The error lines in errorLine_data spell out this class name with its anonymous namespace, so
// renaming or moving the class changes the expected text.
class ETestError : public EVclError {
public:
    using EVclError::EVclError;
};

}  // namespace

class TestActionLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void trim_data();
    void trim();
    void lineFormat();
    void startText_data();
    void startText();
    void errorLine_data();
    void errorLine();
    void unwritableLogDisturbsNothing_data();
    void unwritableLogDisturbsNothing();
    void controlCharactersEscaped_data();
    void controlCharactersEscaped();
    void neverThroughALink_data();
    void neverThroughALink();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Qt Test runs this before each data row, not just before each test function, so no row sees the
// log of another. The last takeShown drops boxes left over from before, which would otherwise
// spoil the counts.
void TestActionLog::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    actionlog::setFolder(dir_->path());
    MessageService::setScripted(true);
    MessageService::setApplicationTitle(QStringLiteral("RPT1106"));
    MessageService::takeShown();
}

// The log is pointed away from the temporary folder before reset deletes it.
void TestActionLog::cleanup() {
    actionlog::setFolder(QString());
    dir_.reset();
}

void TestActionLog::trim_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("3000 untouched") << numberedLines(1, 3000) << numberedLines(1, 3000);
    // One line over the limit costs exactly one line: 1 to 3001 becomes 2 to 3001, which is 3000
    // lines.
    QTest::newRow("3001 loses first") << numberedLines(1, 3001) << numberedLines(2, 3000);
    QTest::newRow("10000 keeps last 3000") << numberedLines(1, 10000) << numberedLines(7001, 3000);
    // Untouched means byte for byte, whatever the line ends.
    QTest::newRow("3000 LF only untouched")
        << numberedLines(1, 3000, "\n") << numberedLines(1, 3000, "\n");
    QTest::newRow("3001 mixed ends, last unended")
        << numberedLines(1, 1000, "\n") + numberedLines(1001, 1000, "\r") +
               numberedLines(2001, 1000) + "line 3001"
        << numberedLines(2, 999) + numberedLines(1001, 2001);
    // Big5 second bytes that look like '\\' or '|' stay as they are.
    QTest::newRow("big5 kept") << QByteArray("\xB3\x5C\xA5\x7C\r\n") + numberedLines(1, 3000)
                               << numberedLines(1, 3000);
    QTest::newRow("big5 kept at end")
        << numberedLines(1, 3000) + QByteArray("\xB3\x5C\xA5\x7C\r\n")
        << numberedLines(2, 2999) + QByteArray("\xB3\x5C\xA5\x7C\r\n");
}

void TestActionLog::trim() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    writeAll(actionlog::path(), before);
    TrimActionLog();
    QCOMPARE(readAll(actionlog::path()), after);
}

void TestActionLog::lineFormat() {
    TrimActionLog();  // no log: nothing happens, nothing is created
    QVERIFY(!QFile::exists(actionlog::path()));
    WriteActionLog(QStringLiteral("動作: 程式結束"));
    WriteActionLog(QStringLiteral("堃 is not Big5"));
    const QByteArray data = readAll(actionlog::path());
    const QList<QByteArray> lines = data.split('\n');
    // Two written lines split into three parts, the third being the empty rest after the final LF.
    QCOMPARE(lines.size(), 3);
    QVERIFY(data.endsWith("\r\n"));
    const QString first = cp950::decode(lines.at(0));
    const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    QVERIFY2(stamp.match(first).hasMatch(), qPrintable(first));
    // The stamp takes 20 characters: 10 for the date, a blank, 8 for the time and another blank.
    // The CR is still there because the split was on LF alone.
    QCOMPARE(first.mid(20), exeinfo::programFileName() + QStringLiteral(" - 動作: 程式結束\r"));
    QVERIFY(cp950::isValid(lines.at(0)));
    // A character the code page lacks is named, never written as '?'.
    QVERIFY(lines.at(1).contains("<U+5803> is not Big5\r"));
    QVERIFY(!lines.at(1).contains('?'));
}

// The list starts with the program's own path, so index 2 is the second parameter. Whatever stands
// there is logged as ***, and the other entries appear as given, each followed by a blank, which
// is why one precedes the closing bracket.
void TestActionLog::startText_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("text");
    QTest::newRow("program only") << QStringList{QStringLiteral("/opt/rpt/rpt1106")}
                                  << QStringLiteral("動作: 程式執行 (ParamStr: /opt/rpt/rpt1106 )");
    QTest::newRow("six") << QStringList{QStringLiteral("/p"),     QStringLiteral("TEST"),
                                        QStringLiteral("secret"), QStringLiteral("王小明"),
                                        QStringLiteral("4"),      QStringLiteral("5"),
                                        QStringLiteral("RPT1106")}
                         << QStringLiteral(
                                "動作: 程式執行 (ParamStr: /p TEST *** 王小明 4 5 RPT1106 )");
    // Eleven strings with the program path. The list is not cut after the eighth parameter, and
    // still only index 2 is masked.
    QTest::newRow("ten, past the eighth")
        << QStringList{QStringLiteral("/p"), QStringLiteral("1"), QStringLiteral("pw"),
                       QStringLiteral("3"),  QStringLiteral("4"), QStringLiteral("5"),
                       QStringLiteral("6"),  QStringLiteral("7"), QStringLiteral("8R"),
                       QStringLiteral("9"),  QStringLiteral("10")}
        << QStringLiteral("動作: 程式執行 (ParamStr: /p 1 *** 3 4 5 6 7 8R 9 10 )");
}

void TestActionLog::startText() {
    QFETCH(QStringList, parameters);
    QFETCH(QString, text);
    QCOMPARE(actionlog::startText(parameters), text);
}

// alreadyShown is looked at first in errorLine; component matters only when it is false.
void TestActionLog::errorLine_data() {
    QTest::addColumn<bool>("component");
    QTest::addColumn<bool>("alreadyShown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // The line break inside the message is logged as the visible characters \r\n, which keeps the
    // entry on one line. Quotes inside the message are not escaped.
    QTest::newRow("component sender, quotes and line breaks")
        << true << false << QStringLiteral("檔案 \"A.MCN\"\r\n無法讀取")
        << QStringLiteral(
               "錯誤: 程式執行錯誤 (SenderClassName: \"QObject\", SenderName: "
               "\"btnSave\", ExceptionClassName: \"(anonymous namespace)::ETestError\", "
               "Message: \"檔案 \"A.MCN\"\\r\\n無法讀取\")");
    // The sender is given as a class name only, so the SenderName part is left out altogether.
    QTest::newRow("plain sender")
        << false << false << QStringLiteral("日期輸入錯誤！")
        << QStringLiteral(
               "錯誤: 程式執行錯誤 (SenderClassName: \"TStyleSet\", "
               "ExceptionClassName: \"(anonymous namespace)::ETestError\", "
               "Message: \"日期輸入錯誤！\")");
    // A failure the user was told in a box of its own is logged all the same, without a box.
    QTest::newRow("already shown")
        << true << true << QStringLiteral("資料異動失敗!!! (申請資料)")
        << QStringLiteral(
               "錯誤: 程式執行錯誤 (SenderClassName: \"QObject\", SenderName: "
               "\"btnSave\", ExceptionClassName: \"EShownError\", "
               "Message: \"資料異動失敗!!! (申請資料)\")");
}

void TestActionLog::errorLine() {
    QFETCH(bool, component);
    QFETCH(bool, alreadyShown);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QObject sender;
    sender.setObjectName(QStringLiteral("btnSave"));
    if (alreadyShown) {
        // This row goes the long way round: the throw inside guarded has to reach the installed
        // handler, which hands it to AppException. The handler is taken out again afterwards
        // because it would otherwise stay in force for later tests.
        SetOnException([](const QObject* s, const std::exception& e) { AppException(s, e); });
        guarded(&sender, [&] { throw EShownError(message); });
        SetOnException({});
    } else if (component) {
        AppException(&sender, ETestError(message));
    } else {
        AppException(QStringLiteral("TStyleSet"), ETestError(message));
    }
    const QString logged = cp950::decode(readAll(actionlog::path()));
    // Only the end is compared, since the stamp and the program name in front of it vary.
    QVERIFY2(logged.endsWith(QStringLiteral(" - ") + text + QStringLiteral("\r\n")),
             qPrintable(logged));
    const QList<ShownMessage> shown = MessageService::takeShown();
    QCOMPARE(shown.size(), alreadyShown ? 0 : 1);
    // No box was shown in this case, so there is no entry for shown.at(0) to read.
    if (alreadyShown) return;
    QCOMPARE(shown.at(0).type, mtError);
    QCOMPARE(shown.at(0).title, QStringLiteral("RPT1106"));
    QCOMPARE(shown.at(0).text, message);
}

void TestActionLog::unwritableLogDisturbsNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only log") << QStringLiteral("file");
    QTest::newRow("read-only folder") << QStringLiteral("folder");
}

void TestActionLog::unwritableLogDisturbsNothing() {
    QFETCH(QString, kind);
    // One line over the limit, so the trim has work to do and a write that got through would
    // change the file.
    const QByteArray before = numberedLines(1, 3001);
    if (kind == QLatin1String("file")) {
        writeAll(actionlog::path(), before);
        QFile::setPermissions(actionlog::path(), QFile::ReadOwner | QFile::ReadGroup);
    } else if (::geteuid() == 0) {
        // Permission bits do not hold root back, so the folder row needs a place that refuses new
        // files to everyone.
        actionlog::setFolder(QStringLiteral("/proc/self"));  // not even root writes here
    } else {
        // The folder can still be listed and entered, but no file can be created in it.
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    TrimActionLog();
    WriteActionLog(QStringLiteral("動作: 程式結束"));
    AppException(QStringLiteral("TfmBase"), ETestError(QStringLiteral("錯誤")));
    QCOMPARE(MessageService::takeShown().size(), 1);  // the error is still shown
    if (kind == QLatin1String("file")) {
        QCOMPARE(readAll(actionlog::path()), before);
        QFile::setPermissions(actionlog::path(), QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QVERIFY(!QFile::exists(actionlog::path()));
        // Write permission has to come back before cleanup, or the temporary folder could not be
        // emptied and removed.
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Parameters and messages come from outside: no text starts a line of its own or reaches a
// terminal that shows the log as an escape sequence.
void TestActionLog::controlCharactersEscaped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    // The text after the line break imitates a complete entry with stamp and program name. With CR
    // and LF spelled out it stays part of the one real line.
    QTest::newRow("CR LF forging a line")
        << u"參數: a.MCN\r\n2026/01/01 00:00:00 RPT1106 - 動作: 偽造"_qs
        << u"參數: a.MCN\\r\\n2026/01/01 00:00:00 RPT1106 - 動作: 偽造"_qs;
    // Control characters other than CR and LF become \x and two lower-case hex digits; the
    // printable rest of the sequence stays as it is.
    QTest::newRow("ESC and BEL") << u"\x1b]0;title\x07\x1b[31mred"_qs
                                 << u"\\x1b]0;title\\x07\\x1b[31mred"_qs;
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and would swallow the 31 as well.
    QTest::newRow("C1 controls") << u"\x9b" "31mred\x85\x80"_qs << u"\\x9b31mred\\x85\\x80"_qs;
    // The length of 6 is passed because the text holds a NUL, where fromUtf16 would otherwise
    // stop. Tab has no short form of its own and comes out as \x09.
    QTest::newRow("tab, NUL and DEL")
        << QString::fromUtf16(u"a\tb\0c\x7f", 6) << u"a\\x09b\\x00c\\x7f"_qs;
    // Backslashes are not doubled, so a Windows path stays readable in the log.
    QTest::newRow("quotes and backslashes stay")
        << u"\"C:\\a b\\x.MCN\" 'q'"_qs << u"\"C:\\a b\\x.MCN\" 'q'"_qs;
}

void TestActionLog::controlCharactersEscaped() {
    QFETCH(QString, text);
    QFETCH(QString, logged);
    WriteActionLog(text);
    const QByteArray data = readAll(actionlog::path());
    // The one CR and one LF allowed are those that end the entry. Counting raw bytes works because
    // the second byte of a Big5 character is never a control code.
    QCOMPARE(data.count('\n'), 1);
    QCOMPARE(data.count('\r'), 1);
    QVERIFY(!data.contains('\x1b') && !data.contains('\x07'));
    QCOMPARE(cp950::decode(data).mid(20),
             exeinfo::programFileName() + u" - "_qs + logged + u"\r\n"_qs);
}

void TestActionLog::neverThroughALink_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("link to another file") << u"link"_qs;
    QTest::newRow("FIFO") << u"fifo"_qs;
}

// Another user's file linked in the log's place is neither appended to nor trimmed, and a FIFO
// there neither hangs the write nor the trim.
void TestActionLog::neverThroughALink() {
    QFETCH(QString, what);
    const QString victim = dir_->filePath(QStringLiteral("victim"));
    // Again one line too many, so a trim that followed the link would show in the victim's bytes.
    const QByteArray before = numberedLines(1, 3001);
    writeAll(victim, before);
    if (what == QLatin1String("link"))
        QVERIFY(QFile::link(victim, actionlog::path()));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(actionlog::path()).constData(), 0666), 0);
    // Opening a FIFO for writing normally waits until somebody reads from it, and nobody does
    // here. The clock covers the write and the trim together.
    QElapsedTimer timer;
    timer.start();
    WriteActionLog(QStringLiteral("動作: 程式結束"));
    TrimActionLog();
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(readAll(victim), before);
    // What was put in the log's place must still be there. The link is asked about first because
    // isFile follows it and would report the victim as a regular file; a FIFO is not one.
    QVERIFY(QFileInfo(actionlog::path()).isSymLink() || !QFileInfo(actionlog::path()).isFile());
}

QTEST_MAIN(TestActionLog)
#include "test_ActionLog.moc"
