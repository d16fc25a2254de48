#include "app/core/ApplicantHistory.h"

#include "app/core/CheckMessages.h"
#include "platform/os/SafeFile.h"
#include "platform/os/SystemDir.h"
#include "platform/text/IniFile.h"
#include "platform/text/StrToInt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <array>
#include <optional>
#include <vector>

namespace rpt {
namespace {

constexpr QByteArrayView kCountSection = "DATA_COUNT";
constexpr QByteArrayView kTotalKey = "Total";
constexpr QByteArrayView kRegnoKey = "Regno";

// The applicant page in the order its keys are read and written.
struct Key {
    Field field;
    QByteArrayView key;
};
constexpr std::array<Key, 8> kKeys{{{Field::Company, "Company"},
                                    {Field::Address, "Address"},
                                    {Field::Name, "Name"},
                                    {Field::Regno, "Regno"},
                                    {Field::Officer, "Officer"},
                                    {Field::Tel, "Tel"},
                                    {Field::Fax, "Fax"},
                                    {Field::Email, "Email"}}};

QByteArray sectionOf(qint64 i) {
    return QByteArrayLiteral("APPLY_DATA") + QByteArray::number(i);
}

// Blanks and control bytes at both ends go, as every value is stored; no Big5 byte is among
// them, so no character is split.
QByteArray trimmed(const QByteArray& v) {
    qsizetype b = 0, e = v.size();
    while (b < e && quint8(v[b]) <= 0x20) ++b;
    while (e > b && quint8(v[e - 1]) <= 0x20) --e;
    return v.sliced(b, e - b);
}

HistoryResult failure(QString message) {
    HistoryResult r;
    r.ok = false;
    r.message = std::move(message);
    return r;
}

// Total as a decimal integer (missing means 0). A Total below zero or larger than the file's
// size cannot count records of this program (a search through it could take for ever), so it
// is refused as damage.
std::optional<qint64> totalOf(QByteArrayView text, qint64 fileSize, const QString& path,
                              HistoryResult* error) {
    QString why;
    const std::optional<int> n = StrToInt(text, &why);
    if (!n) {
        *error = failure(
            why + QString::fromUtf16(msg::kCountWhere)
                      .arg(QDir::toNativeSeparators(path), QStringLiteral("[DATA_COUNT] Total")));
        return std::nullopt;
    }
    if (*n < 0 || (*n > 0 && *n > fileSize)) {
        *error = failure(QString::fromUtf16(msg::kCountImplausible)
                             .arg(QString::number(*n), QDir::toNativeSeparators(path)));
        return std::nullopt;
    }
    return *n;
}

std::optional<qint64> readTotal(const IniFile& ini, const QString& path, HistoryResult* error) {
    return totalOf(ini.value(kCountSection, kTotalKey, "0"), QFileInfo(path).size(), path, error);
}

// The record number a section header names ("APPLY_DATA12" -> 12, as sectionOf writes it),
// or 0 for any other section and for numbers beyond limit.
qint64 recordNumberOf(QByteArrayView name, qint64 limit) {
    constexpr QByteArrayView prefix = "APPLY_DATA";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 19) return 0;
    if (!IniFile::sameName(name.first(prefix.size()), prefix)) return 0;
    const QByteArrayView digits = name.sliced(prefix.size());
    if (digits.front() == '0') return 0;
    qint64 n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        if (n > limit) return 0;
    }
    return n;
}

int applicantKeyOf(QByteArrayView name) {
    for (size_t k = 0; k < kKeys.size(); ++k)
        if (IniFile::sameName(name, kKeys[k].key)) return int(k);
    return -1;
}

struct Recalled {
    std::array<QByteArray, kKeys.size()> values;
};

