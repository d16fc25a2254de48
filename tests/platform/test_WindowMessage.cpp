#include "platform/os/WindowMessage.h"
#include "platform/os/WindowMessageSend.h"

#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <thread>

namespace {

// Within one run the same argument gives the same name, so server and sender can each call this.
// The process id keeps parallel runs apart.
QString uniqueClass(const char* what) {
    return QStringLiteral("TfmTest%1_%2").arg(QLatin1String(what)).arg(::getpid());
}

// Connects without Qt, as a foreign program would, and writes raw bytes.
int rawConnect(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // addr starts zeroed and the copy stops one byte short of the array, so the path always ends
    // in a zero byte.
    std::memcpy(addr.sun_path, p.constData(), qMin<size_t>(p.size(), sizeof addr.sun_path - 1));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // The descriptor is already closed here; callers check for a negative result before
        // writing.
        return -1;
    }
    return fd;
}

}  // namespace

class TestWindowMessage : public QObject {
    Q_OBJECT
private slots:
    void delivered_data();
    void delivered();
    void longClassName_data();
    void longClassName();
    void malformedIgnored_data();
    void malformedIgnored();
    void lineInPieces_data();
    void lineInPieces();
    void sendTakenWhenListenerHangsUp();
    void silentPeerDropped();
    void peerOfAnotherUserRefused();
    void realForeignUserRefused();
    void squattedNameNeitherStopsNorReceives_data();
    void squattedNameNeitherStopsNorReceives();
    void sendToListenerOfAnotherUserRefused();
    void nameGoesWithListener();
    void staleNameTakenOverLiveNameKept();
    void deepFolders_data();
    void deepFolders();
};

void TestWindowMessage::delivered_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<quint64>("wParam");
    QTest::addColumn<qint64>("lParam");
    const QString setap = QStringLiteral("WM_SETAP");
    QTest::newRow("terminate") << setap << quint64(0) << qint64(0);
    QTest::newRow("repaint") << setap << quint64(4) << qint64(0);
    // ~0ull is the largest 64-bit value, which would not survive a signed conversion; the negative
    // lParam shows that the other number keeps its sign.
    QTest::newRow("largest wParam") << setap << quint64(~0ull) << qint64(-5);
    // The longest line a sender can write still fits the listener's bound.
    QTest::newRow("longest line") << QString(64, QLatin1Char('M')) << quint64(~0ull)
                                  << std::numeric_limits<qint64>::min();
}

void TestWindowMessage::delivered() {
    QFETCH(QString, message);
    QFETCH(quint64, wParam);
    QFETCH(qint64, lParam);
    TWindowMessageServer server;
    QVERIFY(server.listen(uniqueClass("deliver")));
    // The spy comes before the send so that no signal can be missed.
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    QString error;
    QVERIFY2(winmsg::postMessage(uniqueClass("deliver"), message, wParam, lParam, &error),
             qPrintable(error));
    // postMessage returns before the server has handled the line; the macro turns the event loop
    // until the signal arrives or time runs out.
    QTRY_COMPARE(got.size(), 1);
    QCOMPARE(got.at(0).at(0).toString(), message);
    QCOMPARE(got.at(0).at(1).value<quint64>(), wParam);
    QCOMPARE(got.at(0).at(2).value<qint64>(), lParam);
}

void TestWindowMessage::longClassName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kept");
    QTest::newRow("63") << QString(63, QLatin1Char('A')) << 63;
    QTest::newRow("64 cut") << QString(64, QLatin1Char('B')) << 63;
    // The limit counts UTF-16 units and not bytes: 63 of these characters are kept although they
    // take 189 bytes in UTF-8.
    QTest::newRow("chinese 100 cut") << QString(100, QChar(0x6E2C)) << 63;
    // A character outside the BMP straddling the limit is not split.
    QTest::newRow("surrogate at 63")
        << QString(62, QLatin1Char('C')) + QString::fromUtf16(u"𠀀") << 62;
}

