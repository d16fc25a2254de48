// The server list: which section and which keys become servers, the broker "SOB" and the reset
// of the application's connections.
#include "framework/data/QelRemoteServer.h"
#include "framework/data/ServerList.h"
#include "framework/data/SimpleObjectBroker.h"
#include "platform/os/SystemDir.h"
#include "platform/text/IniFile.h"
#include "support/FakeServers.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Passed as the built-in address. Where the expected lists hold it, it stands ahead of the servers
// taken from the file.
const QString kBuiltIn = QStringLiteral("pgtest.local");
}

// servers() checks the bare derivation of the address list from parsed text. The other methods go
// through LoadAPServers(), which works from the file at configPath() and also creates the broker
// and resets connections.
class ServerListTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void servers_data();
    void servers();
    void noFileNoTestNoBroker();
    void testRunWithoutFileHasTheBuiltInServer();
    void brokerAndReset();
    void laterKindsTakeTheirComponentsFirst();
};

// Qt Test calls this before every test method and every data row, so the file written by
// brokerAndReset() cannot reach another test. A file that is not there is no error here.
void ServerListTest::init() {
    QFile::remove(serverlist::configPath());
}

// Two results vary with the parameters: the section that is read, and whether the built-in server
// is added. The rows with only one parameter set keep the two apart: 測試 in 3 gives both the test
// section and the built-in, a leading * in 7 gives the section alone.
void ServerListTest::servers_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p3");
    QTest::addColumn<QString>("p7");
    QTest::addColumn<QStringList>("expected");

    // Both sections are present, so the expected list tells which one was read. The lower-case key
    // in the test section must still match.
    const QByteArray both =
        "[APServer]\r\nAPServer1=prod1\r\nAPServer2=prod2\r\n"
        "[TESTAPServer]\r\napserver1=test1\r\n";
    QTest::newRow("no file, no test parameters")
        << QByteArray() << u""_s << u""_s << u""_s << QStringList{};
    QTest::newRow("TEST, no file")
        << QByteArray() << u"TEST"_s << u""_s << u""_s << QStringList{kBuiltIn};
    QTest::newRow("TEST inside a word, and * in 7: test mode")
        << both << u"xTESTy"_s << u""_s << u"*系統"_s << QStringList{kBuiltIn, u"test1"_s};
    QTest::newRow("lower-case test: production")
        << both << u"test"_s << u""_s << u""_s << QStringList{u"prod1"_s, u"prod2"_s};
    QTest::newRow("測試 in 3") << both << u""_s << u"王測試員"_s << u""_s
                               << QStringList{kBuiltIn, u"test1"_s};
    QTest::newRow("* in 7: test section without the built-in")
        << both << u""_s << u""_s << u"*系統"_s << QStringList{u"test1"_s};
    QTest::newRow("* not first in 7: production")
        << both << u""_s << u""_s << u"系統*"_s << QStringList{u"prod1"_s, u"prod2"_s};
    QTest::newRow("empty 7: production")
        << both << u""_s << u""_s << u""_s << QStringList{u"prod1"_s, u"prod2"_s};
    // A gap does not end the search: 4 and 6 are found although 1 to 3 and 5 are missing. The
    // blanks around h6 are trimmed, and the zero in apserver07 keeps it from counting as key 7.
    QTest::newRow("key 5 missing, key 6 present; 31 never read")
        << QByteArray(
               "[apserver]\r\napserver4=h4\r\nAPSERVER6= h6 \r\napserver31=h31\r\n"
               "apserver07=h07\r\n")
        << u""_s << u""_s << u""_s << QStringList{u"h4"_s, u"h6"_s};
    // A bare pair of quotes counts as empty, and an empty value is skipped without ending the
    // search, so key 3 still gives h3.
    QTest::newRow("empty value and quotes")
        << QByteArray("[APServer]\r\nAPServer1=\r\nAPServer2=\"\"\r\nAPServer3=h3\r\n") << u""_s
        << u""_s << u""_s << QStringList{u"h3"_s};
    // Key 30 is the last one read, as the row with 31 shows from the other side.
    QTest::newRow("the same address twice: two entries")
        << QByteArray("[APServer]\r\nAPServer1=h\r\nAPServer30=h\r\n") << u""_s << u""_s << u""_s
        << QStringList{u"h"_s, u"h"_s};
    // The second byte of each character lies in the ASCII range, so the value comes out right only
    // when the bytes are decoded in pairs.
    QTest::newRow("Big5 value") << QByteArray("[APServer]\r\nAPServer1=\xa5\x78\xa5\x5f\r\n")
                                << u""_s << u""_s << u""_s << QStringList{u"台北"_s};
}

