// The applicant history RPT1106.ini: per business number the applicant page, recalled when the
// number is typed again and recorded on every Save and every close of the main window. One
// file per machine, shared by every running copy: each record holds a lock file beside the
// history across its read, merge and atomic replace, so that two copies never lose each
// other's records. A recall reads the file once, without the lock (the replace is atomic).
// The history is only ever a regular file: never read or written through a link, never more
// than safefile::maxHistoryBytes() read; it is replaced with mode 0660, so that the members of
// the shared folder's group, and they alone, share it.
#pragma once

#include "app/core/ApplicationRecord.h"

#include <QObject>
#include <QString>

#include <functional>

namespace rpt {

struct HistoryResult {
    bool ok = true;
    bool recalled = false;  // the recall found the number and filled the page
    // A recall that fills only empty fields found other values in fields already filled.
    bool differs = false;
    QString message;        // what went wrong, for the standard error box, when !ok
    QString cause;          // why a write failed (disk full, no permission, …), if known
};

class ApplicantHistory {
public:
    static constexpr const char* kFileName = "RPT1106.ini";
    // How long a record waits by default for another copy's record to finish.
    static constexpr int kLockTimeoutMs = 10000;

    // The history in the system folder; while that folder is missing and cannot be made, in
    // the user's data folder (notice() says so), until the folder exists.
    ApplicantHistory();
    // The history in a given file.
    explicit ApplicantHistory(const QString& path);

    // The file the next recall or record uses.
    QString path();
    // Why the history is not in the system folder; empty when it is.
    QString notice() const { return notice_; }
    void setLockTimeout(int ms) { lockTimeoutMs_ = ms; }

    // When the history knows the business number (compared untrimmed, byte for byte), fills
    // the applicant fields from its first record of it. An unknown number changes nothing.
    HistoryResult RecallApplicant(ApplicationRecord& record);
    // The recall after a file read: the file's own applicant stands; only the applicant fields
    // it leaves empty are filled, and differs says whether the history holds other values for
    // the fields the file fills.
    HistoryResult RecallIntoEmpty(ApplicationRecord& record);
    // Writes the applicant fields, trimmed, over the first record of the untrimmed business
    // number, or appends a record and raises Total. On failure the file is as it was.
    HistoryResult RecordApplicant(const ApplicationRecord& record);

private:
    HistoryResult recall(ApplicationRecord& record, bool emptyOnly);

    QString fixedPath_;  // empty: the system folder
    QString notice_;
    int lockTimeoutMs_ = kLockTimeoutMs;
};

// Recalls the applicant whenever the record's business number changes to eight bytes or more,
// typed or set by a program step (the reader of an application file). Errors go to the
// handler the window sets; without one they are dropped.
class HistoryRecall : public QObject {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const QString&)>;

    HistoryRecall(ApplicationRecord& record, ApplicantHistory& history, QObject* parent = nullptr);
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

    // While a file is read, the number it sets recalls nothing; the read ends with the recall
    // that fills only what the file leaves empty (HistoryResult::differs when the history
    // holds other values). Scopes may nest.
    class ReadScope {
    public:
        explicit ReadScope(HistoryRecall* r) : r_(r) { ++r_->held_; }
        ~ReadScope() { --r_->held_; }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        HistoryRecall* r_;
    };
    HistoryResult recallAfterRead();

private:
    void onFieldChanged(Field f);

    ApplicationRecord& record_;
    ApplicantHistory& history_;
    ErrorHandler onError_;
    int held_ = 0;
};

}  // namespace rpt
