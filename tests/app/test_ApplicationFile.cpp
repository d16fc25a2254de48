/*
 * Checks how an application record is written to and read from its MCN file, down to the single
 * byte. Records built here or read from fixtures are saved into a temporary folder and compared
 * with the files under the fixtures; small files composed in the tests cover the version, the
 * kind, the counts and the numbers that cannot be read. The results are judged by the outcome,
 * message and flags of FileResult and by what the record holds afterwards. Expected text goes
 * through big5() first, because the record holds Big5 bytes and not Unicode.
 */
#include "app/core/ApplicationFile.h"

#include "platform/text/Cp950.h"
#include "platform/text/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/common/TestFiles.h"

#include <unistd.h>

using namespace rpt;

using testfiles::fixture;
using testfiles::readAll;
using testfiles::writeFile;

namespace {

// Encodes with code page 950, so that a literal can be compared with a field value byte by byte.
QByteArray big5(const QString& s) {
    return cp950::encode(s).value();
}

// One value per column, in column order; an empty literal keeps its place, so that the columns
// after it do not shift.
Entry entry(std::initializer_list<const char16_t*> values) {
    Entry e;
    for (const char16_t* v : values) e.append(big5(QString::fromUtf16(v)));
    return e;
}

// AppendEntry gives a reference to the new row, and the assignment fills the whole row at once.
void append(ApplicationRecord& r, ListId l, const Entry& e) {
    r.AppendEntry(l) = e;
}

// The record whose file is tests/data/mcn_known_record.MCN.
void fillKnownRecord(ApplicationRecord& r) {
    r.ChooseNewClass();
    // 許, 功 and 蓋 are B3 5C, A5 5C and BB 5C in Big5: the second byte is the ASCII backslash. Code
    // that handles the bytes as plain ASCII and treats a backslash specially would damage these
    // names.
    const std::pair<Field, const char16_t*> fields[] = {
        {Field::Company, u"許功蓋電子股份有限公司"},
        {Field::Address, u"台北市中正區重慶南路一段一號"},
        {Field::Name, u"許大功"},
        {Field::Regno, u"12345678"},
        {Field::Officer, u"王小明"},
        {Field::Tel, u"02-23456789"},
        {Field::Email, u"info@example.com.tw"},
        {Field::CName, u"電源供應器"},
        {Field::EName, u" Power Supply "},  // trimmed when written
        {Field::Type, u"PSU-2000"},
        {Field::CertNo, u"TA123456789012"},
    };
    for (const auto& [f, v] : fields) r.setValue(f, big5(QString::fromUtf16(v)));
    append(r, ListId::Factories,
           entry({u"87654321", u"功成工廠", u"新竹市東區光復路二段101號", u"ISO9001", u"REF-1"}));
    // The empty number and the two empty last columns must still be written as keys;
    // savingOverAnOlderFile looks for R2, which comes from this row.
    append(r, ListId::Factories, entry({u"", u"蓋世分廠", u"台中市西屯區", u"", u""}));
    append(r, ListId::SeriesModels, entry({u"PSU-2000A"}));
    append(r, ListId::SeriesModels, entry({u"PSU-2000B許"}));
    append(r, ListId::TestReports, entry({u"SL2001", u"RPT000000001"}));
    append(r, ListId::Certificates, entry({u"2", u"EMC-123", u"1120315"}));
    append(r, ListId::ClassificationCodes, entry({u"85044000901A"}));
    append(r, ListId::ClassificationCodes, entry({u"8504"}));
    // Kind 3 belongs to the change class, so the class is chosen before the box is ticked.
    r.ChooseChangeClass();
    r.setKindChecked(3, true);
}

// Everything a file holds, for comparing two records.
QList<QByteArray> contents(ApplicationRecord& r) {
    QList<QByteArray> out{r.KindCode()};
    for (int f = 0; f < kFieldCount; ++f) out.append(r.value(Field(f)));
    for (int l = 0; l < kListCount; ++l) {
        out.append("--");
        for (const Entry& e : r.entries(ListId(l))) out.append(e);
    }
    return out;
}

}  // namespace