// The text is parsed from memory, without touching the disk. The comparison includes the order of
// the servers.
void ServerListTest::servers() {
    QFETCH(QByteArray, file);
    QFETCH(QString, p1);
    QFETCH(QString, p3);
    QFETCH(QString, p7);
    QFETCH(QStringList, expected);
    IniFile ini;
    ini.parse(file);
    QCOMPARE(serverlist::servers(ini, p1, p3, p7, kBuiltIn), expected);
}

void ServerListTest::noFileNoTestNoBroker() {
    QObject window;
    // Declared after its parent, so it is destroyed first and leaves the parent's child list. In
    // the other order the parent would delete an object on the stack.
    THMIDASConnection connection(&window);
    // A reset empties this name, so finding it unchanged below shows that no reset took place.
    connection.setComputerName(QStringLiteral("kept"));
    QVERIFY(!LoadAPServers(&window, {}, {}, {}, {&window}, kBuiltIn));
    QVERIFY(!window.findChild<TSimpleObjectBroker*>());
    QCOMPARE(connection.ComputerName(), QStringLiteral("kept"));
    QVERIFY(!connection.UseBroker());
}

void ServerListTest::testRunWithoutFileHasTheBuiltInServer() {
    QObject window;
    // The broker belongs to the window and is deleted with it, so nothing is freed here.
    TSimpleObjectBroker* broker =
        LoadAPServers(&window, QStringLiteral("TEST"), {}, {}, {&window}, kBuiltIn);
    QVERIFY(broker);
    QCOMPARE(broker->objectName(), QStringLiteral("SOB"));
    QCOMPARE(broker->parent(), &window);
    QVERIFY(broker->LoadBalanced());
    QCOMPARE(broker->Servers().size(), 1);
    QCOMPARE(broker->Servers().at(0).ComputerName, kBuiltIn);
    QVERIFY(broker->Servers().at(0).Enabled);
}

void ServerListTest::brokerAndReset() {
    // QFile::open() creates a missing file but not a missing folder.
    QDir().mkpath(systemdir::path());
    QFile f(serverlist::configPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[APServer]\r\nAPServer1=db1:5432\r\nAPServer2=db2\r\n");
    f.close();

    FakeServerFactory factory;
    // Lets Open() below succeed without a real server.
    factory.answering << QStringLiteral("old");
    QObject window;
    QObject panel(&window);
    auto* deep = new THMIDASConnection(&panel);  // owned at any depth
    deep->setServerFactory(&factory);
    deep->setComputerName(QStringLiteral("old"));
    deep->Open();
    // Without an open connection at this point, the later check that it is closed would prove
    // nothing.
    QVERIFY(deep->Connected());
    QObject otherWindow;
    THMIDASConnection other(&otherWindow);

    TSimpleObjectBroker* broker =
        LoadAPServers(&window, {}, {}, {}, {&window, &otherWindow}, kBuiltIn);
    QVERIFY(broker);
    QCOMPARE(broker->Servers().size(), 2);
    QCOMPARE(broker->Servers().at(0).ComputerName, QStringLiteral("db1:5432"));
    // One connection is a grandchild of the first window, the other belongs to a second window:
    // the reset must search below direct children and cover each window in the list.
    for (THMIDASConnection* c : {deep, &other}) {
        QVERIFY(!c->Connected());
        QCOMPARE(c->ObjectBroker(), broker);
        QVERIFY(c->UseBroker());
        QVERIFY(c->ComputerName().isEmpty());
    }
    // The broker is referred to, not owned: its removal leaves the connection without one.
    delete broker;
    QVERIFY(!deep->ObjectBroker());
}

void ServerListTest::laterKindsTakeTheirComponentsFirst() {
    QObject window;
    auto* connection = new THMIDASConnection(&window);
    connection->setObjectName(QStringLiteral("taken"));
    QStringList seen;
    // The step keeps a reference to the local list, so it must not run after this method returns.
    // Returning true claims the component.
    serverlist::registerComponentReset(10, QStringLiteral("core"),
                                       [&](QObject* c, TSimpleObjectBroker*) {
                                           seen << c->objectName();
                                           return c->objectName() == QStringLiteral("taken");
                                       });
    QVERIFY(LoadAPServers(&window, QStringLiteral("TEST"), {}, {}, {&window}, kBuiltIn));
    // The same number and name again, now with a step that claims nothing and captures nothing.
    serverlist::registerComponentReset(10, QStringLiteral("core"),
                                       [](QObject*, TSimpleObjectBroker*) { return false; });
    // Exactly one entry: the step was offered the connection once, and neither the window nor the
    // broker.
    QCOMPARE(seen, QStringList{u"taken"_s});
    QVERIFY(!connection->UseBroker());  // the first step that matched was the only one applied
}

QTEST_GUILESS_MAIN(ServerListTest)
#include "test_serverlist.moc"
