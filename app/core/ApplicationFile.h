// The application file (".MCN"): one Application record in an INI file in Big5, read and
// written with the rules of the Windows profile functions. Its sections, keys and value forms
// are read by the agency's side. Both operations are headless: they return what the window
// shows (the message and its kind) instead of showing it.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "app/core/CompletenessCheck.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace rpt {

enum class FileOutcome {
    Ok,
    VersionMismatch,  // also a file that is missing or cannot be read: it reads as empty
    ConversionError,  // a Count or Kind that is not a decimal integer
    IoError,          // the file could not be written
};

struct FileResult {
    FileOutcome outcome = FileOutcome::Ok;
    QString message;                              // the message box text
    MessageKind kind = MessageKind::Information;  // Error: ErrorMsg with its beep
    // Read only: the record was cleared and (partly) refilled, so the window empties the
    // entry fields under the lists and, on success, shows the page 一、申請類別.
    bool recordReplaced = false;
    bool showKindPage = false;
    QString detail;     // what exactly went wrong (the file that could not be read), if known
    QStringList notes;  // things worth telling a script: a Count larger than its keys
    // Read only, on success: the Kind value as read (first [APPLY_KIND], first Kind, trimmed),
    // kept by the register beside the kind code.
    QByteArray kindValue;
    bool ok() const { return outcome == FileOutcome::Ok; }
};

// Writes the record under path. Sections of other names in an existing file stay as they
// are; the file is replaced in one step, so a failed save leaves it exactly as it was.
// Runs KindCode.
FileResult WriteApplicationFile(ApplicationRecord& record, const QString& path);
// A NUL byte in a value, which no database text column holds: the message naming the first
// such key ("欄位「[APPLY_DATA] Company」含有空字元 (NUL)，資料庫無法儲存"), the same for the
// check of a file and for its registration; nothing when there is none.
std::optional<QString> FindNulByte(const ApplicationRecord& record);

// The same written as a file of its own: what an existing file at path holds is not kept (an
// export, a copy out of the register), the replace as durable as a save's.
FileResult WriteNewApplicationFile(ApplicationRecord& record, const QString& path);

// Replaces the record with the file's content after the version check. Regno is set through
// setValue in its place among the applicant fields, so a recall hanging on fieldChanged runs
// before Officer, Tel, Fax and Email are read. A Count or Kind that is not a decimal integer
// stops the read there: the record keeps what was read so far. A Count larger than the entry
// keys its section holds gives entries up to the last index for which a key exists (a
// missing key within reads empty); the rest would be empty entries the file does not hold.
// A key numbered more than 1024 past the number of keys in its section is not an entry.
FileResult ReadApplicationFile(ApplicationRecord& record, const QString& path);
// The same read on the file's bytes already in memory (the register keeps exactly the bytes it
// read).
FileResult ReadApplicationData(ApplicationRecord& record, QByteArray bytes);

// Chooses the class and checks the kind button of code k, as a read does after its values:
// 1, 5, 6 the new-application class, 2, 3, 4, 7 the change-application class; any other
// code leaves the kind buttons as they are.
void ApplyKindCode(ApplicationRecord& record, int k);

}  // namespace rpt
