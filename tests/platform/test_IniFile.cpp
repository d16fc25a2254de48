/*
 * Checks an INI document held as raw bytes: how it is parsed, looked up, changed and written back,
 * with names compared regardless of case and Big5 characters kept whole. Most tests parse a byte
 * string or start empty, change it through setValue, eraseSection or a section writer, and compare
 * serialize() with the exact bytes expected. That comparison also guards comments, blank lines and
 * sections that were not touched. The last tests go through real files and a device that runs
 * full, where a failed save must report an error and leave the old content alone.
 */
#include "platform/text/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/common/TestFiles.h"

#include <unistd.h>

using testfiles::readAll;
using testfiles::writeFile;

namespace {

// A device that accepts limit bytes and then fails, like a diskette that fills up.
class FailDevice : public QIODevice {
public:
    // Opens itself, since QIODevice::write() refuses a device that is not open for writing.
    explicit FailDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
    // Holds what was accepted so far; its size against limit_ decides how much room is left.
    QByteArray written;

protected:
    // QIODevice leaves readData pure virtual, so it must be defined even for a device that is only
    // written.
    qint64 readData(char*, qint64) override { return -1; }
    // Takes what still fits and reports the shorter count, and fails only on the next call. With
    // limit 1 and 10 bytes offered it returns 1, then -1, so a writer must look at the count and
    // not just for -1.
    qint64 writeData(const char* data, qint64 len) override {
        const qint64 room = limit_ - written.size();
        if (room <= 0) {
            // Sets the text that errorString() gives for this device, so the writer has a reason
            // to pass on.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = std::min(room, len);
        written.append(data, n);
        return n;
    }

private:
    qint64 limit_;
};

}  // namespace

// The tests build their own documents and temporary folders and share no state, so they can run in
// any order or alone.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readRules_data();
    void readRules();
    void namesFoldAsTheyCompare_data();
    void namesFoldAsTheyCompare();
    void valueCutAt2047_data();
    void valueCutAt2047();
    void writeRules_data();
    void writeRules();
    void lineBreakInValueStaysOneLine();
    void valuesOutliveTheDocument();
    void sectionWriter();
    void manyKeysInFileOrderAndOutOfOrder();
    void loadMissingAndUnreadable();
    void saveReplacesAtomically();
    void saveFailureKeepsOldFile();
    void writeToFailingDevice();
};

