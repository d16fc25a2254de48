// The application file reader and the history recall read a file in one pass. Here they are
// held against the plain lookups of the profile rules (IniFile::value for every key the reader
// asks for, in the reader's order) on files that try the rules: sections in any order, a name
// twice, case, Count before or after its keys or beyond them, quotes, long values, damage, and
// a few hundred random files built from such lines.
#include "app/core/ApplicantHistory.h"
#include "app/core/ApplicationFile.h"
#include "platform/text/IniFile.h"
#include "platform/text/StrToInt.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace rpt;

namespace {

// What a read leaves, for comparing two readers.
struct Outcome {
    bool ok = false;
    bool replaced = false;
    QStringList notes;
    QList<QByteArray> fields;
    QList<QList<Entry>> lists;
    QList<bool> kinds;
    QList<int> changes;  // the fields in the order they changed
};

// Copies all that is compared out of the record, so the record can go once its reader is done. The
// fields run from 0 to CertNo: a field numbered after CertNo would go uncompared until this bound
// is moved.
Outcome outcomeOf(const ApplicationRecord& r, const FileResult& res, const QList<int>& changes) {
    Outcome o;
    o.ok = res.ok();
    o.replaced = res.recordReplaced;
    o.notes = res.notes;
    for (int f = 0; f < int(Field::CertNo) + 1; ++f) o.fields.append(r.value(Field(f)));
    for (ListId l : {ListId::Factories, ListId::SeriesModels, ListId::TestReports,
                     ListId::Certificates, ListId::ClassificationCodes})
        o.lists.append(r.entries(l).toList());
    for (int k = 1; k <= kKindCount; ++k) o.kinds.append(r.kindChecked(k));
    o.changes = changes;
    return o;
}

// Ties a list to the section it is read from. prefixes[j] with the entry's number names the key
// that fills column j, so in FACTORY_DATA the key A2 goes to column 2 of the second entry.
struct ListSpec {
    ListId list;
    const char* section;
    QList<const char*> prefixes;
};

// referenceRead takes the first of these before the product fields and the other four after them,
// by index. The order here therefore decides the order of the notes and which bad Count ends the
// read first. N and R each occur in two sections, so a prefix means nothing without its section.
const ListSpec kLists[] = {
    {ListId::Factories, "FACTORY_DATA", {"U", "N", "A", "O", "R"}},
    {ListId::SeriesModels, "SERIAL_DATA", {"S"}},
    {ListId::TestReports, "REPORT_DATA", {"L", "R"}},
    {ListId::Certificates, "CERT_DATA", {"T", "N", "D"}},
    {ListId::ClassificationCodes, "CCC_Code", {"CCC_Code"}},
};

// Gives the entry number in a key, or 0 when the key is not one a lookup could ask for. Lookups
// build their keys with QByteArray::number, so only that spelling counts: U12 gives 12, while U,
// U01, U1x and a number too large for int give 0.
int indexOf(QByteArrayView key, QByteArrayView prefix) {
    // A key must be longer than its prefix; the calls to first() and front() below rely on it.
    if (key.size() <= prefix.size()) return 0;
    if (!IniFile::sameName(key.first(prefix.size()), prefix)) return 0;
    const QByteArrayView digits = key.sliced(prefix.size());
    if (digits.front() == '0') return 0;
    bool ok = false;
    const int v = digits.toByteArray().toInt(&ok);
    // toInt also takes spellings such as "+1". Writing the number back and comparing refuses them,
    // since no lookup would build that key.
    return ok && v > 0 && digits.toByteArray() == QByteArray::number(v) ? v : 0;
}

// Strips the space and the bytes 9 to 13 from both ends and leaves blanks inside alone. The bytes
// are compared directly, so no locale takes part and bytes of 0x80 and above are kept. For a value
// of blanks only, b runs up to e and the result is empty.
QByteArray spaceTrimmed(const QByteArray& v) {
    qsizetype b = 0, e = v.size();
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (b < e && space(v[b])) ++b;
    while (e > b && space(v[e - 1])) --e;
    return v.sliced(b, e - b);
}

// The read as the profile lookups give it.
FileResult referenceRead(ApplicationRecord& record, const QString& path) {
    FileResult r;
    IniFile ini;
    // The version is compared as text, so 1.00 is refused. This comes before the record is
    // touched: after a mismatch the caller still has its old data.
    if (!ini.load(path) || ini.value("VERSION", "Ver") != "1.0") {
        r.outcome = FileOutcome::VersionMismatch;
        return r;
    }
    record.ClearRecord();
    r.recordReplaced = true;
    // Starts the result afresh as a conversion error and hands back the notes gathered so far.
    // They are copied first because the assignment to r wipes them; each caller decides whether
    // they return. The record keeps what was read up to here, hence recordReplaced stays true.
    auto fail = [&] {
        const QStringList notes = r.notes;
        r = FileResult();
        r.outcome = FileOutcome::ConversionError;
        r.recordReplaced = true;
        return notes;
    };
    // The order of these pairs is part of the result, because compareRead compares the order in
    // which fields change.
    const std::pair<Field, const char*> applicant[] = {
        {Field::Company, "Company"}, {Field::Address, "Address"}, {Field::Name, "Name"},
        {Field::Regno, "Regno"},     {Field::Officer, "Officer"}, {Field::Tel, "Tel"},
        {Field::Fax, "Fax"},         {Field::Email, "Email"}};
    for (const auto& [f, k] : applicant)
        record.setValue(f, spaceTrimmed(ini.value("APPLY_DATA", k)));
    // Reads one list into the record. False means only that Count was not a number, and then the
    // whole read ends; a missing, zero or negative Count is an empty list and the read goes on.
    auto readList = [&](const ListSpec& l) {
        const std::optional<int> n = StrToInt(spaceTrimmed(ini.value(l.section, "Count", "0")));
        if (!n) {
            fail();  // a failing Count drops the notes before it, as the reader does
            return false;
        }
        int count = *n;
        if (count < 1) return true;
        // Caps the entries that a Count can bring about by the size of its section. Count=99999
        // beside two other keys gives min(99999, 3 + 1024) = 1027. The sum is taken in 64 bits,
        // and the result fits an int as it is never above count.
        const int plausible = int(std::min<qint64>(count, ini.keyCount(l.section) + 1024));
        // One key of the entry numbered Count is enough to bear Count out, whichever prefix it
        // has. With Count=2, a lone N2 gives two entries, the first of them empty.
        bool last = false;
        for (const char* p : l.prefixes)
            last = last ||
                   ini.contains(l.section, QByteArray(QByteArray(p) + QByteArray::number(count)));
        // Otherwise the highest entry number present, up to the cap, takes the place of Count. S1,
        // S01, S3 and Count=7 give top = 3, for S01 is no entry key. The note then names 7 and 3,
        // and three entries follow with the second empty.
        if (plausible < count || !last) {
            int top = 0;
            ini.forEachKey(l.section, [&](QByteArrayView key) {
                for (const char* p : l.prefixes) {
                    const int i = indexOf(key, p);
                    if (i > top && i <= plausible) top = i;
                }
            });
            r.notes.append(QStringLiteral("[%1] Count=%2，檔案只有 %3 筆資料")
                               .arg(QLatin1String(l.section))
                               .arg(count)
                               .arg(top));
            // With no entry key at all top is still 0, so the loop below adds nothing and the note
            // alone tells of the Count.
            count = top;
        }
        // Each value is looked up by name, so the order of the keys in the file has no effect and
        // a missing key leaves its column empty.
        for (int i = 1; i <= count; ++i) {
            auto e = record.AppendEntry(l.list);
            for (int j = 0; j < l.prefixes.size(); ++j)
                e[j] = spaceTrimmed(ini.value(
                    l.section, QByteArray(QByteArray(l.prefixes[j]) + QByteArray::number(i))));
        }
        // Comes after the last column is filled, so whoever listens finds the entries complete.
        record.notifyListChanged(l.list);
        return true;
    };
    // The factories stand between the applicant and the product fields. If their Count is bad, the
    // applicant is in the record and the product fields stay cleared.
    if (!readList(kLists[0])) return r;
    const std::pair<Field, const char*> product[] = {{Field::Code, "Code"},
                                                     {Field::Code1, "Code1"},
                                                     {Field::Code2, "Code2"},
                                                     {Field::CName, "CName"},
                                                     {Field::EName, "EName"},
                                                     {Field::Type, "Type"},
                                                     {Field::ListReason, "List_reason"}};
    for (const auto& [f, k] : product)
        record.setValue(f, spaceTrimmed(ini.value("PRODUCT_DATA", k)));
    // The first bad Count ends the read: the lists after it, the kind and the two numbers are then
    // never looked up.
    for (int l = 1; l < 5; ++l)
        if (!readList(kLists[l])) return r;
    // Moves the three single codes to the end of the classification codes and empties their
    // fields. It has to follow the reading of CCC_Code, or the codes would come first: 1 and 2
    // from that section with Code=c0 and Code2=c2 give 1, 2, c0, c2. Blank codes add no entry.
    for (Field f : {Field::Code, Field::Code1, Field::Code2}) {
        const QByteArray code = record.value(f).trimmed();
        if (!code.isEmpty()) record.AppendEntry(ListId::ClassificationCodes)[0] = code;
        record.setValue(f, QByteArray());
    }
    // No default is given here, unlike for Count, so a missing Kind is an empty text and fails as
    // a number does when it is damaged.
    const std::optional<int> k = StrToInt(spaceTrimmed(ini.value("APPLY_KIND", "Kind")));
    if (!k) {
        const QStringList notes = fail();
        // A bad Kind keeps the notes on the lists, where a bad Count drops them. Both end in the
        // same outcome, so only the notes tell them apart.
        r.notes = notes;
        return r;
    }
    record.setValue(Field::ApplyNo, spaceTrimmed(ini.value("APPLY_KIND", "ApplyNo")));
    record.setValue(Field::CertNo, spaceTrimmed(ini.value("APPLY_KIND", "CertNo")));
    ApplyKindCode(record, *k);
    return r;
}

// The recall as the profile lookups give it: the number of the record, 0 for none, -1 for a
// refused Total.
qint64 referenceRecall(const QString& path, const QByteArray& regno, QList<QByteArray>* values) {
    IniFile ini;
    ini.load(path);
    // A missing Total counts as 0 and gives "none"; a Total that is present but no number gives
    // -1.
    const std::optional<int> n = StrToInt(ini.value("DATA_COUNT", "Total", "0"));
    // More records than the file has bytes cannot be there. The check also bounds the loop below:
    // Total=999999 in a file of some thirty bytes is refused at once.
    if (!n || *n < 0 || (*n > 0 && *n > QFileInfo(path).size())) return -1;
    for (qint64 i = 1; i <= *n; ++i) {
        // The number is written without leading zeros, so a section named APPLY_DATA03 is never
        // asked for.
        const QByteArray s = "APPLY_DATA" + QByteArray::number(i);
        // Compared byte for byte, without trimming the number asked for. A record that is missing,
        // or has no Regno, reads as empty and so matches an empty regno.
        if (ini.value(s, "Regno") != regno) continue;
        // compareRecall checks these values by position, so this order and its array of fields
        // must stay the same.
        for (const char* k :
             {"Company", "Address", "Name", "Regno", "Officer", "Tel", "Fax", "Email"})
            values->append(ini.value(s, k));
        return i;
    }
    return 0;
}

// Works on its own copy of the text. The text must have bare LF line ends, as an existing CRLF
// would come out as CR CR LF.
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// Lines for random files: headers and keys of the reader's sections in varied spellings, with
// good and damaged values.
QByteArray randomFile(QRandomGenerator& g, bool history) {
    // Next to the plain names there are other cases, blanks inside the brackets, text after them
    // and a header that is never closed. The tables are static, so they are built once for all the
    // files.
    static const QList<QByteArray> appHeaders = {
        "[VERSION]",      "[version]",      "[APPLY_DATA]",  "[ Apply_Data ]x", "[FACTORY_DATA]",
        "[factory_data]", "[PRODUCT_DATA]", "[SERIAL_DATA]", "[REPORT_DATA]",   "[CERT_DATA]",
        "[CCC_Code]",     "[CCC_CODE]",     "[APPLY_KIND]",  "[OTHER]",         "[FACTORY_DATA"};
    // U5000 and Count=99999 reach past the cap on entries, U01 has the number no lookup asks for,
    // and Count, Ver and Kind come in good and bad forms. As lines are drawn freely, a key often
    // lands in a section where it means nothing.
    static const QList<QByteArray> appKeys = {"Ver=1.0",
                                              "Ver = 1.0 ",
                                              "Ver=1.00",
                                              "Company=A",
                                              "Regno=12345678",
                                              "Officer=\"O\"",
                                              "Count=2",
                                              "Count=3",
                                              "count= 1",
                                              "Count=x",
                                              "Count=",
                                              "Count=99999",
                                              "U1=u1",
                                              "u1=U1b",
                                              "N1=n1",
                                              "A2= a2 ",
                                              "R2='r2'",
                                              "U3=u3",
                                              "U01=zero",
                                              "U5000=far",
                                              "S1=s1",
                                              "S2=",
                                              "L1=l",
                                              "R1=r",
                                              "T1=t",
                                              "N2=n2",
                                              "D3=1120101",
                                              "Ccc_Code1=8471",
                                              "CCC_Code2=8528",
                                              "ccc_code3",
                                              "Code=  c0",
                                              "Code2=c2",
                                              "List_Reason=why",
                                              "CName=\xA4\xA4",
                                              "Kind=7",
                                              "Kind=1",
                                              "Kind=",
                                              "ApplyNo=A1",
                                              "CertNo=C1",
                                              "; comment",
                                              "",
                                              "  ",
                                              "noequals"};
    // Both spellings of a section can turn up in one file, which makes a name occur twice.
    // APPLY_DATA03 and APPLY_DATA look like records but are not.
    static const QList<QByteArray> histHeaders = {
        "[DATA_COUNT]",  "[data_count]",   "[APPLY_DATA1]", "[APPLY_DATA2]",   "[apply_data2]",
        "[APPLY_DATA3]", "[APPLY_DATA03]", "[APPLY_DATA]",  "[ APPLY_DATA1 ]", "[OTHER]"};
    static const QList<QByteArray> histKeys = {"Total=3",
                                               "Total=2",
                                               "Total = 1",
                                               "Total=x",
                                               "Total=",
                                               "Regno=12345678",
                                               "regno = 12345678 ",
                                               "Regno=87654321",
                                               "Regno=",
                                               "Company=C1",
                                               "Company=C2",
                                               "Tel=\"02\"",
                                               "Email=",
                                               "; c",
                                               "",
                                               "Fax"};
    const QList<QByteArray>& headers = history ? histHeaders : appHeaders;
    const QList<QByteArray>& keys = history ? histKeys : appKeys;
    QByteArray out;
    // Three files in four open with a good version. Without it a read mostly ends at the version
    // check and the rest of the file would go uncompared.
    if (!history && g.bounded(4) != 0) out += "[VERSION]\nVer=1.0\n";
    const int lines = int(g.bounded(40));
    for (int i = 0; i < lines; ++i) {
        // One line in four is a header, which leaves about three keys to a section on average. A
        // file has 0 to 39 such lines.
        const bool header = g.bounded(4) == 0;
        const QList<QByteArray>& pool = header ? headers : keys;
        out += pool[int(g.bounded(qsizetype(pool.size())))];
        // One line in five ends in LF alone, so both line ends mix within a file.
        out += g.bounded(5) == 0 ? "\n" : "\r\n";
    }
    return out;
}

}  // namespace