// The test functions run on one object and so share dir_; a name used by one must not be one that
// another expects to be absent, such as nothing.MCN. The rows of a data-driven test write the same
// file again and again, so each row starts from what writeFile puts there.
class TestApplicationFile : public QObject {
    Q_OBJECT
private slots:
    void writesTheKnownFile();
    void readsTheKnownFileBack();
    void emptyListsWriteCountZero();
    void version_data();
    void version();
    void handWrittenFile();
    void kind_data();
    void kind();
    void kindValueAsRead_data();
    void kindValueAsRead();
    void kind7SavedAgain();
    void notANumber_data();
    void notANumber();
    void countBeyondItsKeys_data();
    void countBeyondItsKeys();
    void bytesThatAreNotBig5SurviveAResave();
    void savingOverAnOlderFile();
    void failedSaveLeavesTheOldFile();
    void regnoIsSetBeforeOfficer();

private:
    // Made with the object and removed with its contents when the object goes.
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

// The fixture fixes the whole layout: section order, key order, line ends and encoding. A change
// to the writer that alters a single byte shows here.
void TestApplicationFile::writesTheKnownFile() {
    ApplicationRecord r;
    fillKnownRecord(r);
    const FileResult res = WriteApplicationFile(r, path("known.MCN"));
    QVERIFY2(res.ok(), qPrintable(res.message));
    QCOMPARE(res.message, u"儲存完畢!"_qs);
    QCOMPARE(res.kind, MessageKind::Information);
    QCOMPARE(readAll(path("known.MCN")), readAll(fixture("mcn_known_record.MCN")));

    // A second save of the same record gives the same bytes.
    QVERIFY(WriteApplicationFile(r, path("again.MCN")).ok());
    // Now the target exists, so this save goes over the writer's own earlier output; keys or
    // sections added a second time would change the bytes.
    QVERIFY(WriteApplicationFile(r, path("again.MCN")).ok());
    QCOMPARE(readAll(path("again.MCN")), readAll(path("known.MCN")));
}

void TestApplicationFile::readsTheKnownFileBack() {
    ApplicationRecord expected;
    fillKnownRecord(expected);
    // The writer trims the blanks that fillKnownRecord puts around this name, so they cannot come
    // back from the file.
    expected.setValue(Field::EName, "Power Supply");
    ApplicationRecord r;
    // Starting from the other class proves that the Kind in the file, and not the earlier choice,
    // decides the class checked at the end.
    r.ChooseNewClass();
    const FileResult res = ReadApplicationFile(r, fixture("mcn_known_record.MCN"));
    QVERIFY2(res.ok(), qPrintable(res.message));
    QCOMPARE(res.message, u"讀取完畢!"_qs);
    QVERIFY(res.showKindPage);
    QVERIFY(res.recordReplaced);
    QCOMPARE(contents(r), contents(expected));
    QCOMPARE(r.kindClass(), KindClass::Change);
}

void TestApplicationFile::emptyListsWriteCountZero() {
    ApplicationRecord r;
    r.ChooseNewClass();
    r.setValue(Field::Company, "C");
    QVERIFY(WriteApplicationFile(r, path("empty.MCN")).ok());
    const QByteArray bytes = readAll(path("empty.MCN"));
    // The pieces run across section borders: after Count=0 the next header must follow at once,
    // which rules out item keys for an empty list. They also pin the order of the sections and the
    // empty keys of the kind section.
    for (const char* s : {"[FACTORY_DATA]\r\nCount=0\r\n[PRODUCT_DATA]",
                          "[SERIAL_DATA]\r\nCount=0\r\n[REPORT_DATA]\r\nCount=0\r\n[CERT_DATA]\r\n"
                          "Count=0\r\n[CCC_Code]\r\nCount=0\r\n[APPLY_KIND]\r\nKind=1\r\n"
                          "ApplyNo=\r\nCertNo=\r\nScope1=\r\nScope2=\r\n"})
        QVERIFY2(bytes.contains(s), s);
    QVERIFY(bytes.endsWith("Scope2=\r\n"));

    ApplicationRecord back;
    QVERIFY(ReadApplicationFile(back, path("empty.MCN")).ok());
    for (int l = 0; l < kListCount; ++l) QCOMPARE(back.count(ListId(l)), 0);
    QCOMPARE(back.value(Field::Company), QByteArray("C"));
}

// The version is compared as text after the INI rules have removed blanks and quotes and ignored
// the case of the key. So "  1.0 " passes, while 1.00 is refused although the number is the same.
void TestApplicationFile::version_data() {
    QTest::addColumn<QByteArray>("verLine");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1.0") << QByteArray("Ver=1.0") << true;
    QTest::newRow("blanks around") << QByteArray("Ver=  1.0 ") << true;
    QTest::newRow("quoted") << QByteArray("ver=\"1.0\"") << true;
    QTest::newRow("1.00") << QByteArray("Ver=1.00") << false;
    QTest::newRow("2.0") << QByteArray("Ver=2.0") << false;
    QTest::newRow("empty") << QByteArray("Ver=") << false;
    QTest::newRow("missing") << QByteArray("Other=1.0") << false;
}

void TestApplicationFile::version() {
    QFETCH(QByteArray, verLine);
    QFETCH(bool, accepted);
    writeFile(path("ver.MCN"), "[VERSION]\r\n" + verLine +
                                   "\r\n[APPLY_DATA]\r\nCompany=F\r\n[APPLY_KIND]\r\nKind=1\r\n");
    ApplicationRecord r;
    r.ChooseNewClass();
    // A field and a list row are set before the read, to show that a refused version leaves both
    // alone: the check has to come before the record is cleared.
    r.setValue(Field::Company, "kept");
    append(r, ListId::SeriesModels, {"S"});
    const FileResult res = ReadApplicationFile(r, path("ver.MCN"));
    QCOMPARE(res.ok(), accepted);
    if (accepted) {
        QCOMPARE(r.value(Field::Company), QByteArray("F"));
        return;
    }
    QCOMPARE(res.outcome, FileOutcome::VersionMismatch);
    QCOMPARE(res.message, u"無法讀取!資料版本不符."_qs);
    QCOMPARE(res.kind, MessageKind::Error);
    QVERIFY(!res.recordReplaced);
    QCOMPARE(r.value(Field::Company), QByteArray("kept"));
    QCOMPARE(r.count(ListId::SeriesModels), 1);
}

// Reads a file the program did not write itself. The factory row must still have its five columns,
// with the last two empty.
void TestApplicationFile::handWrittenFile() {
    ApplicationRecord r;
    r.ChooseNewClass();
    const FileResult res =
        ReadApplicationFile(r, fixture("mcn_handwritten_case_quotes_legacy.MCN"));
    QVERIFY2(res.ok(), qPrintable(res.message));
    QCOMPARE(r.value(Field::Company), big5(u"許功蓋有限公司"_qs));
    QCOMPARE(r.value(Field::Address), big5(u"台北市"_qs));
    QCOMPARE(r.value(Field::Officer), big5(u"王"_qs));
    QCOMPARE(r.value(Field::ListReason), big5(u"核備事項許"_qs));
    QCOMPARE(r.count(ListId::Factories), 1);
    QCOMPARE(r.entries(ListId::Factories)[0], entry({u"1", u"廠", u"址", u"", u""}));
    // The two list codes, then Code and Code2; Code1 is empty. The legacy fields end empty.
    QList<QByteArray> codes;
    for (const Entry& e : r.entries(ListId::ClassificationCodes)) codes.append(e[0]);
    // The order matters: list codes first, old single codes after them. The points and the hyphen
    // in 1111.22.33.44.5-A stay, so the codes are taken over without being normalised.
    QCOMPARE(codes, (QList<QByteArray>{"33333333333B", "4444", "1111.22.33.44.5-A", "2222"}));
    for (Field f : {Field::Code, Field::Code1, Field::Code2}) QVERIFY(r.value(f).isEmpty());
    QCOMPARE(r.KindCode(), QByteArray("2"));
    QCOMPARE(r.value(Field::CertNo), QByteArray("TA000000000002"));
}

// Each file holds ApplyNo=A1234. Kinds 1, 5 and 6 give the new class, which keeps ApplyNo and
// empties CertNo: row 1 loses its TA1. Kinds 2, 3, 4 and 7 give the change class, which does the
// reverse: row 3 keeps TA12 and loses A1234. With an unknown kind both numbers stay as read.
void TestApplicationFile::kind_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("certNo");
    QTest::addColumn<QByteArray>("code");  // KindCode after the read
    QTest::addColumn<int>("kindClass");
    QTest::addColumn<QByteArray>("applyNoAfter");
    QTest::addColumn<QByteArray>("certNoAfter");
    const int none = int(KindClass::None), nw = int(KindClass::New), ch = int(KindClass::Change);
    QTest::newRow("1") << QByteArray("1") << QByteArray("TA1") << QByteArray("1") << nw
                       << QByteArray("A1234") << QByteArray();
    QTest::newRow("5") << QByteArray("5") << QByteArray() << QByteArray("5") << nw
                       << QByteArray("A1234") << QByteArray();
    QTest::newRow("6") << QByteArray("6") << QByteArray() << QByteArray("6") << nw
                       << QByteArray("A1234") << QByteArray();
    // The change class does not leave CertNo empty: it starts the number with the prefix TA.
    QTest::newRow("2 with empty CertNo") << QByteArray("2") << QByteArray() << QByteArray("2") << ch
                                         << QByteArray() << QByteArray("TA");
    QTest::newRow("3") << QByteArray("3") << QByteArray("TA12") << QByteArray("3") << ch
                       << QByteArray() << QByteArray("TA12");
    QTest::newRow("4") << QByteArray("4") << QByteArray("TA4") << QByteArray("4") << ch
                       << QByteArray() << QByteArray("TA4");
    QTest::newRow("7") << QByteArray("7") << QByteArray("TA7") << QByteArray("7") << ch
                       << QByteArray() << QByteArray("TA7");
    // No class is chosen; the new-application buttons keep what ClearRecord left ("轉換").
    QTest::newRow("0") << QByteArray("0") << QByteArray("TA0") << QByteArray("5") << none
                       << QByteArray("A1234") << QByteArray("TA0");
    QTest::newRow("9") << QByteArray("9") << QByteArray() << QByteArray("5") << none
                       << QByteArray("A1234") << QByteArray();
    QTest::newRow("-1") << QByteArray("-1") << QByteArray() << QByteArray("5") << none
                        << QByteArray("A1234") << QByteArray();
}

