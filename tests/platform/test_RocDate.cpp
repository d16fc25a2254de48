/*
 * Checks which typed digits count as a date in a calendar whose year is the Gregorian year less
 * 1911, and the texts derived from it. Each row of check_data() gives the text, a mask mode, the
 * day taken as today and the expected answer, which check() compares with rocdate::isValid.
 * currentYear() checks the padded year and two mask strings.
 */
#include "platform/text/RocDate.h"

#include <QTest>

// Lets the enum travel in a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(TDateMaskMode)

class TestRocDate : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void currentYear();
};

void TestRocDate::check_data() {
    QTest::addColumn<QString>("text");  // the field's text: digits, skipped positions as blanks
    QTest::addColumn<TDateMaskMode>("mode");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("valid");

    // Fixed days keep the results apart from the clock; only 2024 is a leap year.
    const QDate d2026(2026, 5, 1), leap(2024, 5, 1);
    QTest::newRow("empty") << QString() << dmmYMD << d2026 << true;
    QTest::newRow("090/01/01") << u"0900101"_qs << dmmYMD << d2026 << true;
    // 89 + 1911 = 2000 has a 29 February; the next row's 88 gives 1999, which has none.
    QTest::newRow("089/02/29 leap 2000") << u"0890229"_qs << dmmYMD << d2026 << true;
    QTest::newRow("088/02/29 not leap") << u"0880229"_qs << dmmYMD << d2026 << false;
    QTest::newRow("090/13/01") << u"0901301"_qs << dmmYMD << d2026 << false;
    QTest::newRow("090/01/00") << u"0900100"_qs << dmmYMD << d2026 << false;
    QTest::newRow("000/01/01") << u"0000101"_qs << dmmYMD << d2026 << true;
    QTest::newRow("999/12/31") << u"9991231"_qs << dmmYMD << d2026 << true;
    QTest::newRow("blank inside") << u"09 0101"_qs << dmmYMD << d2026 << false;
    QTest::newRow("blank at the end") << u"900101 "_qs << dmmYMD << d2026 << false;
    QTest::newRow("first digit trimmed 900101") << u"900101"_qs << dmmYMD << d2026 << true;
    QTest::newRow("too short for a day") << u"90010"_qs << dmmYMD << d2026 << false;
    QTest::newRow("chinese mask same rule") << u"0890229"_qs << dmmChineYMD << d2026 << true;
    QTest::newRow("dmmYM 090/02") << u"09002"_qs << dmmYM << d2026 << true;
    QTest::newRow("dmmYM 090/13") << u"09013"_qs << dmmYM << d2026 << false;
    // Without a year in the text, the year of today decides whether 02/29 exists.
    QTest::newRow("dmmMD 02/29 in a leap year") << u"0229"_qs << dmmMD << leap << true;
    QTest::newRow("dmmMD 02/29 in 2026") << u"0229"_qs << dmmMD << d2026 << false;
    QTest::newRow("dmmChineMD 02/29 in 2026") << u"0229"_qs << dmmChineMD << d2026 << false;
    QTest::newRow("not a number") << u"09x0101"_qs << dmmYMD << d2026 << false;
}

void TestRocDate::check() {
    QFETCH(QString, text);
    QFETCH(TDateMaskMode, mode);
    QFETCH(QDate, today);
    QTEST(rocdate::isValid(text, mode, today), "valid");
}

void TestRocDate::currentYear() {
    // 2001 - 1911 = 90, padded to "090".
    QCOMPARE(rocdate::currentRocYear(QDate(2001, 1, 1)), u"090"_qs);
    QCOMPARE(rocdate::currentRocYear(QDate(2026, 1, 1)), u"115"_qs);
    QCOMPARE(rocdate::maskOf(dmmChineYM), u"!999年99月;0;_"_qs);
    QCOMPARE(rocdate::maskOf(dmmChineMD), u"99月99日;0;_"_qs);
}

QTEST_GUILESS_MAIN(TestRocDate)
#include "test_RocDate.moc"
