// The entry controls as a user drives them: Enter and the arrows with wrap-around, auto-skip,
// left padding and a vetoed exit on leaving, the default input method, and the code page:
// Big5 byte limits for typed, pasted and input-method text, refused characters named in the
// window's message panel, and Big5 bytes kept as they came.
#include "framework/QelHCtrls.h"
#include "framework/QelUtils.h"

#include "platform/os/Registry.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// A window with a message panel, as the base form offers it.
class MessageWindow : public QWidget {
    Q_OBJECT
public:
    QStringList messages;
public slots:
    void ShowMsg(const QString& text) { messages.append(text); }
};

namespace {

// Sends one key press per QChar with key code 0, since a Chinese character has no key of its own
// and the text in the event is what counts. A character outside the basic plane would be split
// into two presses.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the result can be checked on the next line and the event
        // can live on the stack.
        QApplication::sendEvent(w, &press);
    }
}

// Delivers the whole string in a single event, as an input method does on commit, so a limit or
// refusal has to deal with all of it together.
void commitIme(QWidget* w, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// Every test and data row gets a new window with three edits. The window owns them; m_edits only
// points at them.
class TestQelCtrls : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enterAndArrowsMoveWithWrap_data();
    void enterAndArrowsMoveWithWrap();
    void tabOnEnterOff();
    void autoSkipOnKeystrokeAfterFull();
    void padOnExit_data();
    void padOnExit();
    void vetoKeepsFocusAfterPadding();
    void defaultIme();
    void byteLimit_data();
    void byteLimit();
    void unencodableRefused_data();
    void unencodableRefused();
    void upperCase();
    void maskedTyping();
    void valueBytesKeptUntilEdited();

private:
    std::unique_ptr<MessageWindow> m_window;
    QList<THMaskEdit*> m_edits;
};

void TestQelCtrls::init() {
    m_window = std::make_unique<MessageWindow>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_edits.clear();
    // Three is the smallest number that tells the directions apart: with two fields and wrapping,
    // Up and Down would reach the same one. Creation order gives the tab order 0, 1, 2.
    for (int i = 0; i < 3; ++i) {
        auto* e = new THMaskEdit(m_window.get());
        e->setObjectName(QStringLiteral("edit%1").arg(i));
        layout->addWidget(e);
        m_edits.append(e);
    }
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    // Widgets take keyboard focus only in the active window, and activation may come late, so the
    // focus is set after this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edits[0]->setFocus();
    QTRY_VERIFY(m_edits[0]->hasFocus());
}

void TestQelCtrls::cleanup() {
    // The list is emptied first, as its pointers die with the window on the next line.
    m_edits.clear();
    m_window.reset();
}

// from and to are indexes into m_edits. Going down from 2 gives (2 + 1) % 3 = 0, and going up from
// 0 gives 2.
void TestQelCtrls::enterAndArrowsMoveWithWrap_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    QTest::newRow("Enter") << 0 << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("Enter in the last field wraps") << 2 << int(Qt::Key_Return) << 0 << 0;
    // Qt reports the keypad's Enter as a separate key with a modifier set, so it needs its own
    // row.
    QTest::newRow("keypad Enter") << 1 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 2;
    QTest::newRow("Down") << 1 << int(Qt::Key_Down) << 0 << 2;
    QTest::newRow("Down in the last field wraps") << 2 << int(Qt::Key_Down) << 0 << 0;
    QTest::newRow("Up") << 2 << int(Qt::Key_Up) << 0 << 1;
    QTest::newRow("Up in the first field wraps") << 0 << int(Qt::Key_Up) << 0 << 2;
    QTest::newRow("Shift+Up") << 1 << int(Qt::Key_Up) << int(Qt::ShiftModifier) << 0;
}

void TestQelCtrls::enterAndArrowsMoveWithWrap() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    m_edits[from]->setFocus();
    QTRY_VERIFY(m_edits[from]->hasFocus());
    QTest::keyClick(m_edits[from], Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(m_edits[to]->hasFocus());
}

