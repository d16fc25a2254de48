// An INI file with the rules of the Windows profile functions, in memory:
// - section and key names match case-insensitively (ASCII); only the first of two sections
//   (or keys) with one name is read and written;
// - a value read loses blanks around it and one pair of single or double quotes around the
//   whole value, and is cut at 2047 bytes;
// - writing a key replaces its value in place or appends it after the last line of its section
//   that is not blank; writing into a missing section appends the section at the end of the
//   file; erasing a section removes it and its keys (every section of that name, so that what
//   is written next starts from nothing);
// - a line starting with ';' is a comment, a line without '=' is a key without a value;
// - lines end with CR LF; a missing file reads as empty.
// Values are raw bytes (Big5): nothing here treats a trail byte such as 0x5C as punctuation.
// A file is parsed once by load() and written once by save(), atomically.
#pragma once

#include "platform/os/SafeFile.h"
#include "platform/text/ProfileReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    // Parses the file. A missing file gives an empty document and returns true; a file that
    // exists but cannot be read (a folder, a device or FIFO, one beyond the bound of the
    // options, no permission, an I/O error) gives an empty document, returns false and sets
    // *error.
    bool load(const QString& path, QString* error = nullptr,
              const safefile::ReadOptions& options = {});
    // Parses bytes already in memory.
    void parse(QByteArrayView bytes);

    // The value of a key as the profile functions read it, or def when the key is missing.
    // Values share larger blocks of bytes instead of one allocation each (a file of a million
    // values reads in a fraction of the time); they are ordinary QByteArrays all the same.
    QByteArray value(QByteArrayView section, QByteArrayView key, QByteArrayView def = {}) const;
    bool contains(QByteArrayView section, QByteArrayView key) const;
    bool hasSection(QByteArrayView section) const;

    // A CR or LF in the value would end its line and start a key or section of its own; each
    // is written as a blank instead.
    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void eraseSection(QByteArrayView section);

    // Writes a section anew, for a writer that knows it writes each key once: erases every
    // section of the name, appends an empty one at the end of the file, and add() appends
    // key=value lines to it without looking for the key first. The result is that of
    // eraseSection and setValue for each key; a key added twice reads as its first line.
    // Valid until the next change of the document by other means.
    class SectionWriter {
    public:
        void add(QByteArrayView key, QByteArrayView value);
        // A hint: about this many bytes of lines are coming.
        void reserve(qsizetype bytes);

    private:
        friend class IniFile;
        SectionWriter(IniFile* ini, int section) : ini_(ini), section_(section) {}
        IniFile* ini_;
        int section_;
    };
    SectionWriter rewriteSection(QByteArrayView section);

    // Writes a section anew as rewriteSection does, its key lines produced only when the
    // document is written (or looked into): lines(put) calls put(key, value) for each line in
    // order, straight into the writer's buffer, so a large section is never held as text.
    // What lines reads must stay alive and unchanged until then; it may be called more than
    // once.
    // put(key, value) of lines: writes "key=value" CR LF into a buffer of its own that goes to
    // the document's writer a large piece at a time.
    class PutLine {
    public:
        void operator()(QByteArrayView key, QByteArrayView value) const;

    private:
        friend class IniFile;
        explicit PutLine(std::function<void(const char*, qsizetype)> drain);
        ~PutLine();
        PutLine(const PutLine&) = delete;
        PutLine& operator=(const PutLine&) = delete;
        void drain() const;
        mutable QByteArray buf_;
        mutable qsizetype used_ = 0;
        std::function<void(const char*, qsizetype)> drain_;
    };
    void streamSection(QByteArrayView section, std::function<void(const PutLine&)> lines);

    // Calls fn with the name of every key of the section that value() reads, in file order.
    void forEachKey(QByteArrayView section, const std::function<void(QByteArrayView)>& fn) const;
    // Number of key lines in that section.
    qsizetype keyCount(QByteArrayView section) const;
    // A hint: about this many bytes of keys and values are going to be written.
    void reserve(qsizetype bytes);

    // The whole document, CR LF line ends.
    QByteArray serialize() const;
    // Writes the document to a device; false and *error on a short or failed write.
    bool write(QIODevice* device, QString* error = nullptr) const;
    // Writes the document to path through a safefile::DurableFile: on failure the old file
    // stays exactly as it was, *error is "Unable to write to <path>" and *cause why (disk full,
    // read-only, no permission, not a regular file).
    bool save(const QString& path, QString* error = nullptr, QString* cause = nullptr,
              const safefile::WriteOptions& options = {}) const;

    // "Unable to write to <path>", the platform's message for a failed write.
    static QString writeErrorMessage(const QString& path);

    // The longest value the profile functions return, in bytes. A longer value is cut there,
    // or one byte earlier so that a two-byte character is not split.
    static constexpr int kMaxValueBytes = profile::kMaxValueBytes;
    // Files larger than this are refused by load().
    static constexpr qsizetype kMaxFileBytes = 0x7FFFFFFF;

    // Whether two section or key names are the same name (ASCII letters without case).
    static bool sameName(QByteArrayView a, QByteArrayView b);

    // The bytes of the file as load() reads it: a missing file gives none and true; a file that
    // exists but cannot be read gives none, false and *error.
    static bool readFile(const QString& path, QByteArray* bytes, QString* error = nullptr,
                         const safefile::ReadOptions& options = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
