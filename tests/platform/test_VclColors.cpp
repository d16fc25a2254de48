// The 32-bit colour encoding: plain colours with red in the low byte, system colours from the
// palette.
#include "platform/vcl/VclColors.h"

#include <QGuiApplication>
#include <QTest>

// plain() runs once for each row and converts both ways; system() checks values that need a
// palette to become a colour.
class TestVclColors : public QObject {
    Q_OBJECT
private slots:
    void plain_data();
    void plain();
    void system();
};

void TestVclColors::plain_data() {
    QTest::addColumn<int>("color");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("clAqua") << vcl::clAqua << QColor(0, 255, 255);
    QTest::newRow("clYellow") << vcl::clYellow << QColor(255, 255, 0);
    QTest::newRow("clLime") << vcl::clLime << QColor(0, 255, 0);
    QTest::newRow("clMaroon") << vcl::clMaroon << QColor(128, 0, 0);
    // A bare number pins the byte order: 0x0000FF is red, where the usual RGB notation would make
    // it blue.
    QTest::newRow("red low byte") << 0x0000FF << QColor(255, 0, 0);
}

void TestVclColors::plain() {
    QFETCH(int, color);
    QFETCH(QColor, expected);
    QCOMPARE(vcl::toQColor(color), expected);
    QCOMPARE(vcl::fromQColor(expected), color);
}

void TestVclColors::system() {
    QCOMPARE(vcl::clWindow, TColor(0xFF000005));
    QCOMPARE(vcl::clBtnFace, TColor(0xFF00000F));
    QCOMPARE(vcl::clInfoBk, TColor(0xFF000018));
    // With the top byte 0xFF the value is negative as a signed int, unlike the plain colours in
    // the rows above.
    QVERIFY(vcl::clWindow < 0);
    QPalette pal;
    // Three different colours, so that a system colour taken from the wrong palette role shows up.
    pal.setColor(QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Button, QColor(4, 5, 6));
    pal.setColor(QPalette::ToolTipBase, QColor(7, 8, 9));
    QCOMPARE(vcl::toQColor(vcl::clWindow, pal), QColor(1, 2, 3));
    QCOMPARE(vcl::toQColor(vcl::clBtnFace, pal), QColor(4, 5, 6));
    QCOMPARE(vcl::toQColor(vcl::clInfoBk, pal), QColor(7, 8, 9));
    // clNone stands for no colour at all and gives an invalid QColor.
    QVERIFY(!vcl::toQColor(vcl::clNone, pal).isValid());
}

QTEST_MAIN(TestVclColors)
#include "test_VclColors.moc"