// Each check writes its bytes to a file in dir_, lets the reader and the reference read that same
// file, and compares what they leave. The functions ending in _data supply the rows; the random
// tests call the same compare functions in a loop.
class TestScanReaders : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each row, so a folder that could not be made
    // fails there and not as a difference between readers.
    void init() { QVERIFY(dir_.isValid()); }
    void readMatchesTheProfileLookups_data();
    void readMatchesTheProfileLookups();
    void readMatchesOnRandomFiles();
    void recallMatchesTheProfileLookups_data();
    void recallMatchesTheProfileLookups();
    void recallMatchesOnRandomFiles();
    void recalledValuesDoNotHoldTheHistory();

private:
    void compareRead(const QByteArray& bytes);
    void compareRecall(const QByteArray& bytes, const QByteArray& regno);
    QTemporaryDir dir_;
};

// A failing QCOMPARE leaves only this function, not the test that called it. A caller that goes on
// afterwards has to ask QTest::currentTestFailed().
void TestScanReaders::compareRead(const QByteArray& bytes) {
    const QString path = dir_.filePath(QStringLiteral("a.MCN"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // Closed before either reader opens the path; until then some bytes may still sit in the
    // buffer of f.
    f.close();
    // Gives each reader a record of its own, so the first run cannot colour the second. Any
    // callable taking a record and a path will do.
    auto run = [&](auto reader) {
        ApplicationRecord r;
        // The old value tells a refused read from an accepted one: a version mismatch must leave
        // "before" in place, while a read that goes on must clear it. It is set before the
        // connection below, so it is not among the changes.
        r.setValue(Field::Company, "before");
        QList<int> changes;
        QObject::connect(&r, &ApplicationRecord::fieldChanged,
                         [&](Field x) { changes.append(int(x)); });
        const FileResult res = reader(r, path);
        return outcomeOf(r, res, changes);
    };
    const Outcome ours = run(ReadApplicationFile);
    const Outcome ref = run(referenceRead);
    // Compared part by part rather than as a whole, so that a failure names the part that differs.
    QCOMPARE(ours.ok, ref.ok);
    QCOMPARE(ours.replaced, ref.replaced);
    QCOMPARE(ours.notes, ref.notes);
    QCOMPARE(ours.fields, ref.fields);
    QCOMPARE(ours.lists, ref.lists);
    QCOMPARE(ours.kinds, ref.kinds);
    QCOMPARE(ours.changes, ref.changes);
}

void TestScanReaders::readMatchesTheProfileLookups_data() {
    QTest::addColumn<QByteArray>("file");
    // 2046 + 2 + 4 = 2052 bytes, with the two-byte pair at offsets 2046 and 2047. A cut after 2047
    // bytes would split the pair.
    const QByteArray longValue = QByteArray(2046, 'x') + "\xA4\xA4" + "tail";
    QTest::newRow("in the writer's order") << crlf(
        "[VERSION]\nVer=1.0\n[APPLY_DATA]\nCompany=C\nAddress=A\nName=N\nRegno=12345678\n"
        "Officer=O\nTel=T\nFax=F\nEmail=E\n[FACTORY_DATA]\nCount=2\nU1=u1\nN1=n1\nA1=a1\nO1=o1\n"
        "R1=r1\nU2=u2\nN2=n2\nA2=a2\nO2=o2\nR2=r2\n[PRODUCT_DATA]\nCode=\nCode1=\nCode2=\n"
        "CName=cn\nEName=en\nType=t\nList_Reason=lr\n[SERIAL_DATA]\nCount=1\nS1=s\n"
        "[REPORT_DATA]\nCount=1\nL1=l\nR1=r\n[CERT_DATA]\nCount=1\nT1=t\nN1=n\nD1=1120101\n"
        "[CCC_Code]\nCount=2\nCcc_Code1=1\nCcc_Code2=2\n[APPLY_KIND]\nKind=7\nApplyNo=\n"
        "CertNo=C\nScope1=\nScope2=\n");
    // The version comes last, so a reader going once through the file cannot know until the end
    // whether it may change the record.
    QTest::newRow("sections backwards, version last") << crlf(
        "[APPLY_KIND]\nKind=2\n[CCC_Code]\nCcc_Code1=9\nCount=1\n[FACTORY_DATA]\n"
        "R1=r\nU1=u\nCount=1\n[APPLY_DATA]\nRegno=1\n[VERSION]\nVer= 1.0 \n");
    // Expected are two factories, the first with an empty U1 and the second with N2=n2. The later
    // U1, the second factory section and the second version must all be passed over.
    QTest::newRow("a name twice: the first section, the first key") << crlf(
        "[VERSION]\nVer=1.0\n[FACTORY_DATA]\nCount=2\nU1=\nU1=late\nN2=n2\n"
        "[factory_data]\nCount=5\nU3=other\n[APPLY_KIND]\nKind=1\n[VERSION]\nVer=2\n");
    QTest::newRow("case, blanks, quotes, headers with more") << crlf(
        "[ version ]junk\n ver = \"1.0\" \n[apply_data]\n  company = ' spaced ' \n"
        "[ccc_code]\ncount=1\nccc_code1= 8471 \n[Apply_Kind]\nKIND= 5 \n");
    // L5000 exists, yet its section has three keys, so the cap is 3 + 1024 = 1027 and the key lies
    // beyond it. The highest number left is 1, and one test report is read with a note.
    QTest::newRow("Count after its keys, beyond them, and keys not entries") << crlf(
        "[VERSION]\nVer=1.0\n[SERIAL_DATA]\nS1=a\nS01=zero\nS3=c\nCount=7\n"
        "[REPORT_DATA]\nL5000=far\nCount=5000\nL1=x\n[APPLY_KIND]\nKind=3\n");
    // Counting only the keys seen by the first S1030 would give a cap of 1 + 1024 = 1025, below
    // 1030. The whole section holds over 1100 keys, so Count=1030 stands, without a note, and 1030
    // entries are expected.
    QTest::newRow("a key numbered far ahead that the section bears out later")
        << "[VERSION]\r\nVer=1.0\r\n[SERIAL_DATA]\r\nS1030=far\r\n" +
               [] {
                   QByteArray b;
                   // The X keys raise the number of keys in the section and belong to no entry.
                   for (int i = 1; i <= 1100; ++i) b += "X" + QByteArray::number(i) + "=\r\n";
                   return b;
               }() +
               "S1030=near\r\nCount=1030\r\n[APPLY_KIND]\r\nKind=1\r\n";
    QTest::newRow("a value longer than the profile functions return")
        << "[VERSION]\r\nVer=1.0\r\n[APPLY_DATA]\r\nCompany=" + longValue +
               "\r\n[SERIAL_DATA]\r\nCount=1\r\nS1=" + longValue + "\r\n[APPLY_KIND]\r\nKind=4";
    QTest::newRow("legacy codes, comments, lines without '=' or before any section") << crlf(
        "Ver=1.0\n[VERSION]\n; note\nVer=1.0\n[PRODUCT_DATA]\nCode= c0\nCode1\n"
        "Code2=c2\n[CCC_Code]\nCount=2\nCcc_Code1=1\nCcc_Code2=2\n[APPLY_KIND]\nKind=6");
    QTest::newRow("LF line ends, no last line end")
        << QByteArray("[VERSION]\nVer=1.0\n[FACTORY_DATA]\nCount=1\nU1=u\n[APPLY_KIND]\nKind=1");
    // The empty first section hides the second, so the version is missing and the record must stay
    // untouched.
    QTest::newRow("version only in a second section") << crlf("[VERSION]\n[VERSION]\nVer=1.0\n");
    QTest::newRow("Kind missing") << crlf("[VERSION]\nVer=1.0\n[APPLY_DATA]\nRegno=12345678\n");
    // SERIAL_DATA has no S9, so its Count=9 first leaves a note; the bad Count that follows drops
    // it. The factory stays in the record, and the kind is not read.
    QTest::newRow("a later Count not a number keeps what came before") << crlf(
        "[VERSION]\nVer=1.0\n[FACTORY_DATA]\nCount=1\nU1=u\n[SERIAL_DATA]\nCount=9\n"
        "[REPORT_DATA]\nCount=one\n[APPLY_KIND]\nKind=1\n");
    QTest::newRow("empty file") << QByteArray();
}

void TestScanReaders::readMatchesTheProfileLookups() {
    QFETCH(QByteArray, file);
    compareRead(file);
}

void TestScanReaders::readMatchesOnRandomFiles() {
    // A fixed seed gives the same 400 files in every run, so a failure comes back when the test is
    // run again.
    QRandomGenerator g(20261222);
    for (int i = 0; i < 400; ++i) {
        const QByteArray file = randomFile(g, false);
        compareRead(file);
        // The file that differs is printed whole, then the loop stops before the next one
        // overwrites it.
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "file:" << file;
            return;
        }
    }
}

void TestScanReaders::compareRecall(const QByteArray& bytes, const QByteArray& regno) {
    const QString path = dir_.filePath(QStringLiteral("RPT1106.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QList<QByteArray> expected;
    const qint64 found = referenceRecall(path, regno, &expected);

    ApplicationRecord r;
    r.setValue(Field::Regno, regno);
    // A company that no test file contains, to show below that a recall without a match writes
    // nothing.
    r.setValue(Field::Company, "kept");
    ApplicantHistory history(path);
    const HistoryResult res = history.RecallApplicant(r);
    // The three answers of referenceRecall map onto two flags: -1 is not ok, 0 is ok without a
    // recall, and a record's number is ok with one.
    QCOMPARE(res.ok, found >= 0);
    QCOMPARE(res.recalled, found > 0);
    if (found <= 0) {
        QCOMPARE(r.value(Field::Company), QByteArray("kept"));
        return;
    }
    const Field fields[] = {Field::Company, Field::Address, Field::Name, Field::Regno,
                            Field::Officer, Field::Tel,     Field::Fax,  Field::Email};
    // A match always appends eight values, empty ones included, so the index stays in range.
    for (int k = 0; k < 8; ++k) QCOMPARE(r.value(fields[k]), expected[k]);
}

void TestScanReaders::recallMatchesTheProfileLookups_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("regno");
    const QByteArray three = crlf(
        "[DATA_COUNT]\nTotal=3\n[APPLY_DATA1]\nCompany=C1\nRegno=11111111\n"
        "[APPLY_DATA2]\nCompany=C2\nAddress=A2\nRegno=22222222\nTel=T2\n"
        "[APPLY_DATA3]\nCompany=C3\nRegno=22222222\n");
    // Records 2 and 3 share this number. The lower one wins, so the company is C2.
    QTest::newRow("the first record of the number") << three << QByteArray("22222222");
    QTest::newRow("unknown number") << three << QByteArray("33333333");
    QTest::newRow("compared untrimmed") << three << QByteArray(" 22222222");
    QTest::newRow("a record beyond Total")
        << crlf("[DATA_COUNT]\nTotal=1\n[APPLY_DATA2]\nRegno=22222222\n") << QByteArray("22222222");
    // The first [apply_data1] has Regno=1 and hides the later one with the number sought, so
    // record 2 is the match, with the company "first". The first Total, 2, holds against the later
    // 0.
    QTest::newRow("Total last, sections out of order, a name twice")
        << crlf(
               "[APPLY_DATA2]\nRegno=22222222\nCompany=first\n[apply_data1]\nRegno=1\n"
               "[APPLY_DATA2]\nCompany=second\n[APPLY_DATA1]\nRegno=22222222\n"
               "[DATA_COUNT]\nTotal = 2 \n[DATA_COUNT]\nTotal=0\n")
        << QByteArray("22222222");
    QTest::newRow("keys twice, quotes, blanks, case")
        << crlf(
               "[data_count]\ntotal=1\n[ Apply_Data1 ]\nREGNO = '22222222' \nregno=x\n"
               "Company=\"Q\"\nCompany=late\nFax\n")
        << QByteArray("22222222");
    QTest::newRow("not records: a leading zero, no number")
        << crlf(
               "[DATA_COUNT]\nTotal=1\n[APPLY_DATA01]\nRegno=22222222\n[APPLY_DATA]\n"
               "Regno=22222222\n")
        << QByteArray("22222222");
    QTest::newRow("Total missing")
        << crlf("[APPLY_DATA1]\nRegno=22222222\n") << QByteArray("22222222");
    QTest::newRow("Total not a number")
        << crlf("[DATA_COUNT]\nTotal=2x\n[APPLY_DATA1]\n") << QByteArray("22222222");
    QTest::newRow("Total beyond the file")
        << crlf("[DATA_COUNT]\nTotal=999999\n") << QByteArray("22222222");
    // Record 2 has no section, so its Regno reads as empty and matches before record 3 is reached.
    // All eight fields are then expected to be empty.
    QTest::newRow("an empty number finds a missing record")
        << crlf("[DATA_COUNT]\nTotal=3\n[APPLY_DATA1]\nRegno=1\n[APPLY_DATA3]\nRegno=\n")
        << QByteArray();
    QTest::newRow("missing file") << QByteArray() << QByteArray("22222222");
}

void TestScanReaders::recallMatchesTheProfileLookups() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, regno);
    compareRecall(file, regno);
}