void TestApplicationFile::kind() {
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, certNo);
    QFETCH(QByteArray, code);
    QFETCH(int, kindClass);
    QFETCH(QByteArray, applyNoAfter);
    QFETCH(QByteArray, certNoAfter);
    writeFile(path("kind.MCN"), "[VERSION]\r\nVer=1.0\r\n[APPLY_KIND]\r\nKind=" + kind +
                                    "\r\nApplyNo=A1234\r\nCertNo=" + certNo + "\r\n");
    ApplicationRecord r;
    // The record is given ticks in both groups beforehand, so that a tick the read fails to clear
    // would show in the checks below.
    r.ChooseChangeClass();
    r.setKindChecked(5, true);  // 轉換 and 補換發證書 (other group) before the read
    r.setKindChecked(7, true);
    const FileResult read = ReadApplicationFile(r, path("kind.MCN"));
    QVERIFY(read.ok());
    QCOMPARE(read.kindValue, kind);  // as the file holds it, whatever the code becomes
    QCOMPARE(r.KindCode(), code);
    QCOMPARE(int(r.kindClass()), kindClass);
    QCOMPARE(r.value(Field::ApplyNo), applyNoAfter);
    QCOMPARE(r.value(Field::CertNo), certNoAfter);
    // The tick on 7 set above may survive only where the file itself asks for kind 7.
    QVERIFY(!r.kindChecked(7) || code == "7");
}