// With the option off, neither Enter nor Down may leave the field.
void TestQelCtrls::tabOnEnterOff() {
    m_edits[0]->setTabOnEnter(false);
    m_edits[0]->setText(QStringLiteral("abc"));
    m_edits[0]->setCursorPosition(3);
    QTest::keyClick(m_edits[0], Qt::Key_Return);
    QTest::keyClick(m_edits[0], Qt::Key_Down);
    QVERIFY(m_edits[0]->hasFocus());
}

void TestQelCtrls::autoSkipOnKeystrokeAfterFull() {
    THMaskEdit* e = m_edits[0];
    e->setAutoSkip(true);
    e->setMaxLength(5);
    // The fifth character fills the field but does not move the focus; it takes one keystroke
    // more.
    QTest::keyClicks(e, QStringLiteral("12345"));
    QVERIFY(e->hasFocus());  // full, but the focus stays
    QTest::keyClicks(e, QStringLiteral("6"));
    QTRY_VERIFY(m_edits[1]->hasFocus());
    QCOMPARE(e->Text(), u"12345"_qs);
    QCOMPARE(m_edits[1]->Text(), QString());  // the sixth keystroke is typed nowhere
    // Without AutoSkip a full field keeps the focus.
    QTest::keyClicks(m_edits[1], QStringLiteral("123456"));
    QVERIFY(m_edits[1]->hasFocus());
}

void TestQelCtrls::padOnExit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("after");
    // Padding goes on the left up to MaxLength: 5 - 3 = 2 fill characters in front of "123".
    QTest::newRow("short") << u"123"_qs << false << u"00123"_qs;
    QTest::newRow("full") << u"12345"_qs << false << u"12345"_qs;
    // An empty field stays empty instead of becoming "00000", so a blank entry can still be told
    // from zero.
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("read-only") << u"123"_qs << true << u"123"_qs;
}

void TestQelCtrls::padOnExit() {
    QFETCH(QString, typed);
    QFETCH(bool, readOnly);
    QFETCH(QString, after);
    THMaskEdit* e = m_edits[0];
    e->setAddChar(u'0');
    e->setMaxLength(5);
    e->setText(typed);
    e->setReadOnly(readOnly);
    // Leaves by Tab, so padding is seen to depend on leaving the field and not on the Enter
    // handling.
    QTest::keyClick(e, Qt::Key_Tab);
    QTRY_VERIFY(m_edits[1]->hasFocus());
    QCOMPARE(e->Text(), after);
}

void TestQelCtrls::vetoKeepsFocusAfterPadding() {
    THMaskEdit* e = m_edits[0];
    e->setAddChar(u'0');
    e->setMaxLength(5);
    QString seen;
    int asked = 0;
    // The handler vetoes through the reference argument. It keeps the text it was shown, which
    // proves that padding comes before the question.
    e->OnValid = [&](QObject* sender, bool& canLeave) {
        QCOMPARE(sender, e);
        seen = e->Text();
        ++asked;
        canLeave = false;
    };
    QTest::keyClicks(e, QStringLiteral("123"));
    QTest::keyClick(e, Qt::Key_Return);
    // One attempt to leave asks once, although both the key press and the change of focus are
    // involved.
    QCOMPARE(asked, 1);
    QCOMPARE(seen, u"00123"_qs);
    QTRY_VERIFY(e->hasFocus());
    QVERIFY(!m_edits[1]->hasFocus());
    // Once the handler allows it, the focus goes on.
    e->OnValid = [](QObject*, bool&) {};
    // The new handler leaves its argument untouched, so the focus moves on only if canLeave comes
    // in as true.
    QTest::keyClick(e, Qt::Key_Return);
    QTRY_VERIFY(m_edits[1]->hasFocus());
}