// Each row: a file, then one key asked for, its expected value and whether it exists.
void TestIniFile::readRules_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("exists");

    const QByteArray f = "[VERSION]\r\nVer=1.0\r\n[PRODUCT_DATA]\r\nList_Reason=x\r\n";
    QTest::newRow("section and key in other case")
        << f << QByteArray("version") << QByteArray("VER") << QByteArray("1.0") << true;
    QTest::newRow("List_reason is List_Reason")
        << f << QByteArray("PRODUCT_DATA") << QByteArray("List_reason") << QByteArray("x") << true;
    // The expected value is the default that readRules() passes to value(), so the text here must
    // be the same "dflt".
    QTest::newRow("missing key reads the default")
        << f << QByteArray("VERSION") << QByteArray("Nope") << QByteArray("dflt") << false;
    QTest::newRow("missing section reads the default")
        << f << QByteArray("NOPE") << QByteArray("Ver") << QByteArray("dflt") << false;
    // Blanks and tabs go from around the section name, the key and the value, while the one inside
    // "a b" stays.
    QTest::newRow("blanks around name and value")
        << QByteArray("[ S ]\r\n  Key \t=  a b \t\r\n") << QByteArray("s") << QByteArray("key")
        << QByteArray("a b") << true;
    // The order matters: blanks outside the quotes are cut first, then the pair of quotes goes,
    // and the blanks it enclosed survive.
    QTest::newRow("double quotes") << QByteArray("[S]\r\nK= \" a \" \r\n") << QByteArray("S")
                                   << QByteArray("K") << QByteArray(" a ") << true;
    QTest::newRow("single quotes") << QByteArray("[S]\r\nK='x'\r\n") << QByteArray("S")
                                   << QByteArray("K") << QByteArray("x") << true;
    // Only the outer pair is taken off, so ""x"" reads as "x" with its inner quotes.
    QTest::newRow("one pair only") << QByteArray("[S]\r\nK=\"\"x\"\"\r\n") << QByteArray("S")
                                   << QByteArray("K") << QByteArray("\"x\"") << true;
    QTest::newRow("unmatched quotes kept") << QByteArray("[S]\r\nK=\"x'\r\n") << QByteArray("S")
                                           << QByteArray("K") << QByteArray("\"x'") << true;
    // A value of one quote character starts and ends with the same byte, so it must not pass for a
    // quoted pair.
    QTest::newRow("a lone quote kept") << QByteArray("[S]\r\nK=\"\r\n") << QByteArray("S")
                                       << QByteArray("K") << QByteArray("\"") << true;
    // The key is there, so value() gives the empty text and not the default.
    QTest::newRow("empty value exists") << QByteArray("[S]\r\nK=\r\n") << QByteArray("S")
                                        << QByteArray("K") << QByteArray() << true;
    QTest::newRow("line without = is a key without value")
        << QByteArray("[S]\r\nLonely\r\n") << QByteArray("S") << QByteArray("lonely")
        << QByteArray() << true;
    QTest::newRow("comment is no key") << QByteArray("[S]\r\n;K=1\r\n") << QByteArray("S")
                                       << QByteArray(";K") << QByteArray("dflt") << false;
    // The names [S] and [s] are the same, and a lookup stops at the first of them. B stands only
    // in the second, so it is not found.
    QTest::newRow("first of two sections")
        << QByteArray("[S]\r\nA=1\r\n[T]\r\n[s]\r\nA=2\r\nB=3\r\n") << QByteArray("S")
        << QByteArray("B") << QByteArray("dflt") << false;
    QTest::newRow("first of two keys") << QByteArray("[S]\r\nA=1\r\na=2\r\n") << QByteArray("S")
                                       << QByteArray("A") << QByteArray("1") << true;
    QTest::newRow("first of two numbered keys")
        << QByteArray("[S]\r\nU1=1\r\nU2=2\r\nu1=3\r\n") << QByteArray("S") << QByteArray("U1")
        << QByteArray("1") << true;
    // The last line has no line end at all and must still be read as a key.
    QTest::newRow("LF only") << QByteArray("[S]\nA=1\nB=2") << QByteArray("S") << QByteArray("B")
                             << QByteArray("2") << true;
    // In Big5 the second byte of a character can be 0x5C, the code of a backslash, so such a byte
    // at the end of a line must not join the next line to it.
    QTest::newRow("value ending in 0x5C is no continuation")
        << QByteArray("[S]\r\nA=\xB3\x5C\xA5\x5C\xBB\x5C\r\nB=2\r\n") << QByteArray("S")
        << QByteArray("A") << QByteArray("\xB3\x5C\xA5\x5C\xBB\x5C") << true;
    // 0x5D is the code of ']', but here it is the second half of a character. The name ends only
    // at the bracket after it.
    QTest::newRow("']' as trail byte in a section name")
        << QByteArray("[\xA4\x5D]\r\nA=1\r\n") << QByteArray("\xA4\x5D") << QByteArray("A")
        << QByteArray("1") << true;
    // 乙 is A4 41: its trail byte is no capital letter to fold.
    QTest::newRow("trail byte is not folded")
        << QByteArray("[S]\r\n\xA4\x61=1\r\n") << QByteArray("S") << QByteArray("\xA4\x41")
        << QByteArray("dflt") << false;
    QTest::newRow("bytes that are not Big5 kept")
        << QByteArray("[S]\r\nA=\xFF\x80\xA4\r\n") << QByteArray("S") << QByteArray("A")
        << QByteArray("\xFF\x80\xA4") << true;
    // The lengths are given because a plain literal would end at the NUL: 5 bytes of section line,
    // 5 of "A=a", NUL and "b", and 2 of line end make 12.
    QTest::newRow("NUL inside a value") << QByteArray("[S]\r\nA=a\0b\r\n", 12) << QByteArray("S")
                                        << QByteArray("A") << QByteArray("a\0b", 3) << true;
    // A stands above the first header, so no section may claim it, yet the line must survive
    // writing back.
    QTest::newRow("key before any section is in no section")
        << QByteArray("A=1\r\n[S]\r\n") << QByteArray("S") << QByteArray("A") << QByteArray("dflt")
        << false;
}

