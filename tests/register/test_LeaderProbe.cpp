// Asking the Patroni endpoints which host leads: all at once and within the bound, so that one
// endpoint that accepts and never answers (a paused Patroni) costs the bound once, not once per
// host; a 200 is the leader, another status is not, a malformed endpoint is never asked.
#include "register/LeaderProbe.h"

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace rpt::reg;
using namespace Qt::StringLiterals;

namespace {

// A listening socket on a free loopback port; `answer` empty: connections are left unanswered.
struct Endpoint {
    int fd = -1;
    int port = 0;
    std::thread server;
    explicit Endpoint(QByteArray answer = {}) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0) return;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        if (answer.isEmpty()) return;
        server = std::thread([this, answer] {
            const int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[2048];
            (void)::read(c, buf, sizeof buf);
            (void)::write(c, answer.constData(), size_t(answer.size()));
            ::close(c);
        });
    }
    ~Endpoint() {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        if (server.joinable()) server.join();
    }
    QString address() const { return u"127.0.0.1:%1"_s.arg(port); }
};

}  // namespace

class TestLeaderProbe : public QObject {
    Q_OBJECT
private slots:
    void askedAtOnce() {
        Endpoint leader("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        Endpoint replica("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        Endpoint paused1, paused2;
        QVERIFY(leader.port && replica.port && paused1.port && paused2.port);
        QElapsedTimer t;
        t.start();
        const QList<RestAnswer> a = askPrimary(
            {leader.address(), replica.address(), paused1.address(), paused2.address(),
             u"file:///etc/passwd"_s},
            800);
        const qint64 took = t.elapsed();
        QCOMPARE(a.size(), 5);
        QCOMPARE(a[4].status, 0L);
        QCOMPARE(a[0].status, 200L);
        QCOMPARE(a[1].status, 503L);
        QCOMPARE(a[2].status, 0L);
        QVERIFY(!a[2].error.isEmpty());
        QCOMPARE(a[3].status, 0L);
        // Both silent endpoints within one bound.
        QVERIFY2(took >= 700 && took < 1500, qPrintable(QString::number(took)));
    }

    void endpoints_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("valid");
        QTest::newRow("host:port") << u"db1:8008"_s << true;
        QTest::newRow("https") << u"https://db1.agency.example:8008/"_s << true;
        QTest::newRow("v6") << u"[::1]:8008"_s << true;
        QTest::newRow("no port") << u"db1"_s << false;
        QTest::newRow("path") << u"db1:8008/primary?x"_s << false;
        QTest::newRow("other scheme") << u"file://db1:8008"_s << false;
        QTest::newRow("user info") << u"http://u:p@db1:8008"_s << false;
    }
    void endpoints() {
        QFETCH(QString, endpoint);
        QFETCH(bool, valid);
        QCOMPARE(validRestEndpoint(endpoint), valid);
    }
};

QTEST_GUILESS_MAIN(TestLeaderProbe)
#include "test_LeaderProbe.moc"