// The Kind value a read gives (the register keeps it beside the code): the first section of
// the name, its first Kind key, trimmed, as the file spells it.
void TestApplicationFile::kindValueAsRead_data() {
    QTest::addColumn<QByteArray>("kindLines");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("blanks around")
        << QByteArray("[APPLY_KIND]\r\nKind= \t3 \r\n") << QByteArray("3");
    QTest::newRow("second key") << QByteArray("[apply_kind]\r\nKind=2\r\nKIND=4\r\n")
                                << QByteArray("2");
    // The value stays text: 07 is not shortened to 7, and the 1 of the second section is not
    // looked at.
    QTest::newRow("second section")
        << QByteArray("[APPLY_KIND]\r\nKind=07\r\n[APPLY_KIND]\r\nKind=1\r\n") << QByteArray("07");
}

void TestApplicationFile::kindValueAsRead() {
    QFETCH(QByteArray, kindLines);
    QFETCH(QByteArray, value);
    ApplicationRecord r;
    // Reads from bytes in memory, so these rows need no file on disk.
    const FileResult read = ReadApplicationData(r, "[VERSION]\r\nVer=1.0\r\n" + kindLines);
    QVERIFY(read.ok());
    QCOMPARE(read.kindValue, value);
}

// Kind 7 must survive the round trip: the record starts in the new class, the read moves it to the
// change class with box 7 ticked, and the save gives back the bytes of the fixture.
void TestApplicationFile::kind7SavedAgain() {
    ApplicationRecord r;
    r.ChooseNewClass();
    QVERIFY(ReadApplicationFile(r, fixture("mcn_kind7_reissue.MCN")).ok());
    QCOMPARE(r.kindClass(), KindClass::Change);
    QVERIFY(r.kindChecked(7));
    QVERIFY(WriteApplicationFile(r, path("k7.MCN")).ok());
    QCOMPARE(readAll(path("k7.MCN")), readAll(fixture("mcn_kind7_reissue.MCN")));
}

