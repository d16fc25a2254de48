// The edit-mask engine on the masks the windows use: typing (with skipped positions and
// backspace), the screen form and the text with its trimming rules, and setting a text.
#include "platform/text/EditMask.h"

#include <QTest>

namespace {

// Types a sequence into the mask: '>' moves the caret one position right (a skipped position),
// '<' is Backspace; every other character is typed. Refused characters leave the caret.
MaskedText typeInto(const QString& mask, const QString& keys, int* refused = nullptr) {
    // The braces matter: with round brackets this line would declare a function named m instead of
    // an object.
    MaskedText m{EditMask(mask)};
    int caret = 0, bad = 0;
    for (QChar c : keys) {
        if (c == u'>') {
            // The caret counts literals as positions too and may stand at length(), one past the
            // last place, but no further.
            caret = qMin(caret + 1, m.mask().length());
        } else if (c == u'<') {
            // backspace() returns the new caret, so a literal it steps over needs no care here.
            caret = m.backspace(caret);
        } else {
            // type() returns the caret after the character, with a literal that follows already
            // passed, or a negative number when it refuses the character.
            const int next = m.type(caret, c);
            if (next < 0)
                ++bad;
            else
                caret = next;
        }
    }
    if (refused) *refused = bad;
    return m;
}

}  // namespace

// QTest pairs each slot with the _data slot of the same name and runs it once per row, so the
// names must stay in step.
class TestEditMask : public QObject {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void setText_data();
    void setText();
    void parsing();
};

// The values of a row must follow the order and types of these columns, because typing() fetches
// them by name and type.
void TestEditMask::typing_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refused");

    // The fields after the places are split by ';': 0 leaves the literals out of the text, and '_'
    // shows an empty place.
    const QString ymd = QStringLiteral("!999/99/99;0;_");
    QTest::newRow("ymd full") << ymd << u"0900101"_qs << u"090/01/01"_qs << u"0900101"_qs << 0;
    // After 090 the caret has already passed the slash, yet typing '/' there must be taken without
    // a refusal and must change no place.
    QTest::newRow("ymd literals typed over")
        << ymd << u"090/01/01"_qs << u"090/01/01"_qs << u"0900101"_qs << 0;
    QTest::newRow("ymd empty") << ymd << QString() << u"___/__/__"_qs << QString() << 0;
    // The "!" trims blanks at the front only: a missing last digit stays a blank at the end.
    QTest::newRow("ymd partly") << ymd << u"090010"_qs << u"090/01/0_"_qs << u"090010 "_qs << 0;
    // A typed space is accepted in a '9' place and moves the caret on, so the 9 lands in the
    // second place. The text then loses that front blank.
    QTest::newRow("ymd leading blank")
        << ymd << u" 900101"_qs << u"_90/01/01"_qs << u"900101"_qs << 0;
    // After 090 the caret is at 4, past the slash. The '>' takes it to 5, so the 1 goes there and
    // the skipped place reads back as a space.
    QTest::newRow("ymd skipped inside")
        << ymd << u"090>1"_qs << u"090/_1/__"_qs << u"090 1  "_qs << 0;
    // The x is counted but does not move the caret, so the 0 after it still fills the third place.
    QTest::newRow("ymd letter refused")
        << ymd << u"09x0"_qs << u"090/__/__"_qs << u"090    "_qs << 1;
    // The first backspace clears the 1 at position 4, the second steps over the slash and clears
    // the 0 at position 2, where the 2 is then typed.
    QTest::newRow("ymd backspace") << ymd << u"0901<<2"_qs << u"092/__/__"_qs << u"092    "_qs << 0;
    // Seven digits fill the mask, so the eighth finds no place and is refused without changing the
    // last one.
    QTest::newRow("ymd over the end")
        << ymd << u"09001019"_qs << u"090/01/01"_qs << u"0900101"_qs << 1;
    QTest::newRow("ym") << u"!999/99;0;_"_qs << u"09002"_qs << u"090/02"_qs << u"09002"_qs << 0;
    QTest::newRow("md") << u"!99/99;0;_"_qs << u"0229"_qs << u"02/29"_qs << u"0229"_qs << 0;
    QTest::newRow("chinese ymd") << u"!999年99月99日;0;_"_qs << u"0900101"_qs << u"090年01月01日"_qs
                                 << u"0900101"_qs << 0;
    QTest::newRow("chinese ym") << u"!999年99月;0;_"_qs << u"09002"_qs << u"090年02月"_qs
                                << u"09002"_qs << 0;
    // Without "!" the blanks at the end go and those at the front stay.
    QTest::newRow("chinese md partly")
        << u"99月99日;0;_"_qs << u"02"_qs << u"02月__日"_qs << u"02"_qs << 0;
    // The typed space is kept as a real character of the text, because only "!" takes blanks off
    // the front.
    QTest::newRow("chinese md leading blank")
        << u"99月99日;0;_"_qs << u" 229"_qs << u"_2月29日"_qs << u" 229"_qs << 0;
    // The doubled backslash reaches the mask as one and makes '-' a literal. The last place is
    // 'a', which takes letters as well as digits.
    const QString code = QStringLiteral("9999.99.99.99.9\\-a;0;_");
    QTest::newRow("code digits") << code << u"123456789012"_qs << u"1234.56.78.90.1-2"_qs
                                 << u"123456789012"_qs << 0;
    QTest::newRow("code letter at the end")
        << code << u"12345678901A"_qs << u"1234.56.78.90.1-A"_qs << u"12345678901A"_qs << 0;
    QTest::newRow("code letter in a digit place")
        << code << u"123A"_qs << u"123_.__.__.__._-_"_qs << u"123"_qs << 1;
    QTest::newRow("code short") << code << u"1234"_qs << u"1234.__.__.__._-_"_qs << u"1234"_qs << 0;
    const QString alnum = QStringLiteral("aaaa.aa.aa.aa.a\\-a;0;_");
    QTest::newRow("alnum") << alnum << u"AB12cd34EF5g"_qs << u"AB12.cd.34.EF.5-g"_qs
                           << u"AB12cd34EF5g"_qs << 0;
    // Here '-' is refused, unlike the typed slash in the date row, because the caret after A
    // stands in the middle of a group and has passed no literal.
    QTest::newRow("alnum punctuation refused")
        << alnum << u"A-B"_qs << u"AB__.__.__.__._-_"_qs << u"AB"_qs << 1;
    // The ">" takes up no position itself; it turns the letters typed after it into capitals.
    QTest::newRow("case switch") << u">aaa;0;_"_qs << u"abc"_qs << u"ABC"_qs << u"ABC"_qs << 0;
    // The blank character is for display only: the empty second place is '*' on screen but a space
    // in the text. Trimming the end stops at the kept slash, which leaves "1 /".
    QTest::newRow("own blank, literals kept")
        << u"99/99;1;*"_qs << u"1"_qs << u"1*/**"_qs << u"1 /"_qs << 0;
    // A '0' place refuses the space that a '9' place takes, so the 1 still goes into the first
    // place.
    QTest::newRow("required digit takes no blank")
        << u"000;0;_"_qs << u" 1"_qs << u"1__"_qs << u"1"_qs << 1;
}

