#include "app/core/ApplicantHistory.h"

#include "app/core/CheckMessages.h"
#include "platform/IniFile.h"
#include "platform/StrToInt.h"
#include "platform/SystemDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <array>
#include <optional>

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
std::optional<qint64> readTotal(const IniFile& ini, const QString& path, HistoryResult* error) {
    const QByteArray text = ini.value(kCountSection, kTotalKey, "0");
    QString why;
    const std::optional<int> n = StrToInt(text, &why);
    if (!n) {
        *error = failure(
            why + QString::fromUtf16(msg::kCountWhere)
                      .arg(QDir::toNativeSeparators(path), QStringLiteral("[DATA_COUNT] Total")));
        return std::nullopt;
    }
    if (*n < 0 || (*n > 0 && *n > QFileInfo(path).size())) {
        *error = failure(QString::fromUtf16(msg::kCountImplausible)
                             .arg(QString::number(*n), QDir::toNativeSeparators(path)));
        return std::nullopt;
    }
    return *n;
}

bool load(IniFile& ini, const QString& path, HistoryResult* error) {
    QString why;
    if (ini.load(path, &why)) return true;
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
    IniFile ini;
    if (!load(ini, file, &result)) return result;
    const std::optional<qint64> total = readTotal(ini, file, &result);
    if (!total) return result;
    const qint64 i = find(ini, *total, record.value(Field::Regno));
    if (i == 0) return result;
    const QByteArray section = sectionOf(i);
    // Read everything before setting anything: each field set is an event of the window.
    std::array<QByteArray, kKeys.size()> values;
    for (size_t k = 0; k < kKeys.size(); ++k) values[k] = ini.value(section, kKeys[k].key);
    for (size_t k = 0; k < kKeys.size(); ++k) record.setValue(kKeys[k].field, values[k]);
    result.recalled = true;
    return result;
}

HistoryResult ApplicantHistory::RecordApplicant(const ApplicationRecord& record) {
    const QString file = path();
    const QString unableToWrite = IniFile::writeErrorMessage(QDir::toNativeSeparators(file));

    QLockFile lock(file + QStringLiteral(".lock"));
    // A copy killed between creating the lock file and writing its process id leaves an empty
    // lock that no live process owns; a record takes well under a second, so such a lock is
    // taken over after a few seconds instead of QLockFile's default half minute.
    lock.setStaleLockTime(3000);
    if (!lock.tryLock(lockTimeoutMs_)) {
        if (lock.error() == QLockFile::LockFailedError)
            return failure(
                QString::fromUtf16(msg::kHistoryBusy).arg(QDir::toNativeSeparators(file)));
        return failure(unableToWrite);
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
    if (!ini.save(file, &why)) return failure(why.isEmpty() ? unableToWrite : why);
    // The replace leaves a file of this user's: open it to every user of the machine, or the
    // next user's record could not replace it.
    if (fixedPath_.isEmpty() && notice_.isEmpty()) {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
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
