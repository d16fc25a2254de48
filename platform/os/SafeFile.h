// Reading and replacing files that another local user may have tampered with, or that sit on a
// disk about to fill up.
// - readRegular() opens without blocking (a FIFO never hangs), optionally without following a
//   final link, reads only a regular file and never more than a bound (a device such as
//   /dev/zero never exhausts memory).
// - DurableFile writes a new file beside the target and replaces the target only after every
//   byte has reached the file: each write checked for its full length, the file synced, its
//   length checked, then renamed over the target. Anything short of that leaves the target
//   exactly as it was. A target that exists and is not a regular file is refused, never
//   replaced.
// Failures carry the cause as a short text in the system's language ("磁碟已滿" and so on).
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace safefile {

enum class Links {
    Follow,  // the path's final link is followed (a file the user named)
    Refuse,  // a final link is refused (files in a folder that others can write into)
};

// The default bound of the files the program reads (application files, JSON records): 256 MiB,
// some ten times an application file of 100,000 entries in every list. The environment
// variable RPT1106_MAX_FILE_MB sets another.
qint64 maxFileBytes();
// The bound of the applicant history: 64 MiB, some 200,000 applicants. RPT1106_MAX_HISTORY_MB
// sets another.
qint64 maxHistoryBytes();

enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };

struct ReadOptions {
    Links links = Links::Follow;
    qint64 maxBytes = -1;  // -1: maxFileBytes()
};

// Reads the whole file. Missing gives no bytes (the caller decides whether that is an error);
// every other status but Ok gives no bytes and, in *error, a sentence naming the file and why.
ReadStatus readRegular(const QString& path, QByteArray* bytes, QString* error = nullptr,
                       const ReadOptions& options = {});

// The cause of a failed system call as the system's message says it: "磁碟已滿",
// "資料夾或磁碟唯讀", "沒有權限", … (errno values; others as the system's own text).
QString causeText(int errorNumber);
// The cause for a target that is not a regular file.
QString notRegularText();
// Why a small file cannot be written in folder (full, read-only, no permission), found by
// writing one there and taking it away; empty when it can. For failures whose own cause is
// lost (a lock file that could not be made).
QString folderWriteCause(const QString& folder);

struct WriteOptions {
    Links links = Links::Follow;
    // The new file's mode; -1 keeps the permissions of the file it replaces (0666 less the umask
    // for a new file). Set on the new file, with the replaced file's group where the user is in
    // it, before it takes the target's place.
    int mode = -1;
};

// A new version of a file. open(WriteOnly) refuses a target that is not a regular file (or a
// link, with Links::Refuse) and makes the new file; writes are staged and written in full;
// commit() puts the new file in the target's place. Destroyed without commit, the new file
// goes and the target is as it was.
class DurableFile : public QIODevice {
public:
    explicit DurableFile(const QString& path, const WriteOptions& options = {});
    ~DurableFile() override;

    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Writes what is staged, syncs, checks the length, closes and renames; false on any failure
    // (cause() says why), and the target stays as it was.
    bool commit();
    void cancel();
    // Why the last step failed, empty when nothing failed.
    QString cause() const;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace safefile
