#include "app/core/ApplicationFile.h"

#include "app/core/FileMessages.h"
#include "platform/text/IniFile.h"
#include "platform/text/ProfileReader.h"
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
// A list's key slots per entry index: room for every field of the widest list.
constexpr qint64 kSlotsPerIndex = 8;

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

QByteArrayView trimmedSpace(QByteArrayView v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && isSpace(v[b])) ++b;
    while (e > b && isSpace(v[e - 1])) --e;
    return v.sliced(b, e - b);
}

FileResult conversionError(const QString& message) {
    FileResult r;
    r.outcome = FileOutcome::ConversionError;
    r.message = message;
    r.kind = MessageKind::Error;
    r.recordReplaced = true;
    return r;
}

// Where a value lies in the file's bytes; off < 0: the key is missing.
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
    std::array<Found, 8> values{};
};

// What a reader takes from the first section of a list's name: Count, the number of key lines,
// and per entry and field the first key of its name, as cells of the record's list.
struct ListSection {
    explicit ListSection(const ListKeys* k) : keys(k) {
        byFirstByte.fill(-1);
        for (int j = 0; j < k->fieldCount; ++j) {
            const auto c = static_cast<unsigned char>(profile::foldAscii(k->readPrefix[j][0]));
            byFirstByte[c] = qint8(j);
            byFirstByte[static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)] = qint8(j);
        }
    }
    const ListKeys* keys;
    std::array<qint8, 256> byFirstByte;  // the field whose prefix starts with the byte, or -1
    Found count;
    qint64 keyLines = 0;
    std::vector<EntryList::Cell> cells;  // (index - 1) * fieldCount + field, trimmed values
    std::vector<quint64> present;        // a bit per cell: a key line gave it
    // A key numbered beyond the lines met so far; whether it is an entry is known only once
    // the section has been read.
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
            if (isPresent(size_t((index - 1) * keys->fieldCount + j))) return true;
        return false;
    }
    bool isPresent(size_t cell) const {
        return cell / 64 < present.size() && (present[cell / 64] >> (cell % 64) & 1);
    }
    void put(qint64 index, int field, Found v) {
        const size_t need = size_t(index * keys->fieldCount);
        if (cells.size() < need) {
            cells.resize(std::max(need, cells.size() + cells.size() / 2));
            present.resize(cells.size() / 64 + 1, 0);
        }
        const size_t cell = size_t((index - 1) * keys->fieldCount + field);
        cells[cell] = EntryList::Cell{v.len ? quint32(v.off) : 0, quint32(v.len)};
        present[cell / 64] |= quint64(1) << (cell % 64);
    }
    // A Count met before its keys makes room for the cells at once, as far as the rest of the
    // file could hold them (a key line takes at least four bytes).
    void reserveFor(QByteArrayView text, qint64 bytesLeft) {
        qint64 n = 0;
        for (const char c : text) {
            if (c < '0' || c > '9' || n > bytesLeft) return;
            n = n * 10 + (c - '0');
        }
        const qint64 room = std::min(n * keys->fieldCount, bytesLeft / 4);
        cells.reserve(size_t(room));
        present.reserve(size_t(room / 64 + 1));
    }
    // The slot of a key line: 0 for Count, index * kSlotsPerIndex + field for a list
    // prefix with an entry index written as a reader asks for it (decimal, no leading zero).
    qint64 slotOf(QByteArrayView name) {
        ++keyLines;
        if (name.isEmpty()) return -1;
        const qint8 j = byFirstByte[static_cast<unsigned char>(name[0])];
        if (j >= 0) {
            const QByteArrayView prefix = keys->readPrefix[j];
            const qsizetype d = prefix.size();
            const qsizetype digits = name.size() - d;
            // The first byte matched already: a prefix of one letter is matched whole.
            if (digits >= 1 && digits <= 10 && name[d] != '0' &&
                (d == 1 || profile::sameName(name.first(d), prefix))) {
                qint64 index = 0;
                for (qsizetype i = d; i < name.size(); ++i) {
                    const unsigned char c = static_cast<unsigned char>(name[i]) - '0';
                    if (c > 9) return -1;
                    index = index * 10 + c;
                }
                if (index > std::numeric_limits<int>::max()) return -1;
                return index * kSlotsPerIndex + j;
            }
        }
        return profile::sameName(name, "Count") ? 0 : -1;
    }
    void take(qint64 slot, Found v, QByteArrayView text, qint64 bytesLeft) {
        if (slot == 0) {
            count = v;
            reserveFor(text, bytesLeft);
            return;
        }
        // Shifts, not a division by the field count: this runs once per key line.
        const qint64 index = slot / kSlotsPerIndex;
        const int field = int(slot % kSlotsPerIndex);
        // No section of n lines holds an entry numbered far beyond n: a damaged number must
        // not make the cells grow without bound.
        if (index <= keyLines + 1024)
            put(index, field, v);
        else
            far.push_back({qint32(index), field, v});
    }
};