// The expected counts show how far the read came. The factory list is read before the series list,
// so a bad factory count leaves both at 0; a bad kind comes after them and leaves 1 and 1. ApplyNo
// holds AP only when the read reached its end.
void TestApplicationFile::notANumber_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");  // empty: the read succeeds
    QTest::addColumn<int>("factories");
    QTest::addColumn<int>("series");
    QTest::addColumn<QByteArray>("applyNo");
    const QByteArray head = "[VERSION]\r\nVer=1.0\r\n[APPLY_DATA]\r\nCompany=C\r\n";
    const QByteArray factory = "[FACTORY_DATA]\r\nCount=%1\r\nN1=n\r\nA1=a\r\n";
    const QByteArray rest =
        "[SERIAL_DATA]\r\nCount=1\r\nS1=s\r\n[APPLY_KIND]\r\nKind=%2\r\n"
        "ApplyNo=AP\r\n";
    // The places are filled by replacing bytes, not through QString, so that the raw Big5 bytes of
    // one row reach the file unchanged.
    auto file = [&](const char* count, const char* kind) {
        return QByteArray(head + factory + rest).replace("%1", count).replace("%2", kind);
    };
    QTest::newRow("letters") << file("abc", "1") << u"'abc' is not a valid integer value"_qs << 0
                             << 0 << QByteArray();
    QTest::newRow("empty count") << file("", "1") << u"'' is not a valid integer value"_qs << 0 << 0
                                 << QByteArray();
    QTest::newRow("decimal point")
        << file("1.5", "1") << u"'1.5' is not a valid integer value"_qs << 0 << 0 << QByteArray();
    QTest::newRow("hexadecimal") << file("$10", "1") << u"'$10' is not a valid integer value"_qs
                                 << 0 << 0 << QByteArray();
    // The value is above 2147483647, the largest signed 32-bit number, and is refused instead of
    // being cut or wrapped.
    QTest::newRow("overflow") << file("99999999999", "1")
                              << u"'99999999999' is not a valid integer value"_qs << 0 << 0
                              << QByteArray();
    // The bytes A4 40 are the Big5 code of 一; the message must show the character, so the value is
    // decoded before it is put into the text.
    QTest::newRow("Big5 count") << file("\xA4\x40", "1") << u"'一' is not a valid integer value"_qs
                                << 0 << 0 << QByteArray();
    // The lists are loaded before the kind is read; ApplyNo is not reached.
    QTest::newRow("kind letters") << file("1", "x") << u"'x' is not a valid integer value"_qs << 1
                                  << 1 << QByteArray();
    QTest::newRow("kind empty") << file("1", "") << u"'' is not a valid integer value"_qs << 1 << 1
                                << QByteArray();
    // A negative count is a valid number: it gives no entries, and the read goes on to the series
    // list and the kind.
    QTest::newRow("negative count") << file("-3", "1") << QString() << 0 << 1 << QByteArray("AP");
    QTest::newRow("count with blanks and sign")
        << file(" +1 ", "1") << QString() << 1 << 1 << QByteArray("AP");
    // The factory section is left out altogether, which counts as 0. That differs from the row
    // "empty count", where the key is there without a value and stops the read.
    QTest::newRow("count missing")
        << QByteArray(head + rest).replace("%2", "1") << QString() << 0 << 1 << QByteArray("AP");
}