void TestWindowMessage::longClassName() {
    QFETCH(QString, name);
    QFETCH(int, kept);
    // In the surrogate row 62 letters and a pair make 64 units. Cutting at 63 would keep half of
    // the pair, so the whole pair goes and 62 remain.
    QCOMPARE(winmsg::windowClassName(name).size(), kept);
    QCOMPARE(winmsg::windowClassName(name), name.left(kept));
    // With the process id appended every row is over the limit, so listen() has to cut the name
    // and className() must report the cut form.
    const QString unique = name + QString::number(::getpid());
    TWindowMessageServer server;
    QVERIFY(server.listen(unique));
    QCOMPARE(server.className(), winmsg::windowClassName(unique));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    // The sender may use the full name or the cut one.
    QVERIFY(winmsg::postMessage(unique, QStringLiteral("WM_SETAP"), 1));
    // Both spellings must lead to the same socket, hence two messages at one listener.
    QVERIFY(winmsg::postMessage(winmsg::windowClassName(unique), QStringLiteral("WM_SETAP"), 2));
    QTRY_COMPARE(got.size(), 2);
}

void TestWindowMessage::malformedIgnored_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no number") << QByteArray("WM_SETAP\n");
    QTest::newRow("not a number") << QByteArray("WM_SETAP x1\n");
    QTest::newRow("negative wParam") << QByteArray("WM_SETAP -1\n");
    // Twenty nines exceed 18446744073709551615, the largest quint64, so the number must be
    // rejected and not wrapped round.
    QTest::newRow("wParam overflow") << QByteArray("WM_SETAP 99999999999999999999\n");
    QTest::newRow("bad name") << QByteArray("WM SETAP 1\n");
    QTest::newRow("trailing junk") << QByteArray("WM_SETAP 1 2 3\n");
    QTest::newRow("no line end, too long") << QByteArray(500, 'A');
    QTest::newRow("line too long") << QByteArray("WM_SETAP " + QByteArray(200, '1') + '\n');
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    QTest::newRow("binary") << QByteArray("\x00\xff\x01\n", 4);
    QTest::newRow("nothing, then hang up") << QByteArray();
}

void TestWindowMessage::malformedIgnored() {
    QFETCH(QByteArray, bytes);
    TWindowMessageServer server;
    QVERIFY(server.listen(uniqueClass("malformed")));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    const int fd = rawConnect(winmsg::socketPath(uniqueClass("malformed")));
    QVERIFY(fd >= 0);
    if (!bytes.isEmpty()) QCOMPARE(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
    // There is no signal to wait for when nothing should happen, so the event loop simply runs for
    // a while, long enough for the server to read and drop the bytes.
    QTest::qWait(100);
    QCOMPARE(got.size(), 0);
    // The listener goes on working.
    QVERIFY(winmsg::postMessage(uniqueClass("malformed"), QStringLiteral("WM_SETAP"), 2));
    QTRY_COMPARE(got.size(), 1);
}

// A line may come in several writes; it is taken once whole, and dropped once it outgrows any
// message, however it was cut.
void TestWindowMessage::lineInPieces_data() {
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<bool>("taken");
    // A name of 64 characters and two numbers of 20, with two blanks and the line end, make 107
    // bytes, the longest line in delivered_data(). The pieces of 60 + 60 bytes below pass that
    // together, though neither does alone.
    QTest::newRow("two writes") << QByteArrayList{"WM_SET", "AP 5 -6\n"} << true;
    QTest::newRow("line end alone") << QByteArrayList{"WM_SETAP 5 -6", "\n"} << true;
    QTest::newRow("too long in pieces")
        << QByteArrayList{QByteArray(60, 'A'), QByteArray(60, 'A'), "\n"} << false;
}

void TestWindowMessage::lineInPieces() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(bool, taken);
    TWindowMessageServer server;
    QVERIFY(server.listen(uniqueClass("pieces")));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    // A dropped line gives no message, so the refusal signal is what shows that the server has
    // dealt with it.
    QSignalSpy refused(&server, &TWindowMessageServer::connectionRefused);
    const int fd = rawConnect(winmsg::socketPath(uniqueClass("pieces")));
    QVERIFY(fd >= 0);
    for (const QByteArray& piece : pieces) {
        (void)::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
        QTest::qWait(30);  // the listener reads each piece on its own
    }
    ::close(fd);
    if (taken) {
        QTRY_COMPARE(got.size(), 1);
        // "WM_SET" and "AP 5 -6\n" must join into one line with wParam 5 and lParam -6.
        QCOMPARE(got.at(0).at(1).value<quint64>(), quint64(5));
        QCOMPARE(got.at(0).at(2).value<qint64>(), qint64(-6));
    } else {
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("malformed"));
    }
    // A little more time, so that a second message from the same line would be counted too.
    QTest::qWait(30);
    QCOMPARE(got.size(), int(taken));
}