void TestEditMask::typing() {
    QFETCH(QString, mask);
    QFETCH(QString, keys);
    QFETCH(QString, display);
    QFETCH(QString, text);
    QFETCH(int, refused);
    // No row expects -1, so the last comparison can hold only if typeInto stored its count.
    int bad = -1;
    const MaskedText m = typeInto(mask, keys, &bad);
    QCOMPARE(m.display(), display);
    QCOMPARE(m.text(), text);
    QCOMPARE(bad, refused);
}

void TestEditMask::setText_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("textBack");

    const QString ymd = QStringLiteral("!999/99/99;0;_");
    QTest::newRow("ymd") << ymd << u"0900101"_qs << u"090/01/01"_qs << u"0900101"_qs;
    // With "!" a shorter text is right-aligned, so it reads back the same.
    QTest::newRow("ymd six digits") << ymd << u"900101"_qs << u"_90/01/01"_qs << u"900101"_qs;
    // The space at the end counts as a seventh character, so nothing is shifted to the right and
    // the last place stays empty.
    QTest::newRow("ymd blank at the end")
        << ymd << u"900101 "_qs << u"900/10/1_"_qs << u"900101 "_qs;
    // Characters beyond the seventh place are dropped without an error.
    QTest::newRow("ymd too long") << ymd << u"09001019"_qs << u"090/01/01"_qs << u"0900101"_qs;
    QTest::newRow("ymd empty") << ymd << QString() << u"___/__/__"_qs << QString();
    QTest::newRow("md left-aligned")
        << u"99月99日;0;_"_qs << u"02"_qs << u"02月__日"_qs << u"02"_qs;
    QTest::newRow("code") << u"9999.99.99.99.9\\-a;0;_"_qs << u"12345678901A"_qs
                          << u"1234.56.78.90.1-A"_qs << u"12345678901A"_qs;
    // With kept literals the text given must hold the slash too, and it lands on the mask's own
    // slash.
    QTest::newRow("literals kept") << u"99/99;1;_"_qs << u"12/34"_qs << u"12/34"_qs << u"12/34"_qs;
}

void TestEditMask::setText() {
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QString, textBack);
    MaskedText m{EditMask(mask)};
    m.setText(text);
    QCOMPARE(m.display(), display);
    QCOMPARE(m.text(), textBack);
}

void TestEditMask::parsing() {
    const EditMask ymd(u"!999/99/99;0;_");
    QVERIFY(ymd.trimLeading());
    QVERIFY(!ymd.keepLiterals());
    // Seven digit places and two slashes make 9; the "!" is a switch and takes no position.
    QCOMPARE(ymd.length(), 9);
    QCOMPARE(ymd.inputCount(), 7);
    QCOMPARE(ymd.blank(), QChar(u'_'));
    // Without the last two fields the literals are kept, the blank is '_'.
    const EditMask plain(u"999-99");
    QVERIFY(plain.keepLiterals());
    QVERIFY(!plain.trimLeading());
    QCOMPARE(plain.blank(), QChar(u'_'));
    // "\" makes ';' a literal of the positions, not a field separator.
    const EditMask escaped(u"9\\;9;0;#");
    // The positions are 9, ';' and 9. The backslash only marks the character after it and is not
    // counted.
    QCOMPARE(escaped.length(), 3);
    QCOMPARE(escaped.literal(1), QChar(u';'));
    QCOMPARE(escaped.blank(), QChar(u'#'));
    QVERIFY(EditMask().isEmpty());
    QVERIFY(EditMask(u"").isEmpty());
}

QTEST_APPLESS_MAIN(TestEditMask)
#include "test_EditMask.moc"
