// The object broker: order, enabled servers, the random start, failures and answers, and its
// own error when no server is left.
#include "framework/data/SimpleObjectBroker.h"

#include <QTest>

// The tests play the part of a connection: they ask GetComputerForGUID for a name and report the
// outcome with SetConnectStatus. A reported failure makes the broker pass over that entry until it
// is reported as answering or the broker has run out of servers and raised EBrokerError.
class BrokerTest : public QObject {
    Q_OBJECT

private slots:
    void ordersAndFailures_data();
    void ordersAndFailures();
    void noneLeftRaisesAndForgets();
    void answerClearsFailure();
    void duplicateEntriesAreTriedEach();
};

void BrokerTest::ordersAndFailures_data() {
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<bool>("balanced");
    QTest::addColumn<int>("randomStart");
    QTest::addColumn<QStringList>("expected");  // handed out in turn, each then failed

    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // The random start of 2 must have no effect here: without balancing the walk begins at the
    // first entry.
    QTest::newRow("in order") << abc << QList<bool>{true, true, true} << false << 2 << abc;
    QTest::newRow("disabled passed over") << abc << QList<bool>{true, false, true} << false << 0
                                          << QStringList{QStringLiteral("a"), QStringLiteral("c")};
    QTest::newRow("balanced: random start, then onwards")
        << abc << QList<bool>{true, true, true} << true << 1
        << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
    // Index 2 is the disabled c, so the walk goes on past the end of the list and hands out a,
    // then b.
    QTest::newRow("balanced start on a disabled one")
        << abc << QList<bool>{true, true, false} << true << 2
        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("none enabled") << abc << QList<bool>{false, false, false} << false << 0
                                  << QStringList{};
}

void BrokerTest::ordersAndFailures() {
    QFETCH(QStringList, servers);
    QFETCH(QList<bool>, enabled);
    QFETCH(bool, balanced);
    QFETCH(int, randomStart);
    QFETCH(QStringList, expected);

    TSimpleObjectBroker broker;
    for (int i = 0; i < servers.size(); ++i) broker.addServer(servers[i]).Enabled = enabled[i];
    broker.setLoadBalanced(balanced);
    // The random source is replaced by the row's fixed start, which makes the balanced order
    // predictable.
    broker.setRandom([&](int n) {
        // QVERIFY contains a plain return, which does not compile in a function returning int. The
        // inner lambda returns nothing, so the check can be made there.
        [&] { QVERIFY(n == servers.size()); }();
        return randomStart;
    });
    QStringList got;
    for (;;) {
        try {
            const QString name = broker.GetComputerForGUID(QStringLiteral("{guid}"));
            got << name;
            broker.SetConnectStatus(name, false);
        } catch (const EBrokerError& e) {
            QCOMPARE(e.message(), TSimpleObjectBroker::noServerMessage());
            break;
        }
        // Bounds the loop: a broker that handed out a failed server again would otherwise never
        // raise, and the test would not end.
        QVERIFY(got.size() <= servers.size());
    }
    QCOMPARE(got, expected);
}

void BrokerTest::noneLeftRaisesAndForgets() {
    TSimpleObjectBroker empty;
    QVERIFY_THROWS_EXCEPTION(EBrokerError, empty.GetComputerForGUID({}));

    TSimpleObjectBroker broker;
    broker.addServer(QStringLiteral("a"));
    broker.SetConnectStatus(broker.GetComputerForGUID({}), false);
    QVERIFY(broker.Servers().at(0).HasFailed);
    QVERIFY_THROWS_EXCEPTION(EBrokerError, broker.GetComputerForGUID({}));
    // The next connect starts afresh: a server that was down may be up again.
    QVERIFY(!broker.Servers().at(0).HasFailed);
    QCOMPARE(broker.GetComputerForGUID({}), QStringLiteral("a"));
}

void BrokerTest::answerClearsFailure() {
    TSimpleObjectBroker broker;
    broker.addServer(QStringLiteral("a"));
    broker.addServer(QStringLiteral("b"));
    broker.SetConnectStatus(broker.GetComputerForGUID({}), false);
    QCOMPARE(broker.GetComputerForGUID({}), QStringLiteral("b"));
    // The report is matched by name, although b was the last one handed out. With its mark
    // cleared, a comes first again.
    broker.SetConnectStatus(QStringLiteral("a"), true);
    QVERIFY(!broker.Servers().at(0).HasFailed);
    QCOMPARE(broker.GetComputerForGUID({}), QStringLiteral("a"));
    broker.SetConnectStatus(QStringLiteral("unknown"), false);  // not in the list: nothing
    QCOMPARE(broker.GetComputerForGUID({}), QStringLiteral("a"));
}

void BrokerTest::duplicateEntriesAreTriedEach() {
    TSimpleObjectBroker broker;
    broker.addServer(QStringLiteral("a"));
    broker.addServer(QStringLiteral("a"));
    QCOMPARE(broker.Servers().size(), 2);
    broker.SetConnectStatus(broker.GetComputerForGUID({}), false);
    QCOMPARE(broker.GetComputerForGUID({}), QStringLiteral("a"));
    // Two entries of the same name keep separate marks. The first report marked only one of them,
    // so the broker could still hand out a; this second report marks the other, and then no server
    // is left.
    broker.SetConnectStatus(QStringLiteral("a"), false);
    QVERIFY(broker.Servers().at(0).HasFailed && broker.Servers().at(1).HasFailed);
    QVERIFY_THROWS_EXCEPTION(EBrokerError, broker.GetComputerForGUID({}));
}

QTEST_GUILESS_MAIN(BrokerTest)
#include "test_broker.moc"