// A window's listener takes a sent message and hangs up without an answer: that is taken too.
void TestWindowMessage::sendTakenWhenListenerHangsUp() {
    TWindowMessageServer server;
    QVERIFY(server.listen(uniqueClass("send")));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    // The listener runs in this thread: the sender's wait runs while it is not served, so the
    // message is sent from another thread.
    QString error, answer = QStringLiteral("unset");
    bool sent = false;
    // The lambda writes to sent, error and answer by reference, so they may be read only after
    // join().
    std::thread sender([&] {
        sent = winmsg::sendMessage(uniqueClass("send"), QStringLiteral("WM_SETMENU"), 2, 1, &error,
                                   3000, &answer);
    });
    // Serves the listener while the other thread waits for it; joining first would leave the
    // sender waiting for a server that nobody runs.
    QTRY_COMPARE(got.size(), 1);
    sender.join();
    QVERIFY2(sent, qPrintable(error));
    // The preset "unset" must have been replaced: a hang-up without an answer counts as an empty
    // answer, not as a failure.
    QCOMPARE(answer, QString());
}

// A peer that starts a line and then says nothing is hung up on, so that it holds no descriptor
// of the window for long.
void TestWindowMessage::silentPeerDropped() {
    TWindowMessageServer server;
    QVERIFY(server.listen(uniqueClass("silent")));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    QSignalSpy refused(&server, &TWindowMessageServer::connectionRefused);
    const int fd = rawConnect(winmsg::socketPath(uniqueClass("silent")));
    QVERIFY(fd >= 0);
    // Ten bytes without a line end, so the server has an unfinished line and keeps waiting for the
    // rest until it gives up.
    QCOMPARE(::write(fd, "WM_SETAP 1", 10), ssize_t(10));
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 5000);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("idle"));
    char c;
    // A read of 0 is end of file: the server has really closed its side and not only reported the
    // refusal.
    QCOMPARE(::read(fd, &c, 1), ssize_t(0));
    ::close(fd);
    QCOMPARE(got.size(), 0);
}

void TestWindowMessage::peerOfAnotherUserRefused() {
    // The listener is told it runs as another user, so our own connection is a foreign one.
    TWindowMessageServer server;
    // The offset makes the id differ from the current user's, whatever that is, so this case runs
    // without root.
    server.setAllowedUser(qint64(::geteuid()) + 4242);
    QVERIFY(server.listen(uniqueClass("peer")));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    QSignalSpy refused(&server, &TWindowMessageServer::connectionRefused);
    // The sender's result is left unchecked, as the refusal is judged on the listener's side.
    winmsg::postMessage(uniqueClass("peer"), QStringLiteral("WM_SETAP"), 0);
    QTRY_COMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("peer user"));
    QTest::qWait(50);
    QCOMPARE(got.size(), 0);
}

