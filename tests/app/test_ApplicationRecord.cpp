/*
 * Checks a record's kind flags, text fields and entry lists from outside, through its setters and
 * getters. Each slot builds its own record, so no state passes from one test to the next. Qt Test
 * runs a slot whose name ends in _data first, then calls its partner once per row, which reads the
 * columns with QFETCH.
 */
#include "app/core/ApplicationRecord.h"

#include <QSignalSpy>
#include <QTest>

using namespace rpt;

class TestApplicationRecord : public QObject {
    Q_OBJECT
private slots:
    void kindCode_data();
    void kindCode();
    void changeClassCertNo_data();
    void changeClassCertNo();
    void clearKeepsNewGroup();
    void regnoChangeNotice();
    void appendEntry();
};

void TestApplicationRecord::kindCode_data() {
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("none") << QList<int>{} << QByteArray("0");
    QTest::newRow("new") << QList<int>{1} << QByteArray("1");
    QTest::newRow("reissue") << QList<int>{7} << QByteArray("7");
    QTest::newRow("new and reissue") << QList<int>{1, 7} << QByteArray("1");
    // Kind 5 is checked first and 3 still wins, while in the row above 1 stays ahead of the later
    // 7. The reported code therefore follows neither the first nor the last kind checked.
    QTest::newRow("convert and extend") << QList<int>{5, 3} << QByteArray("3");
}

void TestApplicationRecord::kindCode() {
    QFETCH(QList<int>, checked);
    QFETCH(QByteArray, kind);
    ApplicationRecord r;
    for (int c : checked) r.setKindChecked(c, true);
    QCOMPARE(r.KindCode(), kind);
    QCOMPARE(r.kind(), kind);
}

void TestApplicationRecord::changeClassCertNo_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("empty") << QByteArray() << QByteArray("TA");
    QTest::newRow("three blanks") << QByteArray("   ") << QByteArray("TA");
    QTest::newRow("kept") << QByteArray("TA12") << QByteArray("TA12");
}

void TestApplicationRecord::changeClassCertNo() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ApplicationRecord r;
    r.ChooseNewClass();
    r.setValue(Field::ApplyNo, "A1234");
    r.setValue(Field::CertNo, before);
    // Turning to the change class puts TA into an empty or blank CertNo, keeps TA12 as it is, and
    // empties ApplyNo.
    r.ChooseChangeClass();
    QCOMPARE(r.value(Field::CertNo), after);
    QCOMPARE(r.value(Field::ApplyNo), QByteArray());
    QCOMPARE(r.KindCode(), QByteArray("2"));
    QCOMPARE(r.kindClass(), KindClass::Change);
    r.ChooseNewClass();
    QCOMPARE(r.value(Field::CertNo), QByteArray());
    QCOMPARE(r.KindCode(), QByteArray("1"));
}

void TestApplicationRecord::clearKeepsNewGroup() {
    ApplicationRecord r;
    r.ChooseNewClass();
    // Checking 5 drops the 1 that ChooseNewClass set.
    r.setKindChecked(5, true);
    QVERIFY(!r.kindChecked(1));
    r.setValue(Field::Company, "X");
    r.AppendEntry(ListId::SeriesModels)[0] = "M1";
    // Clearing keeps kind 5 but resets the class to None and empties fields and lists. After
    // ChooseChangeClass below, the same call leaves no kind, so the code is 0.
    r.ClearRecord();
    QCOMPARE(r.KindCode(), QByteArray("5"));
    QCOMPARE(r.kindClass(), KindClass::None);
    QCOMPARE(r.value(Field::Company), QByteArray());
    QCOMPARE(r.count(ListId::SeriesModels), 0);

    r.ChooseChangeClass();
    r.ClearRecord();
    QCOMPARE(r.KindCode(), QByteArray("0"));
}

void TestApplicationRecord::regnoChangeNotice() {
    ApplicationRecord r;
    QSignalSpy spy(&r, &ApplicationRecord::fieldChanged);
    r.setValue(Field::Regno, "12345678");
    r.setValue(Field::Regno, "12345678");  // same value: no change
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Field>(), Field::Regno);
}

void TestApplicationRecord::appendEntry() {
    ApplicationRecord r;
    // The returned handle writes into the stored entry: the name set through e is read back from
    // the record.
    auto e = r.AppendEntry(ListId::Factories);
    QCOMPARE(r.entries(ListId::Factories)[0].size(), 5);
    e[FactoryName] = "廠";
    QCOMPARE(r.count(ListId::Factories), 1);
    QCOMPARE(r.entries(ListId::Factories)[0][FactoryName], QByteArray("廠"));
}

QTEST_GUILESS_MAIN(TestApplicationRecord)
#include "test_ApplicationRecord.moc"
