#include "platform/os/SharedMemory.h"

#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>

namespace {

// A name of this test run, so that parallel runs never share a block.
QString uniqueName(const char* what) {
    return QStringLiteral("Tavilo Test %1 %2").arg(QLatin1String(what)).arg(::getpid());
}

bool nameExists(const QString& name) {
    const int fd = ::shm_open(TSharedMemory::systemName(name).toUtf8().constData(), O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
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
    QVERIFY(
        TSharedMemory::systemName(name).endsWith(QLatin1Char('.') + QString::number(::geteuid())));
    QVERIFY(!TSharedMemory::systemName(QStringLiteral("a/b")).mid(1).contains(QLatin1Char('/')));
    TSharedMemory a(name, 256);
    struct stat st {};
    const int fd = ::shm_open(TSharedMemory::systemName(name).toUtf8().constData(), O_RDONLY, 0);
    QVERIFY(fd >= 0);
    QCOMPARE(::fstat(fd, &st), 0);
    ::close(fd);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(st.st_uid, ::geteuid());
}

void TestSharedMemory::createErrors_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("size");
    QTest::newRow("zero size") << QString() << 0;
    QTest::newRow("negative size") << QString() << -1;
    // Someone else made a block under our name: it is not ours to use.
    QTest::newRow("foreign owner") << QStringLiteral("foreign") << 256;
}

void TestSharedMemory::createErrors() {
    QFETCH(QString, setup);
    QFETCH(int, size);
    const QString name = uniqueName("error");
    const QByteArray sys = TSharedMemory::systemName(name).toUtf8();
    if (setup == QLatin1String("foreign")) {
        if (::geteuid() != 0) QSKIP("needs root to make a block owned by another user");
        const int fd = ::shm_open(sys.constData(), O_RDWR | O_CREAT, 0666);
        QVERIFY(fd >= 0);
        QCOMPARE(::fchown(fd, 65534, 65534), 0);
        ::close(fd);
    }
    try {
        TSharedMemory m(name, size);
        ::shm_unlink(sys.constData());
        QFAIL("no error raised");
    } catch (const ESharedMemoryError& e) {
        QCOMPARE(e.message(), QStringLiteral("Shared Memory Create File Mapping Error."));
    }
    if (setup == QLatin1String("foreign")) {
        QVERIFY(nameExists(name));  // left as it was
        ::shm_unlink(sys.constData());
    }
}

void TestSharedMemory::otherUserGetsOwnBlock() {
    if (::geteuid() != 0) QSKIP("needs root to run as a second user");
    const QString name = uniqueName("users");
    TSharedMemory mine(name, 256);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                TSharedMemory theirs(name, 256);
                code = theirs.memory() != nullptr ? 0 : 2;
            } catch (...) {
                code = 3;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(nameExists(name));
}

QTEST_GUILESS_MAIN(TestSharedMemory)
#include "test_SharedMemory.moc"