void TestWindowMessage::realForeignUserRefused() {
    if (::geteuid() != 0) QSKIP("needs root to run as a second user");
    TWindowMessageServer server;
    QVERIFY(server.listen(uniqueClass("foreign")));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    // The path is worked out before the fork, since it takes Qt calls that the child is meant to
    // avoid.
    const QByteArray path = QFile::encodeName(winmsg::socketPath(uniqueClass("foreign")));
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only system calls here: this is a copy of a Qt program.
        int code = 10;
        // The group goes first: once setuid has given up root, the process may no longer change
        // its group.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                code = 0;  // not even allowed to connect
            } else {
                const char line[] = "WM_SETAP 0 0\n";
                (void)::write(fd, line, sizeof line - 1);
                char c;
                // Exit codes 0 (could not connect) and 1 (hung up on) are both good outcomes. 10
                // means that the user could not be changed, and 11 that the server answered.
                code = ::read(fd, &c, 1) <= 0 ? 1 : 11;  // hung up on
            }
        }
        ::_exit(code);
    }
    int status = 0;
    bool ended = false;
    // Polls with WNOHANG because the child's read ends only when the server in this thread is
    // served; a blocking waitpid would stop both. Once the child is reaped, "ended" keeps waitpid
    // from being called again, which would fail.
    QTRY_VERIFY(ended || (ended = ::waitpid(pid, &status, WNOHANG) == pid));
    QVERIFY(WIFEXITED(status));
    QVERIFY2(WEXITSTATUS(status) <= 1, qPrintable(QString::number(WEXITSTATUS(status))));
    QTest::qWait(50);
    QCOMPARE(got.size(), 0);
}

// Another user takes the folder name the socket would have under /tmp, or is named as the
// runtime folder, and listens there under the window's socket name first: the window still
// listens, in a folder of the user's own, and the user's own message reaches it alone.
void TestWindowMessage::squattedNameNeitherStopsNorReceives_data() {
    QTest::addColumn<bool>("asRuntime");
    QTest::newRow("XDG_RUNTIME_DIR unset, temp name taken") << false;
    QTest::newRow("XDG_RUNTIME_DIR of another user") << true;
}