void TestApplicationFile::notANumber() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(int, factories);
    QFETCH(int, series);
    QFETCH(QByteArray, applyNo);
    writeFile(path("nan.MCN"), file);
    ApplicationRecord r;
    r.ChooseNewClass();
    // Must be gone afterwards even when the read fails. Unlike a refused version, a bad number is
    // met after the record was cleared, and there is no way back to the old contents;
    // recordReplaced tells the caller so.
    r.setValue(Field::Company, "before");
    const FileResult res = ReadApplicationFile(r, path("nan.MCN"));
    if (message.isEmpty()) {
        QVERIFY2(res.ok(), qPrintable(res.message));
    } else {
        QCOMPARE(res.outcome, FileOutcome::ConversionError);
        QCOMPARE(res.message, message);
        QCOMPARE(res.kind, MessageKind::Error);
        QVERIFY(!res.showKindPage);
        QVERIFY(res.recordReplaced);
    }
    // What was read before the stop stays.
    QCOMPARE(r.value(Field::Company), QByteArray("C"));
    QCOMPARE(r.count(ListId::Factories), factories);
    QCOMPARE(r.count(ListId::SeriesModels), series);
    QCOMPARE(r.value(Field::ApplyNo), applyNo);
}

// A Count is believed only as far as the keys bear it out. With Count=3 and the keys S1 and S3
// there are three entries, the second one empty, and no note. With Count=3 and the keys S1 and S2
// there are two entries and a note.
void TestApplicationFile::countBeyondItsKeys_data() {
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("noted");
    QTest::newRow("count matches")
        << QByteArray("2") << QByteArray("S1=a\r\nS2=b\r\n") << 2 << false;
    QTest::newRow("missing key within reads empty")
        << QByteArray("3") << QByteArray("S1=a\r\nS3=c\r\n") << 3 << false;
    // The number itself is valid, since it fits 32 bits, but the reader must not make two billion
    // rows for two keys.
    QTest::newRow("two billion") << QByteArray("2000000000") << QByteArray("S1=a\r\nS2=b\r\n") << 2
                                 << true;
    QTest::newRow("larger by one")
        << QByteArray("3") << QByteArray("S1=a\r\nS2=b\r\n") << 2 << true;
    // A single key with a huge number must not stretch the list either, so the highest key number
    // alone cannot be the limit.
    QTest::newRow("one key numbered two billion")
        << QByteArray("2000000000") << QByteArray("S1=a\r\nS1999999999=b\r\n") << 1 << true;
    QTest::newRow("no keys at all") << QByteArray("5") << QByteArray() << 0 << true;
    // A key without a value still counts as present; otherwise a file with empty rows, saved by
    // the program itself, would draw a note.
    QTest::newRow("empty keys written by the writer count")
        << QByteArray("2") << QByteArray("S1=\r\nS2=\r\n") << 2 << false;
    // A Count below zero drops the entries the keys hold: told as a Count beyond them is.
    QTest::newRow("negative drops entries")
        << QByteArray("-1") << QByteArray("S1=a\r\nS2=b\r\n") << 0 << true;
    // Nothing is lost here, as there are no keys, so no note is due.
    QTest::newRow("negative and no keys") << QByteArray("-3") << QByteArray() << 0 << false;
    QTest::newRow("zero and no keys") << QByteArray("0") << QByteArray() << 0 << false;
}