void TestQelCtrls::defaultIme() {
    QTemporaryDir dir;
    // Points the registry at a file in a new, empty directory, so no stored settings take part. It
    // has to happen before LoadDefaultIme() reads them.
    TRegistry::SetStorePath(dir.filePath(QStringLiteral("registry.ini")));
    LoadDefaultIme();
    // Not the first field, which has had the focus since init(): the test needs this one to gain
    // it later.
    THMaskEdit* e = m_edits[1];
    e->Loaded();  // UseDefaultIME off: nothing changes
    QCOMPARE(e->ImeMode(), imDontCare);
    QCOMPARE(e->ImeName(), QString());
    e->setUseDefaultIME(true);
    // Loaded() is called again because setting the option does not apply the default by itself.
    e->Loaded();
    QCOMPARE(e->ImeMode(), imChinese);
    QCOMPARE(e->ImeName(), u"注音"_qs);
    // The name is asked for when the field takes the focus; the platform has no such input
    // method here, so nothing is switched and typing goes on.
    QStringList asked;
    // Stands in for the platform's switching and notes each name asked for. Returning false
    // reports that the switch did not happen.
    inputmethod::setSwitcher([&](const QString& name) {
        asked.append(name);
        return false;
    });
    e->setFocus();
    QTRY_VERIFY(e->hasFocus());
    QCOMPARE(asked, QStringList{u"注音"_qs});
    // The switcher, the store path and the default input method are global, and the lambda refers
    // to a local list, so all are reset before the test ends.
    inputmethod::setSwitcher({});
    TRegistry::SetStorePath({});
    ClearDefaultIme();
}

// The limit is 4 bytes. A Chinese character takes two in Big5 and an ASCII letter one, so "中文字"
// (6) stops at "中文", and "A中B" is already full with 1 + 2 + 1.
void TestQelCtrls::byteLimit_data() {
    QTest::addColumn<int>("route");  // 0 keys, 1 paste, 2 input method
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("typed Chinese") << 0 << u"中文字"_qs << u"中文"_qs;
    QTest::newRow("typed mixed") << 0 << u"A中B文"_qs << u"A中B"_qs;
    QTest::newRow("pasted, cut to fit") << 1 << u"ABCDEFG"_qs << u"ABCD"_qs;
    // "A中文" is 5 bytes. Cutting at 4 would split 文, so the text ends after 3 bytes.
    QTest::newRow("pasted Chinese, no half character") << 1 << u"A中文"_qs << u"A中"_qs;
    QTest::newRow("input method") << 2 << u"注音輸入"_qs << u"注音"_qs;
}

void TestQelCtrls::byteLimit() {
    QFETCH(int, route);
    QFETCH(QString, input);
    QFETCH(QString, text);
    THMaskEdit* e = m_edits[0];
    // Counted in Big5 bytes, not in characters.
    e->setMaxLength(4);
    if (route == 0)
        typeText(e, input);
    else if (route == 1) {
        QApplication::clipboard()->setText(input);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    } else {
        commitIme(e, input);
    }
    QCOMPARE(e->Text(), text);
    QVERIFY(m_window->messages.isEmpty());  // over the limit: a beep, no message
}

void TestQelCtrls::unencodableRefused_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("masked");
    QTest::newRow("typed") << 0 << false;
    QTest::newRow("pasted") << 1 << false;
    QTest::newRow("input method") << 2 << false;
    QTest::newRow("typed under a mask") << 0 << true;
    QTest::newRow("input method under a mask") << 2 << true;
}

void TestQelCtrls::unencodableRefused() {
    QFETCH(int, route);
    QFETCH(bool, masked);
    THMaskEdit* e = m_edits[0];
    e->setMaxLength(20);
    // Six optional places for any character; the 0 leaves literals out of the saved text and the
    // underscore shows an empty place. The mask is set before the text, so the text is entered
    // under it.
    if (masked) e->setEditMask(QStringLiteral("cccccc;0;_"));
    e->setText(QStringLiteral("王大"));
    const QString before = e->EditText();
    // Created after the text is set, so it counts only changes caused by the refused input.
    QSignalSpy changed(e, &TCustomMaskEdit::changed);
    const QString bad = QStringLiteral("林堃");  // 堃 is not in code page 950
    // Typed keys arrive one at a time and 林 alone would be accepted, so only 堃 is typed. Paste and
    // input method bring both characters together, and the bad one must refuse them all.
    if (route == 0)
        typeText(e, bad.right(1));
    else if (route == 1) {
        QApplication::clipboard()->setText(bad);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    } else {
        commitIme(e, bad);
    }
    // EditText includes the mask's blanks, so a shifted or half-filled mask would be noticed as
    // well.
    QCOMPARE(e->EditText(), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_window->messages.size(), 1);
    QVERIFY2(m_window->messages.first().contains(u"堃"_qs), qPrintable(m_window->messages.first()));
}