// The sections the reader reads, as the sink of the profile read.
struct FileContent {
    PlainSection version{"VERSION", {"Ver"}};
    PlainSection apply{"APPLY_DATA", {}};
    PlainSection product{"PRODUCT_DATA", {}};
    PlainSection kind{"APPLY_KIND", {"Kind", "ApplyNo", "CertNo"}};
    std::array<ListSection, 5> lists{ListSection(&kFactoryKeys), ListSection(&kSeriesKeys),
                                     ListSection(&kReportKeys), ListSection(&kCertKeys),
                                     ListSection(&kCodeKeys)};
    const char* base = nullptr;
    const char* end = nullptr;
    PlainSection* plain = nullptr;
    ListSection* list = nullptr;

    FileContent() {
        for (const FieldKey& k : kApplicantKeys) apply.keys.push_back(k.readKey);
        for (const FieldKey& k : kProductKeys) product.keys.push_back(k.readKey);
    }
    ListSection& listOf(const ListKeys& keys) {
        for (ListSection& l : lists)
            if (l.keys == &keys) return l;
        Q_UNREACHABLE();
    }
    PlainSection* plainSections(int i) {
        PlainSection* all[] = {&version, &apply, &product, &kind};
        return all[i];
    }

    // The sink of profile::read.
    bool stop() const { return false; }
    qint64 section(QByteArrayView name) {
        for (int i = 0; i < 4; ++i)
            if (profile::sameName(name, plainSections(i)->name)) return i;
        for (int i = 0; i < 5; ++i)
            if (profile::sameName(name, lists[size_t(i)].keys->section)) return 4 + i;
        return -1;
    }
    void enter(qint64 id) {
        plain = id < 4 ? plainSections(int(id)) : nullptr;
        list = id >= 4 ? &lists[size_t(id - 4)] : nullptr;
    }
    void leave() { plain = nullptr, list = nullptr; }
    qint64 key(QByteArrayView name) {
        if (list) return list->slotOf(name);
        for (size_t k = 0; k < plain->keys.size(); ++k)
            if (profile::sameName(name, plain->keys[k])) return qint64(k);
        return -1;
    }
    void value(qint64 slot, QByteArrayView v) {
        if (list) {
            // List values are trimmed here, while their bytes are at hand.
            const QByteArrayView t = trimmedSpace(v);
            list->take(slot, Found{qint32(t.data() - base), qint32(t.size())}, t, end - v.data());
        } else {
            plain->values[size_t(slot)] = Found{qint32(v.data() - base), qint32(v.size())};
        }
    }
};

QByteArrayView viewOf(const QByteArray& bytes, Found f) {
    return f.found() ? QByteArrayView(bytes.constData() + f.off, f.len) : QByteArrayView();
}

// A field's value, a copy of its own: a field must not keep the file's bytes in memory.
QByteArray valueOf(const QByteArray& bytes, Found f) {
    return trimmedSpace(viewOf(bytes, f)).toByteArray();
}

// Reads one list after its Count; false with *result set when Count is not a number.
bool readList(const QByteArray& bytes, ApplicationRecord& record, ListSection& s,
              FileResult* result) {
    const ListKeys& keys = *s.keys;
    const QByteArray countText =
        (s.count.found() ? viewOf(bytes, s.count) : QByteArrayView("0")).toByteArray().trimmed();
    QString error;
    const std::optional<int> n = StrToInt(countText, &error);
    if (!n) {
        *result = conversionError(error);
        return false;
    }
    int count = *n;
    if (count < 1) {
        // A Count below zero drops the entries the section holds: as worth telling as a Count
        // beyond them, with the number of entries the file holds.
        int held = int(std::min<qint64>(s.keyLines + 1024, s.rows()));
        while (held > 0 && !s.hasAnyKey(held)) --held;
        if (count < 0 && held > 0)
            result->notes.append(QString::fromUtf16(msg::kCountBeyondKeys)
                                     .arg(QLatin1String(keys.section))
                                     .arg(count)
                                     .arg(held));
        return true;
    }
    // A Count the keys do not bear out would only add entries the file does not hold, and a
    // damaged one of two billion must not exhaust memory: entries end with the last one that
    // has a key, and a key numbered far beyond the keys the section holds is no entry.
    const int plausible = int(std::min<qint64>(count, s.keyLines + 1024));
    for (const ListSection::Far& f : s.far)
        if (f.index <= plausible) s.put(f.index, f.field, f.value);
    if (plausible < count || !s.hasAnyKey(count)) {
        int last = int(std::min<qint64>(plausible, s.rows()));
        while (last > 0 && !s.hasAnyKey(last)) --last;
        result->notes.append(QString::fromUtf16(msg::kCountBeyondKeys)
                                 .arg(QLatin1String(keys.section))
                                 .arg(count)
                                 .arg(last));
        count = last;
    }
    // The cells become the list as they are: each a view into the file's bytes, trimmed.
    std::vector<EntryList::Cell> cells = std::move(s.cells);
    cells.resize(size_t(count) * size_t(keys.fieldCount));
    s.far = {};
    s.present = {};
    record.adoptList(keys.list, bytes, std::move(cells));
    record.notifyListChanged(keys.list);
    return true;
}