void TestApplicationFile::countBeyondItsKeys() {
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, keys);
    QFETCH(int, entries);
    QFETCH(bool, noted);
    writeFile(path("count.MCN"), "[VERSION]\r\nVer=1.0\r\n[SERIAL_DATA]\r\nCount=" + count +
                                     "\r\n" + keys + "[APPLY_KIND]\r\nKind=1\r\n");
    ApplicationRecord r;
    const FileResult res = ReadApplicationFile(r, path("count.MCN"));
    QVERIFY(res.ok());
    QCOMPARE(r.count(ListId::SeriesModels), entries);
    QCOMPARE(!res.notes.isEmpty(), noted);
    // The wording is checked for one row: the section, the Count as the file gives it, and the 2
    // entries that the keys hold.
    if (count == "-1")
        QCOMPARE(res.notes, QStringList{u"[SERIAL_DATA] Count=-1，檔案只有 2 筆資料"_qs});
    // Only the row with the missing S2 expects three entries; its second one must be there and be
    // empty.
    if (entries == 3) QCOMPARE(r.entries(ListId::SeriesModels)[1][0], QByteArray());
}

void TestApplicationFile::bytesThatAreNotBig5SurviveAResave() {
    ApplicationRecord r;
    r.ChooseNewClass();
    QVERIFY(ReadApplicationFile(r, fixture("mcn_invalid_big5_bytes.MCN")).ok());
    // 30 cannot be a second byte, FF and 80 are no Big5 lead bytes, and the last A4 has no
    // partner. Decoding and encoding again would lose such bytes, so the record must carry them as
    // they are.
    QCOMPARE(r.value(Field::Name), QByteArray("\xA4\x30\xFF\x80X\xA4"));
    // This value ends in a lone lead byte as well. A reader that paired bytes blindly would take
    // the line end as its second half.
    QCOMPARE(r.entries(ListId::SeriesModels)[0][0], QByteArray("PSU\xFE\x20\xA4"));
    QVERIFY(WriteApplicationFile(r, path("resaved.MCN")).ok());
    QCOMPARE(readAll(path("resaved.MCN")), readAll(fixture("mcn_invalid_big5_bytes.MCN")));
}

void TestApplicationFile::savingOverAnOlderFile() {
    const QString target = path("older.MCN");
    // QFile::copy does not overwrite, so a leftover target would make the copy fail.
    QFile::remove(target);
    QVERIFY(QFile::copy(fixture("mcn_older_five_factories_extra_section.MCN"), target));
    // The copy takes over the permissions of the fixture, which may be read-only.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ApplicationRecord r;
    fillKnownRecord(r);
    QVERIFY(WriteApplicationFile(r, target).ok());
    const QByteArray bytes = readAll(target);
    IniFile ini;
    ini.parse(bytes);
    QCOMPARE(ini.value("FACTORY_DATA", "Count"), QByteArray("2"));
    // The second factory has no value for R, yet its key must be there. Keys numbered 3 to 5
    // belong to the older, longer list and must go, as the two checks below show for U3 and N5.
    QVERIFY(ini.contains("FACTORY_DATA", "R2"));
    QVERIFY(!ini.contains("FACTORY_DATA", "U3"));
    QVERIFY(!ini.contains("FACTORY_DATA", "N5"));
    // The other section survives byte for byte, in its place after VERSION.
    const QByteArray head =
        "[VERSION]\r\nVer=1.0\r\n[AGENCY_NOTE]\r\nReceived=1120401\r\nClerk=" + big5(u"許"_qs) +
        "\r\n[APPLY_DATA]\r\n";
    QVERIFY(bytes.startsWith(head));
    // Everything after it is exactly the file of the record.
    const QByteArray known = readAll(fixture("mcn_known_record.MCN"));
    // Taken from [APPLY_DATA] on, because the extra section stands between VERSION and that header
    // and the two files differ there.
    QVERIFY(bytes.endsWith(known.mid(known.indexOf("[APPLY_DATA]"))));
}

