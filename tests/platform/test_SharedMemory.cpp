#include "platform/os/PrivateDir.h"
#include "platform/os/SharedMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include "tests/common/AsUser.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

namespace {

// A name of this test run, so that parallel runs never share a block.
QString uniqueName(const char* what) {
    return QStringLiteral("Tavilo Test %1 %2").arg(QLatin1String(what)).arg(::getpid());
}

bool nameExists(const QString& name) {
    return QFileInfo::exists(TSharedMemory::systemName(name));
}

}  // namespace

class TestSharedMemory : public QObject {
    Q_OBJECT
private slots:
    void holdersShareOneBlock();
    void nameGoesWithLastHolder();
    void blockIsPrivateToUser();
    void createErrors_data();
    void createErrors();
    void otherUserGetsOwnBlock();
    void squattedNamesAreNotUsed();
    void signalRemovesTheName_data();
    void signalRemovesTheName();
};

void TestSharedMemory::holdersShareOneBlock() {
    const QString name = uniqueName("share");
    TSharedMemory a(name, 256);
    TSharedMemory b(name, 256);
    QCOMPARE(a.size(), 256);
    QVERIFY(a.memory() && b.memory());
    std::memcpy(a.memory(), "Tavilo", 7);
    QCOMPARE(static_cast<const char*>(b.memory()), "Tavilo");
}

void TestSharedMemory::nameGoesWithLastHolder() {
    const QString name = uniqueName("last");
    auto a = std::make_unique<TSharedMemory>(name, 256);
    {
        TSharedMemory b(name, 256);
        QVERIFY(nameExists(name));
        b.close();
        b.close();  // a second close does nothing
        QVERIFY(nameExists(name));
    }
    QVERIFY(nameExists(name));
    a.reset();
    QVERIFY(!nameExists(name));
    // A new holder after the last one starts a fresh block.
    TSharedMemory c(name, 256);
    QCOMPARE(static_cast<const char*>(c.memory())[0], '\0');
}

void TestSharedMemory::blockIsPrivateToUser() {
    const QString name = uniqueName("private");
    const QString sys = TSharedMemory::systemName(name);
    // In the user's private folder, under a name that no character of the name can escape.
    QCOMPARE(QFileInfo(sys).absolutePath(), privatedir::path());
    QVERIFY(privatedir::isPrivate(privatedir::path()));
    QCOMPARE(QFileInfo(TSharedMemory::systemName(QStringLiteral("a/../b"))).absolutePath(),
             privatedir::path());
    TSharedMemory a(name, 256);
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(sys).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(st.st_uid, ::geteuid());
}

void TestSharedMemory::createErrors_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("size");
    QTest::newRow("zero size") << QString() << 0;
    QTest::newRow("negative size") << QString() << -1;
    // Someone else's file under our name: it is not ours to use.
    QTest::newRow("foreign owner") << QStringLiteral("foreign") << 256;
    // A link under our name is never followed.
    QTest::newRow("link") << QStringLiteral("link") << 256;
}

void TestSharedMemory::createErrors() {
    QFETCH(QString, setup);
    QFETCH(int, size);
    const QString name = uniqueName("error");
    const QByteArray sys = QFile::encodeName(TSharedMemory::systemName(name));
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    if (setup == QLatin1String("foreign")) {
        if (::geteuid() != 0) QSKIP("needs root to make a file owned by another user");
        const int fd = ::open(sys.constData(), O_RDWR | O_CREAT, 0666);
        QVERIFY(fd >= 0);
        QCOMPARE(::fchown(fd, 65534, 65534), 0);
        ::close(fd);
    } else if (setup == QLatin1String("link")) {
        QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(victim, QFile::decodeName(sys)));
    }
    try {
        TSharedMemory m(name, size);
        ::unlink(sys.constData());
        QFAIL("no error raised");
    } catch (const ESharedMemoryError& e) {
        QCOMPARE(e.message(), QStringLiteral("Shared Memory Create File Mapping Error."));
    }
    if (!setup.isEmpty()) {
        QVERIFY(QFileInfo::exists(QFile::decodeName(sys)) ||
                QFileInfo(QFile::decodeName(sys)).isSymLink());  // left as it was
        ::unlink(sys.constData());
    }
    if (setup == QLatin1String("link")) QCOMPARE(QFileInfo(victim).size(), 0);
}

void TestSharedMemory::otherUserGetsOwnBlock() {
    if (::geteuid() != 0) QSKIP("needs root to run as a second user");
    const QString name = uniqueName("users");
    TSharedMemory mine(name, 256);
    const int code = testuser::asNobody([&] {
        try {
            TSharedMemory theirs(name, 256);
            return theirs.memory() != nullptr ? 0 : 2;
        } catch (...) {
            return 3;
        }
    });
    QCOMPARE(code, 0);
    QVERIFY(nameExists(name));
}

// Another user creates the private folder's name in the temporary folder first, and a block's
// name in it: the block is made elsewhere, in a folder of this user's alone, and works.
void TestSharedMemory::squattedNamesAreNotUsed() {
    if (::geteuid() != 0) QSKIP("needs root to run as a second user (nobody)");
    // The file name a block gets, taken before the temporary folder moves: asking for it
    // there would make the private folder before the squatter can.
    const QString name = uniqueName("squat");
    const QByteArray digestName = QFileInfo(TSharedMemory::systemName(name)).fileName().toUtf8();
    QTemporaryDir tmp;
    QCOMPARE(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
    const QByteArray savedTmp = qgetenv("TMPDIR"), savedRun = qgetenv("XDG_RUNTIME_DIR"),
                     savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(tmp.path() + u"/cache-of-root"));
    const QString squatted = tmp.path() + u"/rpt1106-"_qs + QString::number(::geteuid());
    const int code = testuser::asNobody([&] {
        const QByteArray d = QFile::encodeName(squatted);
        if (::mkdir(d.constData(), 0777) != 0) return 4;
        ::chmod(d.constData(), 0777);
        const QByteArray file = d + '/' + digestName;
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT, 0666);
        return fd >= 0 ? 0 : 5;
    });
    QCOMPARE(code, 0);
    {
        TSharedMemory m(name, 256);
        QVERIFY(m.memory());
        const QString where = QFileInfo(TSharedMemory::systemName(name)).absolutePath();
        QVERIFY2(where != squatted, qPrintable(where));
        QVERIFY(privatedir::isPrivate(where));
        QVERIFY(nameExists(name));
    }
    QVERIFY(!nameExists(name));
    // The squatter's folder and file are left as they were.
    QCOMPARE(QFileInfo(squatted + u'/' + QString::fromUtf8(digestName)).ownerId(), 65534u);
    qputenv("TMPDIR", savedTmp);
    if (savedRun.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRun);
    qputenv("XDG_CACHE_HOME", savedCache);
}

void TestSharedMemory::signalRemovesTheName_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSharedMemory::signalRemovesTheName() {
    QFETCH(int, signal);
    const QString name = uniqueName("signal") + QString::number(signal);
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        TSharedMemory m(name, 256);
        const char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    ::close(ready[0]);
    QVERIFY(nameExists(name));
    QCOMPARE(::kill(pid, signal), 0);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    // Ended by the signal itself, as without the handler, and the name went with it.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QVERIFY(!nameExists(name));
}

QTEST_GUILESS_MAIN(TestSharedMemory)
#include "test_SharedMemory.moc"