void TestIniFile::readRules() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, exists);
    IniFile ini;
    ini.parse(file);
    QCOMPARE(ini.contains(section, key), exists);
    // The default differs from the stored values, so a key found with an empty value can be told
    // from one not found.
    QCOMPARE(ini.value(section, key, "dflt"), value);
    // Parsing and writing back unchanged loses nothing but the line ends, which become CR LF.
    QByteArray crlf = file;
    // The first step brings all line ends to LF, so that the second cannot turn an existing CR LF
    // into CR CR LF.
    crlf.replace("\r\n", "\n").replace("\n", "\r\n");
    // serialize() also ends the last line, even where the file did not.
    if (!crlf.endsWith("\r\n")) crlf += "\r\n";
    QCOMPARE(ini.serialize(), crlf);
}

// The folded spelling and its hash, which key the tables of names, agree with sameName.
void TestIniFile::namesFoldAsTheyCompare_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("case") << QByteArray("List_Reason") << QByteArray("LIST_reason") << true;
    QTest::newRow("other name") << QByteArray("Ver") << QByteArray("Vex") << false;
    // The second bytes are 'a' and 'A' when seen alone, but as halves of a character they make two
    // different ones.
    QTest::newRow("trail byte kept") << QByteArray("\xA4\x61") << QByteArray("\xA4\x41") << false;
    // Folding must take up again right after a two-byte character, so x and X match here.
    QTest::newRow("letter after a character folds")
        << QByteArray("\xA4\x41x") << QByteArray("\xA4\x41X") << true;
    // A lead byte with nothing after it stands alone; the code must not look for a second byte
    // past the end.
    QTest::newRow("lead byte at the end") << QByteArray("a\xA4") << QByteArray("A\xA4") << true;
    QTest::newRow("lengths differ") << QByteArray("U1") << QByteArray("U10") << false;
}

void TestIniFile::namesFoldAsTheyCompare() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, same);
    QCOMPARE(profile::sameName(a, b), same);
    // Compares the two answers in both directions: names that differ must also fold to different
    // spellings.
    QCOMPARE(profile::foldedName(a) == profile::foldedName(b), same);
    // Equal names must have equal hashes, or a table lookup would miss them. Different names may
    // share one, so nothing is checked for those.
    if (same) QCOMPARE(profile::nameHash(a), profile::nameHash(b));
}

void TestIniFile::valueCutAt2047_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("read");
    // The limit counts bytes, not characters, and applies when a value is read.
    QTest::newRow("ascii") << QByteArray(3000, 'a') << QByteArray(2047, 'a');
    // Byte 2047 would be the lead byte of 許: the character is not split.
    QTest::newRow("Big5 across the cut")
        << QByteArray(2046, 'a') + QByteArray("\xB3\x5C\xB3\x5C") << QByteArray(2046, 'a');
    // A value of just the limit loses nothing, which fixes the edge between 2047 and 2048.
    QTest::newRow("exactly 2047") << QByteArray(2047, 'b') << QByteArray(2047, 'b');
    QTest::newRow("100,000 bytes") << QByteArray(100000, 'c') << QByteArray(2047, 'c');
}

void TestIniFile::valueCutAt2047() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, read);
    IniFile ini;
    ini.parse(QByteArray("[S]\r\nK=" + value + "\r\n"));
    QCOMPARE(ini.value("S", "K"), read);
    // The file keeps the whole value.
    QVERIFY(ini.serialize().contains(value));
}

