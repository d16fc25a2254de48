/*
 * Checks the cp950 functions between QString text and double-byte Big5 bytes, from tables of rows
 * and literal expected values. Qt Test runs each slot whose name ends in _data first and then
 * calls the slot without that ending once per row, where QFETCH reads the columns by name and
 * type. Encodable text must survive the round trip, while text that can't be encoded must be
 * reported with its position and left out. Damaged bytes must decode to U+FFFD with a lossy flag.
 * The cutting tests hold both bytes and text to a byte limit without splitting a character.
 */
#include "platform/text/Cp950.h"

#include <QTest>

class TestCp950 : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void unencodable_data();
    void unencodable();
    void decode_data();
    void decode();
    void cut_data();
    void cut();
    void cutText();
};

void TestCp950::encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << u"TA1234 x=y;"_qs << QByteArray("TA1234 x=y;");
    // The second byte of each of these characters is 0x5C, the ASCII backslash, so code that
    // looked at single bytes would take half a character for an escape.
    QTest::newRow("trail byte 0x5C") << u"許功蓋"_qs << QByteArray("\xB3\x5C\xA5\x5C\xBB\x5C");
    QTest::newRow("trail bytes ] [ A") << u"也久乙"_qs << QByteArray("\xA4\x5D\xA4\x5B\xA4\x41");
    QTest::newRow("fullwidth v") << u"ｖ"_qs << QByteArray("\xA2\xFE");
    QTest::newRow("ideographic space") << u"\u3000"_qs << QByteArray("\xA1\x40");
    QTest::newRow("euro") << u"€"_qs << QByteArray("\xA3\xE1");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x5C1"
    // would be one escape and not 0x5C followed by "1".
    QTest::newRow("mixed") << u"A許1"_qs
                           << QByteArray(
                                  "A\xB3\x5C"
                                  "1");
    // Empty text is a success: encode must return an optional that holds an empty array, not an
    // empty optional.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestCp950::encode() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> out = cp950::encode(text);
    QVERIFY(out);
    QCOMPARE(*out, bytes);
    QCOMPARE(cp950::encodeChecked(text), bytes);
    QCOMPARE(cp950::byteLength(text), bytes.size());
    QVERIFY(!cp950::findUnencodable(text));
    // Starts at the wrong answer, so the check below passes only if decode itself clears the flag.
    bool lossy = true;
    QCOMPARE(cp950::decode(bytes, &lossy), text);
    QVERIFY(!lossy);
    QVERIFY(cp950::isValid(bytes));
}

void TestCp950::unencodable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<uint>("ch");
    QTest::addColumn<QByteArray>("kept");  // what encodeChecked keeps
    QTest::newRow("堃 after ascii") << u"ab堃c"_qs << qsizetype(2) << 0x5803u << QByteArray("abc");
    QTest::newRow("峯 after Big5")
        << u"許峯"_qs << qsizetype(1) << 0x5CEFu << QByteArray("\xB3\x5C");
    QTest::newRow("U+9FA5") << u"\u9FA5"_qs << qsizetype(0) << 0x9FA5u << QByteArray();
    // The index counts UTF-16 units, but the character is reported whole: both surrogates at 1 and
    // 2 become 0x1F600, and both go from the kept bytes.
    QTest::newRow("emoji") << u"x😀y"_qs << qsizetype(1) << 0x1F600u << QByteArray("xy");
    // ICU would drop these silently.
    QTest::newRow("default ignorable U+FFF6")
        << u"a\uFFF6b"_qs << qsizetype(1) << 0xFFF6u << QByteArray("ab");
    QTest::newRow("zero width space")
        << u"許\u200B"_qs << qsizetype(1) << 0x200Bu << QByteArray("\xB3\x5C");
    QTest::newRow("byte order mark") << u"\uFEFFx"_qs << qsizetype(0) << 0xFEFFu << QByteArray("x");
    // An unpaired surrogate is reported as its own value and dropped, and the "b" after it is
    // still kept.
    QTest::newRow("lone surrogate")
        << (u"a"_qs + QChar(0xD800) + u"b"_qs) << qsizetype(1) << 0xD800u << QByteArray("ab");
    QTest::newRow("lone surrogate at end")
        << (u"a"_qs + QChar(0xDBFF)) << qsizetype(1) << 0xDBFFu << QByteArray("a");
}

