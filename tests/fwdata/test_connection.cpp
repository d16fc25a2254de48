// The connect steps on server objects that need no engine: the broker walk with the launcher
// told of every computer, the kept transaction interface, the plain connect of the other types.
#include "framework/data/LauncherContact.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/SimpleObjectBroker.h"
#include "platform/os/SharedMemory.h"
#include "support/FakeLauncher.h"
#include "support/FakeServers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Opening without O_CREAT means that the probe can never create the memory it looks for. The
// descriptor is closed at once, so probing leaves nothing open.
bool memoryExists(const QString& name) {
    const int fd = ::shm_open(TSharedMemory::systemName(name).toUtf8().constData(), O_RDONLY, 0);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

}  // namespace

// Fakes stand in for both ends of the connect. The server factory notes each computer in tried,
// accepts only those in answering, and calls onTry during the attempt; the fake launcher records
// the names and messages it receives. Comparing the two records shows what was told and in which
// order.
class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void brokerWalkTellsTheLauncher();
    void brokerWalkWithoutLauncher();
    void allDownRaisesTheBrokersError();
    void namesTheLauncherCannotHold_data();
    void namesTheLauncherCannotHold();
    void launcherThatNeverAnswersCostsTheBound();
    void keptDataBase_data();
    void keptDataBase();
    void plainConnectTypes_data();
    void plainConnectTypes();

private:
    TSimpleObjectBroker* threeServers(QObject* owner);
};

void ConnectionTest::initTestCase() {
    // The process number makes the name differ between runs, so test programs running side by side
    // do not meet in one shared memory.
    TLauncherContact::setSharedMemoryName(
        QStringLiteral("Tavilo Execute Program Shared Mem test %1")
            .arg(QCoreApplication::applicationPid()));
}

TSimpleObjectBroker* ConnectionTest::threeServers(QObject* owner) {
    auto* broker = new TSimpleObjectBroker(owner);
    for (const char* name : {"h1:5432", "h2", "h3:6543"}) broker->addServer(QLatin1String(name));
    return broker;
}

void ConnectionTest::brokerWalkTellsTheLauncher() {
    FakeLauncher launcher;
    QVERIFY(launcher.startListening());
    FakeServerFactory factory;
    // Only the last of the three accepts, so the walk has to go through the whole list.
    factory.answering << QStringLiteral("h3:6543");
    int memoryOpen = 0;
    // The probe adds 0 or 1 on every attempt. A final 3 therefore means that the shared memory was
    // present during each of the three tries.
    factory.onTry = [&] { memoryOpen += memoryExists(TLauncherContact::sharedMemoryName()); };
    // Declared before connection, so it is destroyed after it; the broker made for this owner must
    // outlast the connection that uses it.
    QObject owner;
    TSimpleObjectBroker* broker = threeServers(&owner);
    THMIDASConnection connection(&owner);
    connection.setServerFactory(&factory);
    connection.setObjectBroker(broker);
    connection.setUseBroker(true);

    connection.Open();
    QVERIFY(connection.Connected());
    QCOMPARE(factory.tried, (QStringList{u"h1:5432"_s, u"h2"_s, u"h3:6543"_s}));
    // The launcher must hear of the computers that failed as well as the one that answered, in the
    // order tried.
    QCOMPARE(launcher.names(), factory.tried);
    QCOMPARE(launcher.messages(), QStringList(3, QStringLiteral("WM_SETMENU 2 1")));
    QVERIFY(broker->Servers().at(0).HasFailed && broker->Servers().at(1).HasFailed);
    QVERIFY(!broker->Servers().at(2).HasFailed);
    QCOMPARE(connection.LastComputerName(), QStringLiteral("h3:6543"));
    // The property is filled with the computer that answered, though it was never set here.
    QCOMPARE(connection.ComputerName(), QStringLiteral("h3:6543"));
    QCOMPARE(connection.AppServer()->GetServerName(), QStringLiteral("h3:6543"));
    QCOMPARE(memoryOpen, 3);
}