// A list section is written anew, each numbered key once, straight from the record's cells
// into the writer when the file is written.
void writeList(IniFile& ini, const ApplicationRecord& record, const ListKeys& keys) {
    const EntryList& entries = record.entries(keys.list);
    ini.streamSection(keys.section, [&entries, &keys](const IniFile::PutLine& put) {
        char count[24];
        const auto n = std::to_chars(count, count + sizeof count, entries.size()).ptr - count;
        put("Count", QByteArrayView(count, n));
        for (qsizetype i = 0; i < entries.size(); ++i)
            for (int j = 0; j < keys.fieldCount; ++j)
                put(NumberedKey(keys.writePrefix[j], int(i + 1)).view(),
                    trimmedSpace(entries.view(i, j)));
    });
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

namespace {

FileResult writeFile(ApplicationRecord& record, const QString& path, bool keepOtherSections) {
    FileResult r;
    IniFile ini;
    QString error;
    // Sections of other names stay: the old file is the starting point.
    if (keepOtherSections && !ini.load(path, &error)) {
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

    QString cause;
    if (!ini.save(path, &error, &cause)) {
        r.outcome = FileOutcome::IoError;
        r.message = IniFile::writeErrorMessage(shownPath(path));
        r.kind = MessageKind::Error;
        r.detail = cause;
        return r;
    }
    r.message = QString::fromUtf16(msg::kSaved);
    return r;
}

}  // namespace

FileResult WriteApplicationFile(ApplicationRecord& record, const QString& path) {
    return writeFile(record, path, true);
}

std::optional<QString> FindNulByte(const ApplicationRecord& record) {
    auto found = [](const char* section, QByteArrayView key) {
        return QString::fromUtf16(u"欄位「[%1] %2」含有空字元 (NUL)，資料庫無法儲存")
            .arg(QLatin1String(section), QString::fromLatin1(key));
    };
    for (const FieldKey& k : kApplicantKeys)
        if (record.value(k.field).contains('\0')) return found("APPLY_DATA", k.writeKey);
    for (const FieldKey& k : kProductKeys)
        if (record.value(k.field).contains('\0')) return found("PRODUCT_DATA", k.writeKey);
    for (const ListKeys* keys : {&kFactoryKeys, &kSeriesKeys, &kReportKeys, &kCertKeys, &kCodeKeys}) {
        const EntryList& entries = record.entries(keys->list);
        for (qsizetype i = 0; i < entries.size(); ++i)
            for (int j = 0; j < keys->fieldCount; ++j)
                if (entries.view(i, j).contains('\0'))
                    return found(keys->section,
                                 NumberedKey(keys->writePrefix[j], int(i + 1)).view());
    }
    return std::nullopt;
}

FileResult WriteNewApplicationFile(ApplicationRecord& record, const QString& path) {
    return writeFile(record, path, false);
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
    if (bytes.size() > IniFile::kMaxFileBytes) bytes.truncate(IniFile::kMaxFileBytes);
    FileContent c;
    c.base = bytes.constData();
    c.end = c.base + bytes.size();
    profile::read(bytes, c);
    const Found ver = c.version.values[0];
    if (!ver.found() || viewOf(bytes, ver) != kVersion) {
        r.outcome = FileOutcome::VersionMismatch;
        r.message = QString::fromUtf16(msg::kVersionMismatch);
        r.kind = MessageKind::Error;
        return r;
    }

    record.ClearRecord();
    r.recordReplaced = true;

    for (size_t k = 0; k < std::size(kApplicantKeys); ++k)
        record.setValue(kApplicantKeys[k].field, valueOf(bytes, c.apply.values[k]));

    if (!readList(bytes, record, c.listOf(kFactoryKeys), &r)) return r;

    for (size_t k = 0; k < std::size(kProductKeys); ++k)
        record.setValue(kProductKeys[k].field, valueOf(bytes, c.product.values[k]));

    for (const ListKeys* keys : {&kSeriesKeys, &kReportKeys, &kCertKeys, &kCodeKeys})
        if (!readList(bytes, record, c.listOf(*keys), &r)) return r;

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

    const QByteArray kindText = valueOf(bytes, c.kind.values[0]);
    const std::optional<int> k = StrToInt(kindText, &error);
    if (!k) {
        const QStringList notes = r.notes;
        r = conversionError(error);
        r.notes = notes;
        return r;
    }
    record.setValue(Field::ApplyNo, valueOf(bytes, c.kind.values[1]));
    record.setValue(Field::CertNo, valueOf(bytes, c.kind.values[2]));

    ApplyKindCode(record, *k);

    r.message = QString::fromUtf16(msg::kReadDone);
    r.showKindPage = true;
    r.kindValue = kindText;
    return r;
}

}  // namespace rpt
