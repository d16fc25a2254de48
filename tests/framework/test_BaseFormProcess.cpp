// The base window in a program of its own: the log lines of a whole run and WM_SETAP sent by
// another process. The program is copied into a folder of the test's, so that its Action.Log
// lands beside it there.
#include "framework/BFROM.h"
#include "platform/os/SharedMemory.h"
#include "platform/text/Cp950.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <csignal>

namespace {

// Runs the host program as a child process and checks it from outside: its ready line, its exit
// status, its log and its shared-memory block. Host copies the program into a temporary folder,
// starts it there and reads the log back, while send() runs a second, short-lived instance that
// delivers one message to a window class. The order matters: start, wait for the ready line, then
// send or signal, and read the log only once the process has finished.
struct Host {
    QTemporaryDir dir;
    QString program;
    // Declared after dir and so destroyed before it: QProcess ends a child that is still running,
    // and only then is the folder removed.
    QProcess process;

    bool start(const QStringList& arguments, const QByteArray& closeMs = {}, bool free = true) {
        program = dir.filePath(QStringLiteral("rpt1106host"));
        // QFile::copy does not overwrite, so start() works once per Host.
        if (!QFile::copy(QStringLiteral(BASEFORM_HOST), program)) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!closeMs.isEmpty())
            env.insert(QStringLiteral("BASEFORM_HOST_CLOSE_MS"), QString::fromLatin1(closeMs));
        // When free is false the variable is left out, not set to 0.
        if (free) env.insert(QStringLiteral("BASEFORM_HOST_FREE"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }
    QByteArray waitReady() {
        // One read may bring only part of a line, so this waits until a whole one is buffered. A
        // wait of five seconds without output, or the end of the process, gives an empty result.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(5000)) return {};
        return process.readLine().trimmed();
    }
    QStringList log() const {
        QFile f(dir.filePath(QStringLiteral("Action.Log")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        // Splitting bytes before decoding is sound because a line feed is never the second byte of
        // a CP950 character. The carriage return stays on each line, and the expected texts
        // include it.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) lines << cp950::decode(line);
        return lines;
    }
};

// Returns the sender's exit code, 0 when the message was delivered, or -1 if it did not start or
// finish in time.
int send(const QString& className, quint64 wParam) {
    QProcess sender;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable makes the host act as a sender; a tab parts the class name from the number.
    env.insert(QStringLiteral("BASEFORM_HOST_SEND"),
               className + QLatin1Char('\t') + QString::number(wParam));
    sender.setProcessEnvironment(env);
    sender.start(QStringLiteral(BASEFORM_HOST), {});
    if (!sender.waitForFinished(5000)) return -1;
    return sender.exitCode();
}

}  // namespace

class TestBaseFormProcess : public QObject {
    Q_OBJECT
private slots:
    void setApEndsProgramWithTwoEndLines_data();
    void setApEndsProgramWithTwoEndLines();
    void fiveParametersWriteNothing();
    void signalTakesTheBlockAway_data();
    void signalTakesTheBlockAway();
};

// Both ends: the windows freed, and the end of the entry program, which finishes the windows
// (log lines, socket, shared memory) and leaves their memory to the operating system.
void TestBaseFormProcess::setApEndsProgramWithTwoEndLines_data() {
    QTest::addColumn<bool>("free");
    QTest::newRow("windows freed") << true;
    QTest::newRow("windows finished, not freed") << false;
}

void TestBaseFormProcess::setApEndsProgramWithTwoEndLines() {
    QFETCH(bool, free);
    // The process id and the row's flag keep the name apart from other runs and from the other
    // row.
    const QString className = QStringLiteral("RPT1106_%1_%2").arg(::getpid()).arg(free);
    Host host;
    const QStringList args{
        QStringLiteral("TEST"), QStringLiteral("secret"), QStringLiteral("王小明"),
        QStringLiteral("4"),    QStringLiteral("5"),      className,
        QStringLiteral("商品"), QStringLiteral("W"),      QStringLiteral("ninth")};
    QVERIFY(host.start(args, {}, free));
    QCOMPARE(host.waitReady(), QByteArray("ready 1"));
    QCOMPARE(send(className, 5), 0);  // no effect
    // Still running after 300 ms, so the value 5 was received without ending the program; 0 is
    // what ends it.
    QVERIFY(!host.process.waitForFinished(300));
    QCOMPARE(send(className, 0), 0);
    QVERIFY(host.process.waitForFinished(5000));
    QCOMPARE(host.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.process.exitCode(), 0);
    // The socket went with the window.
    QVERIFY(send(className, 0) != 0);

    const QStringList log = host.log();
    // One start line and two end lines, the same whether or not the windows are freed.
    QCOMPARE(log.size(), 3);
    const QString prefix = QStringLiteral(" rpt1106host - ");
    // The program's own path comes first as parameter 0, and the second argument, secret, is
    // logged as three asterisks.
    QVERIFY2(log.at(0).endsWith(prefix + QStringLiteral("動作: 程式執行 (ParamStr: ") +
                                host.program + QStringLiteral(" TEST *** 王小明 4 5 ") + className +
                                QStringLiteral(" 商品 W ninth )\r")),
             qPrintable(log.at(0)));
    QVERIFY(!log.join(QString()).contains(QStringLiteral("secret")));
    QVERIFY(log.at(1).endsWith(prefix + QStringLiteral("動作: 程式結束\r")));
    QVERIFY(log.at(2).endsWith(prefix + QStringLiteral("動作: 程式結束\r")));
}

void TestBaseFormProcess::fiveParametersWriteNothing() {
    Host host;
    // Nothing is sent to this window, so the 200 ms close time is what ends the program.
    QVERIFY(host.start({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                        QStringLiteral("4"), QStringLiteral("5")},
                       "200"));
    QCOMPARE(host.waitReady(), QByteArray("ready 0"));
    QVERIFY(host.process.waitForFinished(5000));
    QCOMPARE(host.process.exitCode(), 0);
    QVERIFY(!QFile::exists(host.dir.filePath(QStringLiteral("Action.Log"))));
}

void TestBaseFormProcess::signalTakesTheBlockAway_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A window ended by a signal leaves no shared-memory block behind.
void TestBaseFormProcess::signalTakesTheBlockAway() {
    QFETCH(int, signal);
    // This process keeps the default name, the one the host uses too, so both arrive at the same
    // block.
    const QString block = TSharedMemory::systemName(TfmBase::sharedMemoryName());
    QVERIFY(!block.isEmpty());
    // Another window of this user (the program itself, run by hand) holds the same block.
    if (QFile::exists(block)) QSKIP("the shared-memory block is held by another running window");
    Host host;
    QVERIFY(host.start({}));
    QVERIFY(!host.waitReady().isEmpty());
    // Checked before the signal; without it, the absence of the block at the end would prove
    // nothing.
    QVERIFY(QFile::exists(block));
    QCOMPARE(::kill(pid_t(host.process.processId()), signal), 0);
    QVERIFY(host.process.waitForFinished(5000));
    // QProcess reports CrashExit for a death by signal, so the host has to clean up and still die
    // from the signal, not exit with a code.
    QCOMPARE(host.process.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFile::exists(block));
}

// The windows live in the child processes, so this one needs no GUI application.
QTEST_GUILESS_MAIN(TestBaseFormProcess)
#include "test_BaseFormProcess.moc"