// Each row: a file, a script of writes ("S|K|V" sets, "-S" erases), the whole file after.
void TestIniFile::writeRules_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("script");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("missing file creates sections in order")
        << QByteArray() << QList<QByteArray>{"VERSION|Ver|1.0", "A|x|", "A|y|2"}
        << QByteArray("[VERSION]\r\nVer=1.0\r\n[A]\r\nx=\r\ny=2\r\n");
    // The key is found in any case but keeps the file's spelling, and the line is rewritten
    // without its blanks.
    QTest::newRow("replace in place keeps the key's place and spelling")
        << QByteArray("[S]\r\n  Key = old\r\nB=1\r\n") << QList<QByteArray>{"s|KEY|new"}
        << QByteArray("[S]\r\nKey=new\r\nB=1\r\n");
    // The blank line goes on separating the two sections, since the new key goes in front of it.
    QTest::newRow("append after the section's last line, before its blank lines")
        << QByteArray("[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n") << QList<QByteArray>{"S|C|3"}
        << QByteArray("[S]\r\nA=1\r\nC=3\r\n\r\n[T]\r\nB=2\r\n");
    QTest::newRow("comments and other sections survive")
        << QByteArray("; note\r\n[OTHER]\r\nZ=9\r\n[S]\r\nA=1\r\n") << QList<QByteArray>{"S|A|2"}
        << QByteArray("; note\r\n[OTHER]\r\nZ=9\r\n[S]\r\nA=2\r\n");
    // Erasing drops the header along with its keys, so the next write finds no section and starts
    // a new one after [T].
    QTest::newRow("erase then write moves the section to the end")
        << QByteArray("[S]\r\nA=1\r\nOld=1\r\n[T]\r\nB=2\r\n") << QList<QByteArray>{"-s", "S|A|3"}
        << QByteArray("[T]\r\nB=2\r\n[S]\r\nA=3\r\n");
    QTest::newRow("erase removes every section of the name")
        << QByteArray("[S]\r\nA=1\r\n[T]\r\n[S]\r\nU7=x\r\n") << QList<QByteArray>{"-S", "S|A|2"}
        << QByteArray("[T]\r\n[S]\r\nA=2\r\n");
    QTest::newRow("erase a missing section")
        << QByteArray("[T]\r\n") << QList<QByteArray>{"-S"} << QByteArray("[T]\r\n");
    // A is replaced and B is appended in the first [S]; the second keeps its own A=2.
    QTest::newRow("only the first of two sections is written")
        << QByteArray("[S]\r\nA=1\r\n[S]\r\nA=2\r\n") << QList<QByteArray>{"S|A|3", "S|B|4"}
        << QByteArray("[S]\r\nA=3\r\nB=4\r\n[S]\r\nA=2\r\n");
    // u1 finds the line of U1 and COUNT that of Count, so five writes leave three lines, each with
    // the spelling used first.
    QTest::newRow("a key written twice is one line")
        << QByteArray() << QList<QByteArray>{"S|U1|a", "S|U2|b", "S|u1|c", "S|Count|1", "S|COUNT|2"}
        << QByteArray("[S]\r\nU1=c\r\nU2=b\r\nCount=2\r\n");
    // Only the line ends change: the blanks in " x = 1 " stay, and the lone CR after k3 counts as
    // a line end, not as part of the key.
    QTest::newRow("sections left alone keep their bytes; other line ends become CR LF")
        << QByteArray("[A]\r\n x = 1 \r\n;c\r\n\r\n[B]\nb=1\n[C]\r\nk3\r")
        << QList<QByteArray>{"Z|k|v"}
        << QByteArray("[A]\r\n x = 1 \r\n;c\r\n\r\n[B]\r\nb=1\r\n[C]\r\nk3\r\n[Z]\r\nk=v\r\n");
    QTest::newRow("value with trail byte 0x5C")
        << QByteArray() << QList<QByteArray>{"S|A|\xB3\x5C", "S|B|1"}
        << QByteArray("[S]\r\nA=\xB3\x5C\r\nB=1\r\n");
}

