#include "app/core/ApplicationFile.h"

#include "app/core/FileMessages.h"
#include "platform/IniFile.h"
#include "platform/StrToInt.h"

#include <QDir>

#include <cctype>
#include <charconv>
#include <cstring>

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
    const char* readPrefix[5];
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

// The entry index a key names ("U12" -> 12 for prefix "U"), or 0. Only the spelling a reader
// asks for counts: digits without a leading zero.
int indexOfKey(QByteArrayView key, QByteArrayView prefix) {
    if (key.size() <= prefix.size()) return 0;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (lower(key[i]) != lower(prefix[i])) return 0;
    }
    const QByteArrayView digits = key.sliced(prefix.size());
    if (digits.front() == '0') return 0;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    return value;
}

// The highest entry index, at most limit, for which the section holds a key of the list.
int lastKeyedEntry(const IniFile& ini, const ListKeys& keys, int limit) {
    int last = 0;
    ini.forEachKey(keys.section, [&](QByteArrayView key) {
        for (int j = 0; j < keys.fieldCount; ++j) {
            const int i = indexOfKey(key, keys.readPrefix[j]);
            if (i > last && i <= limit) last = i;
        }
    });
    return last;
}

bool hasAnyKey(const IniFile& ini, const ListKeys& keys, int index) {
    for (int j = 0; j < keys.fieldCount; ++j)
        if (ini.contains(keys.section, NumberedKey(keys.readPrefix[j], index).view())) return true;
    return false;
}

// Values come trimmed of blanks by the profile rules already; this trims the rest of the ASCII
// white space without copying a value that has none.
QByteArray trimmed(QByteArray v) {
    // Read through constData(): a non-const accessor would copy a value that shares its bytes.
    const char* p = v.constData();
    if (v.isEmpty() || (!std::isspace(static_cast<unsigned char>(p[0])) &&
                        !std::isspace(static_cast<unsigned char>(p[v.size() - 1]))))
        return v;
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

// Reads one list after its Count; false with *result set when Count is not a number.
bool readList(const IniFile& ini, ApplicationRecord& record, const ListKeys& keys,
              FileResult* result) {
    const QByteArray countText = ini.value(keys.section, "Count", "0").trimmed();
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
    const int plausible = int(std::min<qint64>(count, ini.keyCount(keys.section) + 1024));
    if (plausible < count || !hasAnyKey(ini, keys, count)) {
        const int last = lastKeyedEntry(ini, keys, plausible);
        result->notes.append(QString::fromUtf16(msg::kCountBeyondKeys)
                                 .arg(QLatin1String(keys.section))
                                 .arg(count)
                                 .arg(last));
        count = last;
    }
    const QByteArrayView section(keys.section);
    for (int i = 1; i <= count; ++i) {
        Entry& e = record.AppendEntry(keys.list);
        for (int j = 0; j < keys.fieldCount; ++j)
            e[j] = trimmed(ini.value(section, NumberedKey(keys.readPrefix[j], i).view()));
    }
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
    FileResult r;
    IniFile ini;
    QString error;
    // A file that cannot be read reads as empty, and so has no version.
    const bool loaded = ini.load(path, &error);
    if (!loaded || ini.value("VERSION", "Ver") != kVersion) {
        r.outcome = FileOutcome::VersionMismatch;
        r.message = QString::fromUtf16(msg::kVersionMismatch);
        r.kind = MessageKind::Error;
        if (!loaded) r.detail = error;
        return r;
    }

    record.ClearRecord();
    r.recordReplaced = true;

    for (const FieldKey& k : kApplicantKeys)
        record.setValue(k.field, ini.value("APPLY_DATA", k.readKey).trimmed());

    if (!readList(ini, record, kFactoryKeys, &r)) return r;

    for (const FieldKey& k : kProductKeys)
        record.setValue(k.field, ini.value("PRODUCT_DATA", k.readKey).trimmed());

    for (const ListKeys* keys : {&kSeriesKeys, &kReportKeys, &kCertKeys, &kCodeKeys})
        if (!readList(ini, record, *keys, &r)) return r;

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

    const QByteArray kindText = ini.value("APPLY_KIND", "Kind").trimmed();
    const std::optional<int> k = StrToInt(kindText, &error);
    if (!k) {
        const QStringList notes = r.notes;
        r = conversionError(error);
        r.notes = notes;
        return r;
    }
    record.setValue(Field::ApplyNo, ini.value("APPLY_KIND", "ApplyNo").trimmed());
    record.setValue(Field::CertNo, ini.value("APPLY_KIND", "CertNo").trimmed());

    ApplyKindCode(record, *k);

    r.message = QString::fromUtf16(msg::kReadDone);
    r.showKindPage = true;
    return r;
}

}  // namespace rpt