void TestApplicationFile::failedSaveLeavesTheOldFile() {
    ApplicationRecord r;
    fillKnownRecord(r);

    // A parent that is a file stops root as well.
    const QString plain = path("plainfile");
    writeFile(plain, "x");
    const QString under = plain + QStringLiteral("/a.MCN");
    FileResult res = WriteApplicationFile(r, under);
    QCOMPARE(res.outcome, FileOutcome::IoError);
    QCOMPARE(res.message, u"Unable to write to "_qs + QDir::toNativeSeparators(under));
    QCOMPARE(res.kind, MessageKind::Error);

    // The target is a folder: nothing is written over it.
    QVERIFY(QDir().mkpath(path("folder.MCN")));
    res = WriteApplicationFile(r, path("folder.MCN"));
    QCOMPARE(res.outcome, FileOutcome::IoError);
    QVERIFY(QFileInfo(path("folder.MCN")).isDir());

    // A write-protected folder, for users other than root.
    if (::geteuid() != 0) {
        QVERIFY(QDir().mkpath(path("ro")));
        const QString old = path("ro") + QStringLiteral("/old.MCN");
        writeFile(old, "[VERSION]\r\nVer=1.0\r\n");
        // Only the folder loses its write permission; old.MCN keeps its own. The expected failure
        // therefore depends on the writer needing to change the folder, not just the bytes of the
        // file.
        QFile::setPermissions(path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        res = WriteApplicationFile(r, old);
        // Given back before the comparisons: a failing QCOMPARE returns from the function at once,
        // and the temporary folder could then not be cleared away.
        QFile::setPermissions(
            path("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(res.outcome, FileOutcome::IoError);
        QCOMPARE(readAll(old), QByteArray("[VERSION]\r\nVer=1.0\r\n"));
    }

    // A missing file reads as empty: the version message.
    ApplicationRecord back;
    res = ReadApplicationFile(back, path("nothing.MCN"));
    QCOMPARE(res.outcome, FileOutcome::VersionMismatch);
    QCOMPARE(res.message, u"無法讀取!資料版本不符."_qs);
    // A folder in place of a file ends in the same outcome as a missing file, not in an IoError.
    res = ReadApplicationFile(back, path("folder.MCN"));
    QCOMPARE(res.outcome, FileOutcome::VersionMismatch);
}

// The applicant history recalls on the change of Regno: the file's Officer, Tel, Fax and Email
// come after it, Company, Address and Name before it.
void TestApplicationFile::regnoIsSetBeforeOfficer() {
    ApplicationRecord r;
    r.ChooseNewClass();
    QList<Field> order;
    // Plays the part of the history: it fills in Company and Officer as soon as Regno has 8 bytes.
    // The size test keeps it quiet if Regno is emptied. The inner setValue calls signal again, but
    // for other fields, so the handler does not recall twice.
    connect(&r, &ApplicationRecord::fieldChanged, this, [&](Field f) {
        order.append(f);
        if (f == Field::Regno && r.value(Field::Regno).size() >= 8) {
            r.setValue(Field::Company, "history company");
            r.setValue(Field::Officer, "history officer");
        }
    });
    QVERIFY(ReadApplicationFile(r, fixture("mcn_known_record.MCN")).ok());
    // Company was read before Regno, so the recalled value replaces the file's. Officer is read
    // after it, so the file's value replaces the recalled one.
    QCOMPARE(r.value(Field::Company), QByteArray("history company"));
    QCOMPARE(r.value(Field::Officer), big5(u"王小明"_qs));
    const qsizetype regno = order.indexOf(Field::Regno);
    QVERIFY(regno > order.indexOf(Field::Name));
    // The handler's own change of Officer is in the list too; the last one is the change made by
    // the file.
    QVERIFY(regno < order.lastIndexOf(Field::Officer));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestApplicationFile)
#include "test_ApplicationFile.moc"