void TestIniFile::writeRules() {
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, script);
    QFETCH(QByteArray, after);
    IniFile ini;
    ini.parse(file);
    for (const QByteArray& step : script) {
        // A step that starts with '-' erases, so a section name in a script cannot begin with that
        // character.
        if (step.startsWith('-')) {
            ini.eraseSection(step.mid(1));
            // Erasing must leave no section of this name, even if the file had two or none.
            QVERIFY(!ini.hasSection(step.mid(1)));
            continue;
        }
        // Splitting must give three parts, so a value in a script cannot hold '|'. "A|x|" still
        // gives three, the last one empty.
        const QList<QByteArray> p = step.split('|');
        ini.setValue(p[0], p[1], p[2]);
        // Asked right after each write, so a lookup table that was not brought up to date would
        // show here.
        QCOMPARE(ini.value(p[0], p[1]), p[2]);
    }
    QCOMPARE(ini.serialize(), after);
    // What was written reads back the same after a round trip through bytes.
    IniFile again;
    again.parse(ini.serialize());
    // Writing settles the form at once: a second pass of parsing and writing changes nothing more.
    QCOMPARE(again.serialize(), after);
}

void TestIniFile::lineBreakInValueStaysOneLine() {
    IniFile ini;
    ini.setValue("S", "A", "x\r\n[EVIL]\r\nB=1");
    ini.setValue("S", "C", "y\nz");
    // CR and LF each become one space, hence two spaces around [EVIL] and one between y and z.
    // Kept as they were, the breaks would start a section of their own in the file.
    QCOMPARE(ini.serialize(), QByteArray("[S]\r\nA=x  [EVIL]  B=1\r\nC=y z\r\n"));
    QVERIFY(!ini.hasSection("EVIL"));
}

// Values share the document's bytes; each must still behave as a QByteArray of its own.
void TestIniFile::valuesOutliveTheDocument() {
    // Declared outside the block so that they are still in use after the document is gone.
    QByteArray a, b, c, d;
    {
        IniFile ini;
        ini.parse("[S]\r\nA=abc\r\nB= x \r\nD=\"q\"\nC=last");
        a = ini.value("S", "A");
        b = ini.value("S", "B");
        d = ini.value("S", "D");
        c = ini.value("S", "C");
        // Changes the line that a was read from; a must go on holding the old value.
        ini.setValue("S", "A", "changed");
        QCOMPARE(a, QByteArray("abc"));
        QCOMPARE(ini.serialize(), QByteArray("[S]\r\nA=changed\r\nB= x \r\nD=\"q\"\r\nC=last\r\n"));
    }
    QCOMPARE(a, QByteArray("abc"));
    // In the document the value is followed by CR, not NUL. qstrlen() finds 3 only if constData()
    // gives properly ended text.
    QCOMPARE(qstrlen(a.constData()), 3u);
    QCOMPARE(b, QByteArray("x"));
    QCOMPARE(qstrlen(b.constData()), 1u);
    QCOMPARE(d, QByteArray("q"));
    QCOMPARE(c, QByteArray("last"));
    // Growing and changing a must work on a copy of its own; written in place, it would run into
    // the bytes that b, c and d may share.
    a.append("def");
    a[0] = 'X';
    QCOMPARE(a, QByteArray("Xbcdef"));
    QCOMPARE(b, QByteArray("x"));
    QCOMPARE(c, QByteArray("last"));
}

