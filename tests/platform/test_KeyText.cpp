// Shortcut values and their texts as the navigator shows them, and key events turned into
// shortcut values.
#include "platform/vcl/KeyText.h"

#include <QKeyEvent>
#include <QTest>

// Covers both directions separately: a number to its text, and a key event to its number.
class TestKeyText : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void fromKeyEvent_data();
    void fromKeyEvent();
};

void TestKeyText::text_data() {
    QTest::addColumn<int>("shortcut");
    QTest::addColumn<QString>("text");
    QTest::newRow("F9") << 120 << u"F9"_qs;
    QTest::newRow("F12") << 123 << u"F12"_qs;
    // The modifier is added to the key's number: 8192 for Shift plus 118 for F7 gives 8310.
    QTest::newRow("Shift+F7") << 8310 << u"Shift+F7"_qs;
    QTest::newRow("Shift+F8") << 8311 << u"Shift+F8"_qs;
    QTest::newRow("Ctrl+A") << (16384 + 'A') << u"Ctrl+A"_qs;
    // The text names the modifiers in the fixed order Shift, Ctrl, Alt, whatever the order of the
    // sum.
    QTest::newRow("Shift+Ctrl+Alt+Del")
        << (8192 + 16384 + 32768 + 0x2E) << u"Shift+Ctrl+Alt+Del"_qs;
    QTest::newRow("Enter") << 0x0D << u"Enter"_qs;
    QTest::newRow("none") << 0 << QString();
    // A key that has no name gives an empty text, the same as no shortcut at all.
    QTest::newRow("a key without a name") << 0x07 << QString();
}

void TestKeyText::text() {
    QFETCH(int, shortcut);
    QFETCH(QString, text);
    QCOMPARE(ShortCutToText(TShortCut(shortcut)), text);
}

void TestKeyText::fromKeyEvent_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("shortcut");
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << 112;
    QTest::newRow("Shift+F7") << int(Qt::Key_F7) << int(Qt::ShiftModifier) << 8310;
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << (16384 + 'S');
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << (32768 + 115);
    // The keypad flag adds nothing to the number, so both Enter keys give the same shortcut.
    QTest::newRow("Keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0x0D;
    // A key without a number of its own gives 0, which stands for no shortcut.
    QTest::newRow("no virtual key") << int(Qt::Key_Eacute) << int(Qt::NoModifier) << 0;
}

void TestKeyText::fromKeyEvent() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, shortcut);
    // The table holds plain ints, so the modifiers are turned back into Qt flags here.
    const QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(int(ShortCutOf(e)), shortcut);
}

QTEST_APPLESS_MAIN(TestKeyText)
#include "test_KeyText.moc"