// The first record of the number (the first section of its name, the first key of each name
// in it) among records 1 … Total, in one pass over the history that keeps only the section it
// is in. Stops as soon as Total is known and every record before a match has been seen.
// nullopt when there is no match or on damage (*error then says why).
std::optional<Recalled> scanForRegno(IniScan& scan, const QString& path, QByteArrayView regno,
                                     HistoryResult* error) {
    const qint64 fileSize = scan.size();
    std::optional<qint64> total;  // known once the first DATA_COUNT has its Total or has ended
    bool countSeen = false;
    bool inCount = false;
    std::vector<bool> seen;  // by record number - 1: its first section has been met
    qint64 firstUnseen = 1;
    qint64 best = 0;  // the lowest record number matched so far
    std::array<QByteArrayView, kKeys.size()> bestValues{};
    std::array<bool, kKeys.size()> bestFound{};

    qint64 current = 0;  // the record whose first section we are in, or 0
    std::array<QByteArrayView, kKeys.size()> values{};
    std::array<bool, kKeys.size()> found{};

    auto endSection = [&] {
        if (inCount && !total) total = 0;
        inCount = false;
        if (current == 0) return;
        const QByteArrayView r = found[3] ? values[3] : QByteArrayView();
        if ((best == 0 || current < best) && r == regno) {
            best = current;
            bestValues = values;
            bestFound = found;
        }
        while (firstUnseen <= qint64(seen.size()) && seen[size_t(firstUnseen - 1)]) ++firstUnseen;
        current = 0;
    };

    bool more = true;
    while ((more = scan.next())) {
        if (scan.atSection()) {
            endSection();
            if (total && (*total == 0 || (best > 0 && firstUnseen >= best))) break;
            const QByteArrayView name = scan.name();
            if (!countSeen && IniFile::sameName(name, kCountSection)) {
                countSeen = inCount = true;
                continue;
            }
            const qint64 n = recordNumberOf(name, total ? *total : fileSize);
            if (n == 0) continue;
            if (qint64(seen.size()) < n) seen.resize(size_t(n), false);
            if (seen[size_t(n - 1)]) continue;
            seen[size_t(n - 1)] = true;
            current = n;
            found.fill(false);
            continue;
        }
        if (inCount && !total && IniFile::sameName(scan.name(), kTotalKey)) {
            total = totalOf(scan.value(), fileSize, path, error);
            if (!total) return std::nullopt;
        } else if (current > 0) {
            const int k = applicantKeyOf(scan.name());
            if (k >= 0 && !found[size_t(k)]) {
                found[size_t(k)] = true;
                values[size_t(k)] = scan.value();
            }
        }
    }
    if (!more) endSection();
    if (!total) total = 0;  // no DATA_COUNT: Total reads as "0"
    if (best > *total) best = 0;
    // A record that does not exist reads as all keys missing, so its Regno as empty.
    if (regno.isEmpty() && firstUnseen <= *total && (best == 0 || firstUnseen < best)) {
        best = firstUnseen;
        bestFound.fill(false);
    }
    if (best == 0) return std::nullopt;
    Recalled r;
    // Copies: a recalled value must not keep the whole history in memory.
    for (size_t k = 0; k < kKeys.size(); ++k)
        if (bestFound[k] && !bestValues[k].isEmpty()) r.values[k] = bestValues[k].toByteArray();
    return r;
}

// How the history is read: a link planted in the shared folder is never followed, and a
// device or a FIFO in its place is refused instead of read.
safefile::ReadOptions readOptions() {
    safefile::ReadOptions o;
    o.links = safefile::Links::Refuse;
    o.maxBytes = safefile::maxHistoryBytes();
    return o;
}

bool load(IniFile& ini, const QString& path, HistoryResult* error) {
    QString why;
    if (ini.load(path, &why, readOptions())) return true;
    *error = failure(QString::fromUtf16(msg::kHistoryUnreadable).arg(why));
    return false;
}

// The first record of the number, or 0.
qint64 find(const IniFile& ini, qint64 total, const QByteArray& regno) {
    for (qint64 i = 1; i <= total; ++i)
        if (ini.value(sectionOf(i), kRegnoKey) == regno) return i;
    return 0;
}

}  // namespace