void ConnectionTest::brokerWalkWithoutLauncher() {
    FakeServerFactory factory;
    factory.answering << QStringLiteral("h2");
    int memoryOpen = 0;  // the launcher's shared memory is not even opened
    factory.onTry = [&] { memoryOpen += memoryExists(TLauncherContact::sharedMemoryName()); };
    QObject owner;
    THMIDASConnection connection(&owner);
    connection.setServerFactory(&factory);
    connection.setObjectBroker(threeServers(&owner));
    connection.setUseBroker(true);
    connection.setComputerName(QStringLiteral("preset"));  // tried first, then the broker's
    connection.Open();
    QVERIFY(connection.Connected());
    // preset is not in the broker's list; when it fails, the walk starts at h1. The third server
    // is not tried, because h2 already answered.
    QCOMPARE(factory.tried, (QStringList{u"preset"_s, u"h1:5432"_s, u"h2"_s}));
    QCOMPARE(memoryOpen, 0);
}

void ConnectionTest::allDownRaisesTheBrokersError() {
    FakeLauncher launcher;
    QVERIFY(launcher.startListening());
    // The answering list is left empty, so every attempt fails until a name is added further down.
    FakeServerFactory factory;
    QObject owner;
    THMIDASConnection connection(&owner);
    connection.setServerFactory(&factory);
    connection.setObjectBroker(threeServers(&owner));
    connection.setUseBroker(true);
    try {
        connection.Open();
        QFAIL("connected with every server down");
    } catch (const EBrokerError& e) {
        QCOMPARE(e.message(), TSimpleObjectBroker::noServerMessage());
    }
    QVERIFY(!connection.Connected());
    QCOMPARE(factory.tried.size(), 3);
    QCOMPARE(launcher.names().size(), 3);
    // A second connect walks the list again.
    factory.answering << QStringLiteral("h1:5432");
    // When the broker raised its error it also forgot the failures. Without that, h1 would be
    // passed over and this connect would fail again.
    connection.Open();
    QVERIFY(connection.Connected());
}

void ConnectionTest::namesTheLauncherCannotHold_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("outcome");
    // The zero byte counts too: 255 + 1 = 256 bytes is the most that fits, and 256 + 1 = 257 is
    // one too many.
    QTest::newRow("255 bytes fit with the zero")
        << QString(255, QLatin1Char('a')) << int(TLauncherContact::Told);
    QTest::newRow("256 bytes do not")
        << QString(256, QLatin1Char('a')) << int(TLauncherContact::NameTooLong);
    // The limit applies to the encoded bytes, not to the characters: 128 characters of two bytes
    // each make 256.
    QTest::newRow("128 Big5 characters are 256 bytes")
        << QString(128, QChar(0x53F0)) << int(TLauncherContact::NameTooLong);
    QTest::newRow("no Big5 form") << QStringLiteral("host-\U0001F600")
                                  << int(TLauncherContact::NotBig5);
}

void ConnectionTest::namesTheLauncherCannotHold() {
    QFETCH(QString, name);
    QFETCH(int, outcome);
    FakeLauncher launcher;
    QVERIFY(launcher.startListening());
    TLauncherContact contact(2000);
    QVERIFY(contact.launcherFound());
    // A name that is accepted first shows that the contact works, so a later refusal is due to the
    // name alone. It also gives the launcher's list one known entry to compare against.
    QVERIFY(contact.tell(QStringLiteral("before")) == TLauncherContact::Told);
    QCOMPARE(int(contact.tell(name)), outcome);
    if (outcome == TLauncherContact::Told) {
        QCOMPARE(launcher.names(), (QStringList{u"before"_s, name}));
    } else {
        // Not cut, not sent: the launcher never sees a name that is not the one tried.
        QCOMPARE(launcher.names(), QStringList{u"before"_s});
    }
}