void TestCp950::unencodable() {
    QFETCH(QString, text);
    QFETCH(qsizetype, index);
    QFETCH(uint, ch);
    QFETCH(QByteArray, kept);
    // Neither start value matches a row, so encode has to fill in both members when it fails.
    cp950::Unencodable bad{-1, 0};
    QVERIFY(!cp950::encode(text, &bad));
    QCOMPARE(bad.index, index);
    QCOMPARE(uint(bad.ch), ch);
    const std::optional<cp950::Unencodable> found = cp950::findUnencodable(text);
    QVERIFY(found);
    QCOMPARE(uint(found->ch), ch);
    // Never a '?' in place of the character.
    QCOMPARE(cp950::encodeChecked(text), kept);
    QVERIFY(!cp950::encodeChecked(text).contains('?'));
    // The refused character still counts as two bytes: "ab堃c" keeps 3 bytes but has length 5. The
    // emoji also adds 2, not 2 for each surrogate.
    QCOMPARE(cp950::byteLength(text), kept.size() + 2);

    const QString message = cp950::unencodableMessage(bad.ch);
    QVERIFY2(message.contains(QStringLiteral("U+%1").arg(ch, 4, 16, QLatin1Char('0')).toUpper()),
             qPrintable(message));
    // A lone surrogate is no character that a message could show, so for those rows the code
    // number is enough.
    if (ch < 0xD800 || ch > 0xDFFF) QVERIFY(message.contains(QString::fromUcs4(&bad.ch, 1)));
}

void TestCp950::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lossy");
    QTest::newRow("0x80 and 0xFF are single bytes")
        << QByteArray("\x80\xFF") << u"\u0080\uF8F8"_qs << false;
    // 0x30 can't be a trail byte, so the lead alone becomes U+FFFD and 0x30 is read again as "0".
    QTest::newRow("bad trail keeps the next byte")
        << QByteArray("\xA4\x30") << u"\uFFFD0"_qs << true;
    QTest::newRow("lead at the end") << QByteArray("ab\xA4") << u"ab\uFFFD"_qs << true;
    QTest::newRow("bad in the middle")
        << QByteArray("\xB3\x5C\xA4\x20\xA5\x5C") << u"許\uFFFD 功"_qs << true;
}

void TestCp950::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, lossy);
    bool wasLossy = !lossy;
    QCOMPARE(cp950::decode(bytes, &wasLossy), text);
    QCOMPARE(wasLossy, lossy);
    QCOMPARE(cp950::isValid(bytes), !lossy);
    // The "x" already there must survive, since appendUtf8 adds to the array and doesn't replace
    // it.
    QByteArray utf8("x");
    cp950::appendUtf8(bytes, utf8, &wasLossy);
    QCOMPARE(utf8, "x" + text.toUtf8());
    QCOMPARE(wasLossy, lossy);
}

void TestCp950::cut_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("max");
    QTest::addColumn<QByteArray>("cut");
    const QByteArray xgg("\xB3\x5C\xA5\x5C\xBB\x5C");  // 許功蓋
    QTest::newRow("inside a character") << xgg << 3 << xgg.left(2);
    QTest::newRow("at a boundary") << xgg << 4 << xgg.left(4);
    QTest::newRow("longer than the text") << xgg << 58 << xgg;
    QTest::newRow("one byte") << xgg << 1 << QByteArray();
    QTest::newRow("zero") << xgg << 0 << QByteArray();
    QTest::newRow("ascii then Big5") << QByteArray("a\xB3\x5C") << 2 << QByteArray("a");
    QTest::newRow("0x80 is one byte") << QByteArray("\x80\x80\x80") << 2 << QByteArray("\x80\x80");
    // The limit covers all 3 bytes, so nothing is cut and the unfinished lead stays as it was.
    QTest::newRow("lead at the end stays") << QByteArray("ab\xA4") << 3 << QByteArray("ab\xA4");
}

void TestCp950::cut() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, max);
    QFETCH(QByteArray, cut);
    QCOMPARE(cp950::cut(bytes, max), cut);
}

void TestCp950::cutText() {
    // The limit counts encoded bytes: "a" and two characters take 1 + 2 + 2 = 5, and a third would
    // need 7, so a limit of 6 leaves one byte unused.
    QCOMPARE(cp950::cutText(u"a許功蓋"_qs, 6), u"a許功"_qs);
    QCOMPARE(cp950::cutText(u"a許功蓋"_qs, 4), u"a許"_qs);
    QCOMPARE(cp950::cutText(u"許功蓋abc"_qs, 7), u"許功蓋a"_qs);
    QCOMPARE(cp950::cutText(u"ab"_qs, 58), u"ab"_qs);
}

QTEST_APPLESS_MAIN(TestCp950)
#include "test_Cp950.moc"
