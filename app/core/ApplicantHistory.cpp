#include "app/core/ApplicantHistory.h"

#include "app/core/CheckMessages.h"
#include "platform/os/SafeFile.h"
#include "platform/os/SystemDir.h"
#include "platform/text/IniFile.h"
#include "platform/text/ProfileReader.h"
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
    if (!profile::sameName(name.first(prefix.size()), prefix)) return 0;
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

struct Recalled {
    std::array<QByteArray, kKeys.size()> values;
};

// The first record of the number (the first section of its name, the first key of each name
// in it) among records 1 … Total, as the sink of one profile read over the history that keeps
// only the section it is in. Stops as soon as Total is known and every record before a match
// has been seen.
class RegnoSearch {
public:
    RegnoSearch(QByteArrayView regno, qint64 fileSize, const QString& path)
        : regno_(regno), fileSize_(fileSize), path_(path) {}

    bool stop() const {
        return failed_ || (total_ && (*total_ == 0 || (best_ > 0 && firstUnseen_ >= best_)));
    }
    qint64 section(QByteArrayView name) {
        if (profile::sameName(name, kCountSection)) return 0;
        const qint64 n = recordNumberOf(name, total_ ? *total_ : fileSize_);
        return n > 0 ? n : -1;
    }
    void enter(qint64 id) {
        if (id == 0) {
            inCount_ = true;
            return;
        }
        if (qint64(seen_.size()) < id) seen_.resize(size_t(id), false);
        seen_[size_t(id - 1)] = true;
        current_ = id;
        found_.fill(false);
    }
    qint64 key(QByteArrayView name) const {
        if (inCount_) return !total_ && profile::sameName(name, kTotalKey) ? 0 : -1;
        for (size_t k = 0; k < kKeys.size(); ++k)
            if (profile::sameName(name, kKeys[k].key)) return qint64(k);
        return -1;
    }
    void value(qint64 slot, QByteArrayView v) {
        if (inCount_) {
            total_ = totalOf(v, fileSize_, path_, &error_);
            failed_ = !total_;
            return;
        }
        found_[size_t(slot)] = true;
        values_[size_t(slot)] = v;
    }
    void leave() {
        if (inCount_ && !total_) total_ = 0;
        inCount_ = false;
        if (current_ == 0) return;
        const QByteArrayView r = found_[3] ? values_[3] : QByteArrayView();
        if ((best_ == 0 || current_ < best_) && r == regno_) {
            best_ = current_;
            bestValues_ = values_;
            bestFound_ = found_;
        }
        while (firstUnseen_ <= qint64(seen_.size()) && seen_[size_t(firstUnseen_ - 1)])
            ++firstUnseen_;
        current_ = 0;
    }

    // nullopt when there is no match or on damage (*error then says why).
    std::optional<Recalled> result(HistoryResult* error) {
        if (failed_) {
            *error = error_;
            return std::nullopt;
        }
        const qint64 total = total_ ? *total_ : 0;  // no DATA_COUNT: Total reads as "0"
        qint64 best = best_ > total ? 0 : best_;
        // A record that does not exist reads as all keys missing, so its Regno as empty.
        if (regno_.isEmpty() && firstUnseen_ <= total && (best == 0 || firstUnseen_ < best)) {
            best = firstUnseen_;
            bestFound_.fill(false);
        }
        if (best == 0) return std::nullopt;
        Recalled r;
        // Copies: a recalled value must not keep the whole history in memory.
        for (size_t k = 0; k < kKeys.size(); ++k)
            if (bestFound_[k] && !bestValues_[k].isEmpty())
                r.values[k] = bestValues_[k].toByteArray();
        return r;
    }

private:
    QByteArrayView regno_;
    qint64 fileSize_;
    const QString& path_;
    HistoryResult error_;
    bool failed_ = false;
    std::optional<qint64> total_;  // known once the first DATA_COUNT has its Total or has ended
    bool inCount_ = false;
    std::vector<bool> seen_;  // by record number - 1: its first section has been met
    qint64 firstUnseen_ = 1;
    qint64 best_ = 0;  // the lowest record number matched so far
    std::array<QByteArrayView, kKeys.size()> bestValues_{};
    std::array<bool, kKeys.size()> bestFound_{};
    qint64 current_ = 0;  // the record whose first section we are in, or 0
    std::array<QByteArrayView, kKeys.size()> values_{};
    std::array<bool, kKeys.size()> found_{};
};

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
    return recall(record, false);
}

HistoryResult ApplicantHistory::RecallIntoEmpty(ApplicationRecord& record) {
    return recall(record, true);
}

HistoryResult ApplicantHistory::recall(ApplicationRecord& record, bool emptyOnly) {
    const QString file = path();
    HistoryResult result;
    QByteArray bytes;
    QString why;
    if (!IniFile::readFile(file, &bytes, &why, readOptions()))
        return failure(QString::fromUtf16(msg::kHistoryUnreadable).arg(why));
    const QByteArray regno = record.value(Field::Regno);
    RegnoSearch search(regno, bytes.size(), file);
    profile::read(bytes, search);
    const std::optional<Recalled> found = search.result(&result);
    if (!found) return result;
    // Read everything before setting anything: each field set is an event of the window.
    for (size_t k = 0; k < kKeys.size(); ++k) {
        const Field f = kKeys[k].field;
        if (emptyOnly && !trimmed(record.value(f)).isEmpty()) {
            if (trimmed(record.value(f)) != trimmed(found->values[k])) result.differs = true;
            continue;
        }
        record.setValue(f, found->values[k]);
    }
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

HistoryResult HistoryRecall::recallAfterRead() {
    if (record_.value(Field::Regno).size() < 8) return {};
    HistoryResult r = history_.RecallIntoEmpty(record_);
    if (!r.ok && onError_) onError_(r.message);
    return r;
}

void HistoryRecall::onFieldChanged(Field f) {
    if (held_ > 0) return;
    if (f != Field::Regno || record_.value(Field::Regno).size() < 8) return;
    const HistoryResult r = history_.RecallApplicant(record_);
    if (!r.ok && onError_) onError_(r.message);
}

}  // namespace rpt