ApplicantHistory::ApplicantHistory() {
    path();
}

ApplicantHistory::ApplicantHistory(const QString& path) : fixedPath_(path) {}

QString ApplicantHistory::path() {
    if (!fixedPath_.isEmpty()) return fixedPath_;
    return systemdir::writableFile(QString::fromLatin1(kFileName), &notice_);
}

HistoryResult ApplicantHistory::RecallApplicant(ApplicationRecord& record) {
    const QString file = path();
    HistoryResult result;
    QByteArray bytes;
    QString why;
    if (!IniFile::readFile(file, &bytes, &why, readOptions()))
        return failure(QString::fromUtf16(msg::kHistoryUnreadable).arg(why));
    IniScan scan(std::move(bytes));
    const std::optional<Recalled> found =
        scanForRegno(scan, file, record.value(Field::Regno), &result);
    if (!found) return result;
    // Read everything before setting anything: each field set is an event of the window.
    for (size_t k = 0; k < kKeys.size(); ++k) record.setValue(kKeys[k].field, found->values[k]);
    result.recalled = true;
    return result;
}

HistoryResult ApplicantHistory::RecordApplicant(const ApplicationRecord& record) {
    const QString file = path();
    const QString unableToWrite = IniFile::writeErrorMessage(QDir::toNativeSeparators(file));

    const QString lockName = file + QStringLiteral(".lock");
    // A FIFO or device in the lock's place would hang the lock's look at a stale owner.
    const QFileInfo lockInfo(lockName);
    if (lockInfo.isSymLink() || (lockInfo.exists() && !lockInfo.isFile())) {
        HistoryResult r = failure(unableToWrite);
        r.cause =
            safefile::notRegularText() + QStringLiteral(": ") + QDir::toNativeSeparators(lockName);
        return r;
    }
    QLockFile lock(lockName);
    // A copy killed between creating the lock file and writing its process id leaves an empty
    // lock that no live process owns; a record takes well under a second, so such a lock is
    // taken over after a few seconds instead of QLockFile's default half minute.
    lock.setStaleLockTime(3000);
    if (!lock.tryLock(lockTimeoutMs_)) {
        if (lock.error() == QLockFile::LockFailedError)
            return failure(
                QString::fromUtf16(msg::kHistoryBusy).arg(QDir::toNativeSeparators(file)));
        // The lock does not keep the system's reason: the folder is asked again.
        HistoryResult r = failure(unableToWrite);
        r.cause = safefile::folderWriteCause(QFileInfo(file).absolutePath());
        return r;
    }

    HistoryResult result;
    IniFile ini;
    if (!load(ini, file, &result)) return result;
    const std::optional<qint64> total = readTotal(ini, file, &result);
    if (!total) return result;

    qint64 i = find(ini, *total, record.value(Field::Regno));
    if (i == 0) {
        i = *total + 1;
        ini.setValue(kCountSection, kTotalKey, QByteArray::number(i));
    }
    const QByteArray section = sectionOf(i);
    for (const Key& k : kKeys) ini.setValue(section, k.key, trimmed(record.value(k.field)));

    QString why;
    safefile::WriteOptions options;
    options.links = safefile::Links::Refuse;
    options.mode = 0660;
    if (!ini.save(file, &why, &result.cause, options)) {
        HistoryResult r = failure(why.isEmpty() ? unableToWrite : why);
        r.cause = result.cause;
        return r;
    }
    return result;
}

HistoryRecall::HistoryRecall(ApplicationRecord& record, ApplicantHistory& history, QObject* parent)
    : QObject(parent), record_(record), history_(history) {
    connect(&record_, &ApplicationRecord::fieldChanged, this, &HistoryRecall::onFieldChanged);
}

void HistoryRecall::onFieldChanged(Field f) {
    if (f != Field::Regno || record_.value(Field::Regno).size() < 8) return;
    const HistoryResult r = history_.RecallApplicant(record_);
    if (!r.ok && onError_) onError_(r.message);
}

}  // namespace rpt