void TestIniFile::sectionWriter() {
    IniFile ini;
    ini.parse("[L]\r\nU9=old\r\n[Z]\r\nK=1\r\n");
    // The old [L] goes with its keys, and the new one starts at the end of the document, so [Z]
    // now comes first.
    IniFile::SectionWriter w = ini.rewriteSection("L");
    w.add("Count", "2");
    // The writer must replace line breaks as setValue() does, or this value would open a section
    // [X].
    w.add("U1", "a\r\n[X]");
    w.add("U2", "b");
    QCOMPARE(ini.serialize(), QByteArray("[Z]\r\nK=1\r\n[L]\r\nCount=2\r\nU1=a  [X]\r\nU2=b\r\n"));
    // Looks a key up while the writer is still in use, which is what the next add() has to cope
    // with.
    QCOMPARE(ini.value("l", "u2"), QByteArray("b"));
    QVERIFY(!ini.contains("L", "U9"));
    QVERIFY(!ini.hasSection("X"));
    // Adding after a look into the section goes on by the usual rules.
    w.add("U1", "again");
    // A second U1 now replaces the first in its place instead of adding a line.
    QCOMPARE(ini.value("L", "U1"), QByteArray("again"));
    QCOMPARE(ini.serialize(), QByteArray("[Z]\r\nK=1\r\n[L]\r\nCount=2\r\nU1=again\r\nU2=b\r\n"));
}

// The lookup shortcuts (next line after the previous hit, numbered keys) must agree with the
// plain rules whatever the order of the questions.
void TestIniFile::manyKeysInFileOrderAndOutOfOrder() {
    QByteArray file = "[L]\r\nCount=3000\r\n";
    // U and N keys alternate, so asking for them in turn follows the lines of the file and hits
    // the next line each time.
    for (int i = 1; i <= 3000; ++i)
        file += "U" + QByteArray::number(i) + "=u" + QByteArray::number(i) + "\r\nN" +
                QByteArray::number(i) + "=n" + QByteArray::number(i) + "\r\n";
    // Awkward cases for numbered keys: a repeated U2, the number 0, leading zeros and a number far
    // too big to serve as a position in a table.
    file += "U2=dup\r\nU0=zero\r\nU007=seven\r\nU2000000000=big\r\n";
    IniFile ini;
    ini.parse(file);
    for (int i = 1; i <= 3000; ++i) {
        QCOMPARE(ini.value("L", QByteArray("U" + QByteArray::number(i))),
                 QByteArray("u" + QByteArray::number(i)));
        // Asked with a small n although the file has N, so the shortcut must fold names too.
        QCOMPARE(ini.value("L", QByteArray("n" + QByteArray::number(i))),
                 QByteArray("n" + QByteArray::number(i)));
    }
    // Going backwards in steps of 7 means the wanted line is never the one after the previous hit.
    for (int i = 3000; i >= 1; i -= 7)
        QCOMPARE(ini.value("L", QByteArray("N" + QByteArray::number(i))),
                 QByteArray("n" + QByteArray::number(i)));
    // The first U2 wins over the duplicate near the end, as in the plain rules.
    QCOMPARE(ini.value("L", "U2"), QByteArray("u2"));
    QCOMPARE(ini.value("L", "U0"), QByteArray("zero"));
    // U007 and U7 have the same number but are different names, so each must give its own value.
    QCOMPARE(ini.value("L", "U007"), QByteArray("seven"));
    QCOMPARE(ini.value("L", "U7"), QByteArray("u7"));
    QCOMPARE(ini.value("L", "U2000000000"), QByteArray("big"));
    QVERIFY(!ini.contains("L", "U3001"));
    // The 6000 U and N lines, plus Count, the second U2, U0, U007 and U2000000000. The count is of
    // lines, so the duplicate is included.
    QCOMPARE(ini.keyCount("L"), 3000 * 2 + 5);

    // The first write replaces an existing line and the second appends one; lookups and the order
    // in the file must be right after both.
    ini.setValue("L", "U2000000000", "BIG");
    ini.setValue("L", "U3001", "new");
    QCOMPARE(ini.value("L", "U2000000000"), QByteArray("BIG"));
    QCOMPARE(ini.value("L", "u3001"), QByteArray("new"));
    QVERIFY(ini.serialize().endsWith("U2000000000=BIG\r\nU3001=new\r\n"));
}