void TestQelCtrls::upperCase() {
    THMaskEdit* e = m_edits[0];
    e->setCharCase(ecUpperCase);
    e->setMaxLength(10);
    QTest::keyClicks(e, QStringLiteral("ab1c"));
    QCOMPARE(e->Text(), u"AB1C"_qs);
    THMaskEdit* code = m_edits[1];
    code->setCharCase(ecUpperCase);
    // The backslash makes the hyphen a literal. Under this mask upper case must still apply, and
    // two letters fill only the first two places.
    code->setEditMask(QStringLiteral("aaaa.aa.aa.aa.a\\-a;0;_"));
    code->setFocus();
    code->setCursorPosition(0);
    QTest::keyClicks(code, QStringLiteral("ab"));
    QCOMPARE(code->Text(), u"AB"_qs);
    QCOMPARE(code->EditText(), u"AB__.__.__.__._-_"_qs);
}

void TestQelCtrls::maskedTyping() {
    THMaskEdit* e = m_edits[0];
    e->setEditMask(QStringLiteral("9999.99.99.99.9\\-a;0;_"));
    e->setCursorPosition(0);
    QTest::keyClicks(e, QStringLiteral("1234x56"));  // x does not fit a digit place
    // After four digits the typing jumps over the dot, so 56 lands in the second group. Text
    // leaves the dots out because of the 0 in the mask.
    QCOMPARE(e->EditText(), u"1234.56.__.__._-_"_qs);
    QCOMPARE(e->Text(), u"123456"_qs);
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->Text(), u"12345"_qs);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QCOMPARE(e->Text(), QString());
    // Deleting everything clears the places but keeps the literals.
    QCOMPARE(e->EditText(), u"____.__.__.__._-_"_qs);
    e->setText(QStringLiteral("123456789012"));
    // The mask has 4 + 2 + 2 + 2 + 1 + 1 = 12 places, so twelve digits fill it exactly.
    QCOMPARE(e->EditText(), u"1234.56.78.90.1-2"_qs);
}

void TestQelCtrls::valueBytesKeptUntilEdited() {
    THMaskEdit* e = m_edits[0];
    e->setMaxLength(20);
    // "許功" then a lead byte with no trail byte: not valid Big5.
    const QByteArray raw = QByteArray::fromHex(
        "b35ca55c"
        "ff");
    e->setValueBytes(raw);
    // Read back before any edit, the bytes must be the same five, including the ff that stands for
    // no character.
    QCOMPARE(e->valueBytes(), raw);
    QVERIFY(e->Text().startsWith(u"許功"_qs));
    // Places the cursor after 許功 and before the stray byte.
    e->setCursorPosition(2);
    typeText(e, QStringLiteral("蓋"));
    const QByteArray edited = e->valueBytes();
    // 蓋 is bb5c and follows the two untouched characters. All three have 5c, the ASCII backslash,
    // as their second byte, which code treating the bytes as ASCII would mishandle.
    QVERIFY(edited.startsWith(QByteArray::fromHex("b35ca55cbb5c")));
    // A conversion that replaces what it cannot represent would leave a question mark for the
    // stray byte.
    QVERIFY(!edited.contains('?'));
    e->setValueBytes(QByteArray::fromHex("a4a4a4e5"));
    QCOMPARE(e->Text(), u"中文"_qs);
    e->setText(QStringLiteral("中"));
    // Setting the text replaces the kept bytes: only 中 (a4a4) is left, with nothing of the earlier
    // a4e5.
    QCOMPARE(e->valueBytes(), QByteArray::fromHex("a4a4"));
}

QTEST_MAIN(TestQelCtrls)
#include "test_QelCtrls.moc"
