#include "app/core/ApplicationFile.h"

#include "app/core/FileMessages.h"
#include "platform/text/IniFile.h"
#include "platform/text/StrToInt.h"

#include <QDir>

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace rpt {
namespace {

constexpr QByteArrayView kVersion = "1.0";

struct FieldKey {
    Field field;
    const char* writeKey;
    const char* readKey;  // the reader's spelling; the same key under the profile rules
};

constexpr FieldKey kApplicantKeys[] = {
    {Field::Company, "Company", "Company"},
    {Field::Address, "Address", "Address"},
    {Field::Name, "Name", "Name"},
    {Field::Regno, "Regno", "Regno"},
    {Field::Officer, "Officer", "Officer"},
    {Field::Tel, "Tel", "Tel"},
    {Field::Fax, "Fax", "Fax"},
    {Field::Email, "Email", "Email"},
};

constexpr FieldKey kProductKeys[] = {
    {Field::Code, "Code", "Code"},
    {Field::Code1, "Code1", "Code1"},
    {Field::Code2, "Code2", "Code2"},
    {Field::CName, "CName", "CName"},
    {Field::EName, "EName", "EName"},
    {Field::Type, "Type", "Type"},
    {Field::ListReason, "List_Reason", "List_reason"},
};

// A list section: one numbered key per entry field, in the list's field order.
struct ListKeys {
    ListId list;
    const char* section;
    int fieldCount;
    const char* writePrefix[5];
    QByteArrayView readPrefix[5];
};

const ListKeys kFactoryKeys{
    ListId::Factories, "FACTORY_DATA", 5, {"U", "N", "A", "O", "R"}, {"U", "N", "A", "O", "R"}};
const ListKeys kSeriesKeys{ListId::SeriesModels, "SERIAL_DATA", 1, {"S"}, {"S"}};
const ListKeys kReportKeys{ListId::TestReports, "REPORT_DATA", 2, {"L", "R"}, {"L", "R"}};
const ListKeys kCertKeys{ListId::Certificates, "CERT_DATA", 3, {"T", "N", "D"}, {"T", "N", "D"}};
const ListKeys kCodeKeys{ListId::ClassificationCodes, "CCC_Code", 1, {"Ccc_Code"}, {"CCC_Code"}};

constexpr Field kLegacyCodes[] = {Field::Code, Field::Code1, Field::Code2};

// "U" + 12 without a heap allocation.
class NumberedKey {
public:
    NumberedKey(const char* prefix, int index) {
        const size_t n = std::strlen(prefix);
        std::memcpy(buf_, prefix, n);
        len_ = size_t(std::to_chars(buf_ + n, buf_ + sizeof buf_, index).ptr - buf_);
    }
    QByteArrayView view() const { return QByteArrayView(buf_, qsizetype(len_)); }

private:
    char buf_[40];
    size_t len_;
};

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Values come trimmed of blanks by the profile rules already; this trims the rest of the ASCII
// white space without copying a value that has none.
constexpr bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArray trimmed(QByteArray v) {
    // Read through constData(): a non-const accessor would copy a value that shares its bytes.
    const char* p = v.constData();
    if (v.isEmpty() || (!isSpace(p[0]) && !isSpace(p[v.size() - 1]))) return v;
    return std::move(v).trimmed();
}

FileResult conversionError(const QString& message) {
    FileResult r;
    r.outcome = FileOutcome::ConversionError;
    r.message = message;
    r.kind = MessageKind::Error;
    r.recordReplaced = true;
    return r;
}

// Where a value lies in the scanned bytes; off < 0: the key is missing.
// Offsets fit in 32 bits: files beyond 2 GiB are refused.
struct Found {
    qint32 off = -1;
    qint32 len = 0;
    bool found() const { return off >= 0; }
};

// The keys of a section without a list, in the order they are read.
struct PlainSection {
    QByteArrayView name;
    std::vector<QByteArrayView> keys;
    bool seen = false;
    std::array<Found, 8> values{};
};

// What a reader takes from the first section of a list's name, in one pass over it: Count, the
// number of key lines, and per entry and field the first key of its name.
struct ListSection {
    explicit ListSection(const ListKeys* k) : keys(k) {}
    const ListKeys* keys;
    bool seen = false;
    Found count;
    qint64 keyLines = 0;
    std::vector<Found> cells;  // (index - 1) * fieldCount + field
    // A key numbered beyond the lines met so far; whether it is an entry is known only once
    // the section has been read. It comes before any key of that name kept in the cells.
    struct Far {
        qint32 index;
        qint32 field;
        Found value;
    };
    std::vector<Far> far;

    qint64 rows() const { return qint64(cells.size()) / keys->fieldCount; }
    bool hasAnyKey(qint64 index) const {
        if (index < 1 || index > rows()) return false;
        for (int j = 0; j < keys->fieldCount; ++j)
            if (cells[size_t((index - 1) * keys->fieldCount + j)].found()) return true;
        return false;
    }
    void put(qint64 index, int field, Found v, bool override) {
        const size_t need = size_t(index * keys->fieldCount);
        if (cells.size() < need) cells.resize(need);
        Found& slot = cells[size_t((index - 1) * keys->fieldCount + field)];
        if (override || !slot.found()) slot = v;
    }
};

struct FileContent {
    PlainSection version{"VERSION", {"Ver"}};
    PlainSection apply{"APPLY_DATA", {}};
    PlainSection product{"PRODUCT_DATA", {}};
    PlainSection kind{"APPLY_KIND", {"Kind", "ApplyNo", "CertNo"}};
    std::array<ListSection, 5> lists{ListSection(&kFactoryKeys), ListSection(&kSeriesKeys),
                                     ListSection(&kReportKeys), ListSection(&kCertKeys),
                                     ListSection(&kCodeKeys)};

    FileContent() {
        for (const FieldKey& k : kApplicantKeys) apply.keys.push_back(k.readKey);
        for (const FieldKey& k : kProductKeys) product.keys.push_back(k.readKey);
    }
    ListSection& list(const ListKeys& keys) {
        for (ListSection& l : lists)
            if (l.keys == &keys) return l;
        Q_UNREACHABLE();
    }
};

Found foundAt(const IniScan& scan, QByteArrayView v) {
    return Found{qint32(scan.offsetOf(v)), qint32(v.size())};
}

void takePlainKey(const IniScan& scan, PlainSection& s) {
    for (size_t k = 0; k < s.keys.size(); ++k) {
        if (!s.values[k].found() && IniFile::sameName(scan.name(), s.keys[k])) {
            s.values[k] = foundAt(scan, scan.value());
            return;
        }
    }
}

// A key of a list section: Count, or a list prefix with an entry index written as a reader
// asks for it (decimal, no leading zero).
void takeListKey(const IniScan& scan, ListSection& s) {
    ++s.keyLines;
    const QByteArrayView name = scan.name();
    qsizetype d = name.size();
    while (d > 0 && name[d - 1] >= '0' && name[d - 1] <= '9') --d;
    if (d == name.size()) {
        if (!s.count.found() && IniFile::sameName(name, "Count"))
            s.count = foundAt(scan, scan.value());
        return;
    }
    if (d == 0 || name[d] == '0' || name.size() - d > 10) return;
    qint64 index = 0;
    for (qsizetype i = d; i < name.size(); ++i) index = index * 10 + (name[i] - '0');
    if (index > std::numeric_limits<int>::max()) return;
    const QByteArrayView prefix = name.first(d);
    for (int j = 0; j < s.keys->fieldCount; ++j) {
        if (!IniFile::sameName(prefix, s.keys->readPrefix[j])) continue;
        const Found v = foundAt(scan, scan.value());
        // No section of n lines holds an entry numbered far beyond n: a damaged number must
        // not make the cells grow without bound.
        if (index <= s.keyLines + 1024)
            s.put(index, j, v, false);
        else
            s.far.push_back({qint32(index), j, v});
        return;
    }
}

// Walks the file once and keeps, for every section the reader reads, what it reads from it.
void collect(IniScan& scan, FileContent& c) {
    PlainSection* plain = nullptr;
    ListSection* list = nullptr;
    while (scan.next()) {
        if (scan.atSection()) {
            plain = nullptr;
            list = nullptr;
            const QByteArrayView name = scan.name();
            // Only the first section of a name is read.
            for (PlainSection* s : {&c.version, &c.apply, &c.product, &c.kind})
                if (!s->seen && IniFile::sameName(name, s->name)) plain = s;
            for (ListSection& s : c.lists)
                if (!s.seen && IniFile::sameName(name, s.keys->section)) list = &s;
            if (plain) plain->seen = true;
            if (list) list->seen = true;
        } else if (plain) {
            takePlainKey(scan, *plain);
        } else if (list) {
            takeListKey(scan, *list);
        }
    }
}

QByteArray valueOf(IniScan& scan, Found f) {
    return f.found() ? scan.share(scan.at(f.off, f.len)) : QByteArray();
}

// Reads one list after its Count; false with *result set when Count is not a number.
bool readList(IniScan& scan, ApplicationRecord& record, ListSection& s, FileResult* result) {
    const ListKeys& keys = *s.keys;
    const QByteArray countText =
        (s.count.found() ? scan.at(s.count.off, s.count.len) : QByteArrayView("0"))
            .toByteArray()
            .trimmed();
    QString error;
    const std::optional<int> n = StrToInt(countText, &error);
    if (!n) {
        *result = conversionError(error);
        return false;
    }
    int count = *n;
    if (count < 1) return true;
    // A Count the keys do not bear out would only add entries the file does not hold, and a
    // damaged one of two billion must not exhaust memory: entries end with the last one that
    // has a key, and a key numbered far beyond the keys the section holds is no entry.
    const int plausible = int(std::min<qint64>(count, s.keyLines + 1024));
    for (auto it = s.far.rbegin(); it != s.far.rend(); ++it)
        if (it->index <= plausible) s.put(it->index, it->field, it->value, true);
    if (plausible < count || !s.hasAnyKey(count)) {
        int last = int(std::min<qint64>(plausible, s.rows()));
        while (last > 0 && !s.hasAnyKey(last)) --last;
        result->notes.append(QString::fromUtf16(msg::kCountBeyondKeys)
                                 .arg(QLatin1String(keys.section))
                                 .arg(count)
                                 .arg(last));
        count = last;
    }
    for (int i = 1; i <= count; ++i) {
        Entry& e = record.AppendEntry(keys.list);
        for (int j = 0; j < keys.fieldCount; ++j)
            e[j] = trimmed(valueOf(scan, s.cells[size_t((i - 1) * keys.fieldCount + j)]));
    }
    s.cells = {};
    s.far = {};
    record.notifyListChanged(keys.list);
    return true;
}

QByteArrayView trimmedView(const QByteArray& v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && std::isspace(static_cast<unsigned char>(v[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(v[e - 1]))) --e;
    return QByteArrayView(v).sliced(b, e - b);
}

// A list section is written anew, each numbered key once.
void writeList(IniFile& ini, const ApplicationRecord& record, const ListKeys& keys) {
    IniFile::SectionWriter section = ini.rewriteSection(keys.section);
    const QList<Entry>& entries = record.entries(keys.list);
    qsizetype bytes = 16;
    for (const Entry& e : entries)
        for (const QByteArray& v : e) bytes += v.size() + 24;
    section.reserve(bytes);
    section.add("Count", QByteArray::number(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        for (int j = 0; j < keys.fieldCount; ++j) {
            const QByteArrayView v = j < e.size() ? trimmedView(e[j]) : QByteArrayView();
            section.add(NumberedKey(keys.writePrefix[j], int(i + 1)).view(), v);
        }
    }
}

}  // namespace

void ApplyKindCode(ApplicationRecord& record, int k) {
    if (k < 1 || k > kKindCount) return;
    if (isNewClassKind(k))
        record.ChooseNewClass();
    else
        record.ChooseChangeClass();
    record.setKindChecked(k, true);
}

FileResult WriteApplicationFile(ApplicationRecord& record, const QString& path) {
    FileResult r;
    IniFile ini;
    QString error;
    // Sections of other names stay: the old file is the starting point.
    if (!ini.load(path, &error)) {
        r.outcome = FileOutcome::IoError;
        r.message = IniFile::writeErrorMessage(shownPath(path));
        r.kind = MessageKind::Error;
        r.detail = error;
        return r;
    }
    ini.setValue("VERSION", "Ver", kVersion);

    ini.eraseSection("APPLY_DATA");
    for (const FieldKey& k : kApplicantKeys)
        ini.setValue("APPLY_DATA", k.writeKey, record.value(k.field).trimmed());

    writeList(ini, record, kFactoryKeys);

    ini.eraseSection("PRODUCT_DATA");
    for (const FieldKey& k : kProductKeys)
        ini.setValue("PRODUCT_DATA", k.writeKey, record.value(k.field).trimmed());

    writeList(ini, record, kSeriesKeys);
    writeList(ini, record, kReportKeys);
    writeList(ini, record, kCertKeys);
    writeList(ini, record, kCodeKeys);

    const QByteArray kind = record.KindCode();
    ini.eraseSection("APPLY_KIND");
    ini.setValue("APPLY_KIND", "Kind", kind);
    ini.setValue("APPLY_KIND", "ApplyNo", record.value(Field::ApplyNo).trimmed());
    ini.setValue("APPLY_KIND", "CertNo", record.value(Field::CertNo).trimmed());
    ini.setValue("APPLY_KIND", "Scope1", {});
    ini.setValue("APPLY_KIND", "Scope2", {});

    if (!ini.save(path, &error)) {
        r.outcome = FileOutcome::IoError;
        r.message = IniFile::writeErrorMessage(shownPath(path));
        r.kind = MessageKind::Error;
        return r;
    }
    r.message = QString::fromUtf16(msg::kSaved);
    return r;
}

FileResult ReadApplicationFile(ApplicationRecord& record, const QString& path) {
    QByteArray bytes;
    QString error;
    // A file that cannot be read reads as empty, and so has no version.
    const bool loaded = IniFile::readFile(path, &bytes, &error);
    FileResult r = ReadApplicationData(record, std::move(bytes));
    if (!loaded && r.outcome == FileOutcome::VersionMismatch) r.detail = error;
    return r;
}

FileResult ReadApplicationData(ApplicationRecord& record, QByteArray bytes) {
    FileResult r;
    QString error;
    // One pass over the file takes what every step below reads; the steps then run in their
    // order, whatever the order of the sections in the file.
    IniScan scan(std::move(bytes));
    FileContent c;
    collect(scan, c);
    const Found ver = c.version.values[0];
    if (!ver.found() || scan.at(ver.off, ver.len) != kVersion) {
        r.outcome = FileOutcome::VersionMismatch;
        r.message = QString::fromUtf16(msg::kVersionMismatch);
        r.kind = MessageKind::Error;
        return r;
    }

    record.ClearRecord();
    r.recordReplaced = true;

    for (size_t k = 0; k < std::size(kApplicantKeys); ++k)
        record.setValue(kApplicantKeys[k].field, valueOf(scan, c.apply.values[k]).trimmed());

    if (!readList(scan, record, c.list(kFactoryKeys), &r)) return r;

    for (size_t k = 0; k < std::size(kProductKeys); ++k)
        record.setValue(kProductKeys[k].field, valueOf(scan, c.product.values[k]).trimmed());

    for (const ListKeys* keys : {&kSeriesKeys, &kReportKeys, &kCertKeys, &kCodeKeys})
        if (!readList(scan, record, c.list(*keys), &r)) return r;

    bool codesAdded = false;
    for (Field f : kLegacyCodes) {
        const QByteArray code = record.value(f).trimmed();
        if (!code.isEmpty()) {
            record.AppendEntry(ListId::ClassificationCodes)[0] = code;
            codesAdded = true;
        }
        record.setValue(f, QByteArray());
    }
    if (codesAdded) record.notifyListChanged(ListId::ClassificationCodes);

    const QByteArray kindText = valueOf(scan, c.kind.values[0]).trimmed();
    const std::optional<int> k = StrToInt(kindText, &error);
    if (!k) {
        const QStringList notes = r.notes;
        r = conversionError(error);
        r.notes = notes;
        return r;
    }
    record.setValue(Field::ApplyNo, valueOf(scan, c.kind.values[1]).trimmed());
    record.setValue(Field::CertNo, valueOf(scan, c.kind.values[2]).trimmed());

    ApplyKindCode(record, *k);

    r.message = QString::fromUtf16(msg::kReadDone);
    r.showKindPage = true;
    return r;
}

}  // namespace rpt