void TestScanReaders::recallMatchesOnRandomFiles() {
    QRandomGenerator g(1106);
    for (int i = 0; i < 400; ++i) {
        const QByteArray file = randomFile(g, true);
        // The empty number is tried on each file too, as it matches records that are missing or
        // have no Regno.
        for (const QByteArray& regno : {QByteArray("12345678"), QByteArray()}) {
            compareRecall(file, regno);
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "regno:" << regno << "file:" << file;
                return;
            }
        }
    }
}

void TestScanReaders::recalledValuesDoNotHoldTheHistory() {
    // A recalled company of a few bytes must not keep a large history alive in memory.
    const QString path = dir_.filePath(QStringLiteral("RPT1106.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The semicolons make one comment line of a megabyte: the file is large while its values stay
    // short.
    f.write("[DATA_COUNT]\r\nTotal=1\r\n[APPLY_DATA1]\r\nCompany=C\r\nRegno=22222222\r\n" +
            QByteArray(1 << 20, ';'));
    f.close();
    ApplicationRecord r;
    r.setValue(Field::Regno, "22222222");
    // The history is a temporary and is gone after this line, so the value checked next has to
    // stand on its own.
    QVERIFY(ApplicantHistory(path).RecallApplicant(r).recalled);
    QCOMPARE(r.value(Field::Company), QByteArray("C"));
    // The company is one byte long; capacity() tells how much memory is held behind it. A value
    // still sitting in a buffer the size of the file would exceed the bound.
    QVERIFY(r.value(Field::Company).capacity() < 1024);
}

// Needs no window system. The include after it brings in the moc output, which a Q_OBJECT class
// defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestScanReaders)
#include "test_ScanReaders.moc"