void ConnectionTest::launcherThatNeverAnswersCostsTheBound() {
    // With false the launcher records what it is told but never answers.
    FakeLauncher launcher(false);
    QVERIFY(launcher.startListening());
    FakeServerFactory factory;
    factory.answering << QStringLiteral("h2");
    QObject owner;
    THMIDASConnection connection(&owner);
    // Two computers are tried, h1 and h2, so at 300 ms each the waiting comes to about 600 ms,
    // well under the 2000 checked at the end. A missing answer delays the connect but does not
    // make it fail.
    connection.setLauncherTimeout(300);
    connection.setServerFactory(&factory);
    connection.setObjectBroker(threeServers(&owner));
    connection.setUseBroker(true);
    QElapsedTimer clock;
    clock.start();
    connection.Open();
    QVERIFY(connection.Connected());
    QCOMPARE(launcher.names().size(), 2);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

void ConnectionTest::keptDataBase_data() {
    QTest::addColumn<bool>("remoteServer");
    QTest::addColumn<bool>("offered");
    QTest::newRow("THRemoteServer, offered") << true << true;
    QTest::newRow("THRemoteServer, none") << true << false;
    QTest::newRow("THMIDASConnection, offered") << false << true;
    QTest::newRow("THMIDASConnection, none") << false << false;
}

void ConnectionTest::keptDataBase() {
    QFETCH(bool, remoteServer);
    QFETCH(bool, offered);
    FakeServerFactory factory;
    // No computer name is set in this test, so the factory has to accept the unnamed one.
    factory.answering << QString();
    factory.withDataBase = offered;
    THRemoteServer remote;
    THMIDASConnection midas;
    // The two classes share TDispatchConnection but neither derives from the other. One side needs
    // the explicit cast, or the conditional expression would have no common type.
    TDispatchConnection* c = remoteServer ? static_cast<TDispatchConnection*>(&remote) : &midas;
    // Asks the connection anew on every call, so the same expression shows the state before the
    // connect, during it and after the disconnect.
    auto kept = [&] { return remoteServer ? remote.dataBase() : midas.dataBase(); };
    c->setServerFactory(&factory);
    QVERIFY(!kept());  // never raises, also before a connect
    c->setConnected(true);
    QVERIFY(c->Connected());
    QCOMPARE(kept() != nullptr, offered);
    if (offered) {
        QVERIFY(kept()->StartTransaction());
        QVERIFY(kept()->InTransaction());
        QVERIFY(kept()->Commit());
        QVERIFY(!kept()->InTransaction());
        // The kept interface is the very object that the server hands out, not a second one with
        // its own transaction state.
        QCOMPARE(kept(), c->AppServer()->dataBase());
    }
    // Disconnecting has to drop the kept interface together with the server; otherwise it would
    // outlive the connection it came from.
    c->setConnected(false);
    QVERIFY(!kept());
    QVERIFY(!c->AppServer());
}

void ConnectionTest::plainConnectTypes_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("sockets") << int(ctSockets);
    QTest::newRow("OLEnterprise") << int(ctOLEnterprise);
}

void ConnectionTest::plainConnectTypes() {
    QFETCH(int, type);
    FakeLauncher launcher;
    QVERIFY(launcher.startListening());
    FakeServerFactory factory;
    factory.answering << QStringLiteral("direct");
    QObject owner;
    THMIDASConnection connection(&owner);
    connection.setConnectType(TConnectType(type));
    connection.setServerFactory(&factory);
    // Broker and launcher are both ready and UseBroker is set, so it is the connect type alone
    // that keeps the walk from happening.
    connection.setObjectBroker(threeServers(&owner));
    connection.setUseBroker(true);
    connection.setComputerName(QStringLiteral("direct"));
    connection.Open();
    QVERIFY(connection.Connected());
    QVERIFY(connection.dataBase());
    QCOMPARE(factory.tried, QStringList{u"direct"_s});
    QVERIFY(launcher.names().isEmpty());  // no launcher contact outside the broker walk
    // A failing plain connect reaches the caller with its own error, the broker untouched.
    connection.Close();
    connection.setComputerName(QStringLiteral("gone"));
    QVERIFY_THROWS_EXCEPTION(EConnectionError, connection.Open());
    QVERIFY(!connection.ObjectBroker()->Servers().at(0).HasFailed);
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "test_connection.moc"