void TestWindowMessage::squattedNameNeitherStopsNorReceives() {
    QFETCH(bool, asRuntime);
    if (::geteuid() != 0) QSKIP("needs root to run as a second user (nobody)");
    const QString cls = uniqueClass("squat") + QString::number(int(asRuntime));
    // The socket's file name, taken before the folders move.
    const QByteArray socketName = QFile::encodeName(QFileInfo(winmsg::socketPath(cls)).fileName());
    // The squatter's folder as the temporary folder: under /tmp, so that its socket fits
    // whatever TMPDIR the tests run with.
    QTemporaryDir tmp(QStringLiteral("/tmp/rpt-squat-XXXXXX"));
    QCOMPARE(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
    const QByteArray savedTmp = qgetenv("TMPDIR"), savedRun = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray squatted =
        QFile::encodeName(tmp.path()) + "/rpt1106-" + QByteArray::number(::geteuid());
    int ready[2], done[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(done), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only system calls here: this is a copy of a Qt program.
        // The child keeps only its own ends of the pipes, so that a parent that stops early
        // ends its wait; and it never outlives a stuck run.
        ::close(ready[0]);
        ::close(done[1]);
        ::alarm(30);
        int code = 10;
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
            ::mkdir(squatted.constData(), 0777) == 0 && ::chmod(squatted.constData(), 0777) == 0) {
            const QByteArray path = squatted + '/' + socketName;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            if (size_t(path.size()) >= sizeof addr.sun_path) ::_exit(12);
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                ::listen(fd, 8) == 0) {
                char c = 'r';
                (void)::write(ready[1], &c, 1);
                (void)::read(done[0], &c, 1);
                // Anyone who came to this listener was led astray.
                code = ::accept(fd, nullptr, nullptr) >= 0 ? 11 : 0;
            }
        }
        ::_exit(code);
    }
    // Only the child writes to `ready`: a child that failed before listening ends the read.
    ::close(ready[1]);
    char c = 0;
    if (::read(ready[0], &c, 1) != 1) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        for (int fd : {ready[0], done[0], done[1]}) ::close(fd);
        QFAIL(qPrintable(QStringLiteral("the squatter did not listen (exit %1)")
                             .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1)));
    }
    // The last folder tried is the cache's: short here, so that it fits wherever the tests'
    // home folder lies.
    QTemporaryDir cache(QStringLiteral("/tmp/rpt-cache-XXXXXX"));
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    if (asRuntime)
        qputenv("XDG_RUNTIME_DIR", squatted);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    {
        TWindowMessageServer server;
        QString error;
        QVERIFY2(server.listen(cls, &error), qPrintable(error));
        const QString path = winmsg::socketPath(cls);
        QVERIFY2(!path.startsWith(QFile::decodeName(squatted)), qPrintable(path));
        QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
        QVERIFY2(winmsg::postMessage(cls, QStringLiteral("WM_SETAP"), 0, 7, &error),
                 qPrintable(error));
        QTRY_COMPARE(got.size(), 1);
    }
    (void)::write(done[1], &c, 1);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    for (int fd : {ready[0], done[0], done[1]}) ::close(fd);
    qputenv("TMPDIR", savedTmp);
    if (savedCache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);
    if (savedRun.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRun);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestWindowMessage::sendToListenerOfAnotherUserRefused() {
    if (::geteuid() != 0) QSKIP("needs root to run as a second user");
    const QString name = uniqueClass("sendforeign");
    const QByteArray path = QFile::encodeName(winmsg::socketPath(name));
    ::unlink(path.constData());
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only system calls here. The socket is bound as root, then listens as another user:
        // its peer credentials are those of listen(). Exit 0: nothing was written to it.
        ::alarm(10);
        int code = 10;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        // Binding needs root's access to the private folder. The group and user change before
        // listen(), because the sender sees the credentials of that moment.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::listen(fd, 4) == 0) {
            (void)::write(ready[1], "r", 1);
            const int peer = ::accept(fd, nullptr, nullptr);
            char c;
            // Reading end of file without a byte means that the sender hung up before writing; any
            // byte received gives 11.
            code = peer >= 0 && ::read(peer, &c, 1) <= 0 ? 0 : 11;
        }
        ::_exit(code);
    }
    ::close(ready[1]);
    char c = 0;
    // The wait for the child is limited to 5 seconds, so a child that cannot set up its socket
    // fails the test instead of hanging it.
    pollfd p{ready[0], POLLIN, 0};
    QVERIFY(::poll(&p, 1, 5000) == 1 && ::read(ready[0], &c, 1) == 1);
    ::close(ready[0]);
    QString error;
    // findWindow still reports the listener although it belongs to another user; only sending is
    // refused, with a message that says why.
    QVERIFY(winmsg::findWindow(name));
    QVERIFY(!winmsg::sendMessage(name, QStringLiteral("WM_SETMENU"), 2, 1, &error, 2000));
    QVERIFY2(error.contains(QStringLiteral("不屬於目前的使用者")), qPrintable(error));
    int status = 0;
    bool ended = false;
    QTRY_VERIFY(ended || (ended = ::waitpid(pid, &status, WNOHANG) == pid));
    ::unlink(path.constData());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestWindowMessage::nameGoesWithListener() {
    // Taken while no server exists, so the same path can be checked both during the listener's
    // life and after it.
    const QString path = winmsg::socketPath(uniqueClass("gone"));
    {
        TWindowMessageServer server;
        QVERIFY(server.listen(uniqueClass("gone")));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        // Read and write for the owner only, so other users are kept out by the socket's mode as
        // well.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }
    // The server has gone out of scope, and its destructor must have removed the socket file.
    QVERIFY(!QFile::exists(path));
    QString error;
    QVERIFY(
        !winmsg::postMessage(uniqueClass("gone"), QStringLiteral("WM_SETAP"), 0, 0, &error, 200));
    // The message must name the window that was not found.
    QVERIFY(error.contains(uniqueClass("gone")));
}

void TestWindowMessage::staleNameTakenOverLiveNameKept() {
    const QString name = uniqueClass("stale");
    const QByteArray path = QFile::encodeName(winmsg::socketPath(name));
    // A program that ended without closing leaves its socket behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // bind() alone creates the socket file. Closing the descriptor leaves the file with nobody
    // behind it, so connections to it are refused.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    TWindowMessageServer first;
    QVERIFY(first.listen(name));
    TWindowMessageServer second;
    // The name now has a live listener, so a second server must fail instead of taking it over.
    QVERIFY(!second.listen(name));
    QSignalSpy got(&first, &TWindowMessageServer::messageReceived);
    // The failed attempt must not have removed or replaced the first server's socket, so a message
    // still arrives there.
    QVERIFY(winmsg::postMessage(name, QStringLiteral("WM_SETAP"), 3));
    QTRY_COMPARE(got.size(), 1);
}

// Folders too deep for a socket's path (107 bytes): the window listens in the next folder of the
// user's own that has room and the message reaches it; with none left, a clear error, at once.
void TestWindowMessage::deepFolders_data() {
    QTest::addColumn<bool>("runtimeDeep");
    QTest::addColumn<bool>("cacheDeep");
    QTest::newRow("deep TMPDIR, no runtime folder") << false << false;
    QTest::newRow("deep runtime folder and TMPDIR") << true << false;
    QTest::newRow("every folder deep") << true << true;
}

void TestWindowMessage::deepFolders() {
    QFETCH(bool, runtimeDeep);
    QFETCH(bool, cacheDeep);
    const char* names[] = {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"};
    QList<QPair<bool, QByteArray>> saved;
    for (const char* n : names) saved.append({qEnvironmentVariableIsSet(n), qgetenv(n)});
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < 3; ++i)
            saved[i].first ? qputenv(names[i], saved[i].second) : qunsetenv(names[i]);
    });
    QTemporaryDir base(QStringLiteral("/tmp/rpt-deep-XXXXXX"));
    const QString deep = base.path() + u'/' + QString(110, u'd');
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(QDir().mkpath(deep + QStringLiteral("/run")));
    QCOMPARE(::chmod(QFile::encodeName(deep + QStringLiteral("/run")).constData(), 0700), 0);
    qputenv("TMPDIR", QFile::encodeName(deep));
    if (runtimeDeep)
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep + QStringLiteral("/run")));
    else
        qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheDeep ? deep : base.path()));

    const QString cls = uniqueClass("deep");
    TWindowMessageServer server;
    QString error;
    QElapsedTimer clock;
    clock.start();
    const bool listening = server.listen(cls, &error);
    if (cacheDeep) {
        QVERIFY(!listening);
        QVERIFY2(error.contains(QStringLiteral("太長")), qPrintable(error));
        QVERIFY(!winmsg::postMessage(cls, QStringLiteral("WM_SETAP"), 0, 0, &error, 200));
        QVERIFY(clock.elapsed() < 5000);
        return;
    }
    QVERIFY2(listening, qPrintable(error));
    const QString path = winmsg::socketPath(cls);
    QVERIFY2(QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path)) &&
                 path.startsWith(base.path() + QStringLiteral("/rpt1106/run-")),
             qPrintable(path));
    QSignalSpy got(&server, &TWindowMessageServer::messageReceived);
    QVERIFY2(winmsg::postMessage(cls, QStringLiteral("WM_SETAP"), 0, 9, &error), qPrintable(error));
    QTRY_COMPARE(got.size(), 1);
}

QTEST_GUILESS_MAIN(TestWindowMessage)
#include "test_WindowMessage.moc"