void TestIniFile::loadMissingAndUnreadable() {
    QTemporaryDir dir;
    IniFile ini;
    QString error;
    // A file that does not exist is no error: load() succeeds and the document is empty.
    QVERIFY(ini.load(dir.filePath(QStringLiteral("missing.ini")), &error));
    QVERIFY(!ini.hasSection("S"));
    QCOMPARE(ini.serialize(), QByteArray());

    // Puts something into the document first, so that the check below can tell a cleared document
    // from one left as it was.
    ini.parse("[S]\r\nA=1\r\n");
    QVERIFY(!ini.load(dir.path(), &error));  // a folder
    QVERIFY(error.contains(dir.path()));
    QVERIFY(!ini.hasSection("S"));
}

void TestIniFile::saveReplacesAtomically() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    // Written with LF alone, so the saved file also shows the change to CR LF.
    writeFile(path, "[OLD]\nA=1\n");
    IniFile ini;
    QVERIFY(ini.load(path));
    ini.setValue("NEW", "B", "2");
    QString error;
    QVERIFY(ini.save(path, &error));
    QCOMPARE(readAll(path), QByteArray("[OLD]\r\nA=1\r\n[NEW]\r\nB=2\r\n"));
    // The new file is alone in the folder: saving must leave no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.ini")});
}

void TestIniFile::saveFailureKeepsOldFile() {
    QTemporaryDir dir;
    IniFile ini;
    ini.setValue("S", "A", "new");
    QString error;

    // A path whose parent is a file: fails for root as well.
    const QString file = dir.filePath(QStringLiteral("plain"));
    writeFile(file, "old");
    // No folder of this name can exist, because "plain" is a file, so opening a file below it
    // fails whatever the user's rights.
    const QString under = file + QStringLiteral("/x.ini");
    QVERIFY(!ini.save(under, &error));
    // The message is compared whole, path included, so a change of its wording must be made here
    // too.
    QCOMPARE(error, QStringLiteral("Unable to write to ") + under);
    QCOMPARE(readAll(file), QByteArray("old"));

    // The path is a folder.
    QVERIFY(!ini.save(dir.path(), &error));
    QCOMPARE(error, IniFile::writeErrorMessage(dir.path()));

    // A write-protected folder (does not stop root, who is tested above).
    if (::geteuid() != 0) {
        const QString sub = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkdir(sub));
        const QString path = sub + QStringLiteral("/a.ini");
        writeFile(path, "[S]\r\nA=old\r\n");
        // Only the folder loses its write permission. The file could still be written directly, so
        // the expected failure shows that save() does not fall back to overwriting it.
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(!ini.save(path, &error));
        // Given back before the comparison, which leaves the function when it fails. Without write
        // permission the temporary folder could not be removed.
        QFile::setPermissions(
            sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readAll(path), QByteArray("[S]\r\nA=old\r\n"));
    }
}

void TestIniFile::writeToFailingDevice() {
    IniFile ini;
    for (int i = 1; i <= 100; ++i)
        ini.setValue("S", QByteArray("K" + QByteArray::number(i)), "value");
    const QByteArray whole = ini.serialize();
    // Full from the start, full after one byte, full half way, and one byte short. The last is the
    // easiest to miss, since all but the final byte is accepted.
    for (qint64 limit :
         {qint64(0), qint64(1), qint64(whole.size() / 2), qint64(whole.size() - 1)}) {
        FailDevice device(limit);
        QString error;
        QVERIFY(!ini.write(&device, &error));
        QVERIFY(!error.isEmpty());
    }
    // Room for exactly the whole text must be enough, so write() may not ask for more than it
    // needs.
    FailDevice roomy(whole.size());
    // Called without an error text, which must be allowed.
    QVERIFY(ini.write(&roomy));
    QCOMPARE(roomy.written, whole);
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "test_IniFile.moc"
