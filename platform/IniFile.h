// An INI file with the rules of the Windows profile functions, in memory:
// - section and key names match case-insensitively (ASCII); only the first of two sections
//   (or keys) with one name is read and written;
// - a value read loses blanks around it and one pair of single or double quotes around the
//   whole value, and is cut at 2047 bytes;
// - writing a key replaces its value in place or appends it at the end of its section; writing
//   into a missing section appends the section at the end of the file; erasing a section
//   removes it and its keys;
// - a line starting with ';' is a comment, a line without '=' is a key without a value;
// - lines end with CR LF; a missing file reads as empty.
// Values are raw bytes (Big5): nothing here treats a trail byte such as 0x5C as punctuation.
// A file is parsed once by load() and written once by save(), atomically.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QIODevice;

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    // Parses the file. A missing file gives an empty document and returns true; a file that
    // exists but cannot be read (a folder, no permission, an I/O error) gives an empty document,
    // returns false and sets *error.
    bool load(const QString& path, QString* error = nullptr);
    // Parses bytes already in memory.
    void parse(QByteArrayView bytes);

    // The value of a key as the profile functions read it, or def when the key is missing.
    QByteArray value(QByteArrayView section, QByteArrayView key,
                     QByteArrayView def = {}) const;
    bool contains(QByteArrayView section, QByteArrayView key) const;
    bool hasSection(QByteArrayView section) const;

    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void eraseSection(QByteArrayView section);

    // The whole document, CR LF line ends.
    QByteArray serialize() const;
    // Writes the document to a device; false and *error on a short or failed write.
    bool write(QIODevice* device, QString* error = nullptr) const;
    // Writes the document to path through QSaveFile: on failure the old file stays exactly as
    // it was, and *error is "Unable to write to <path>".
    bool save(const QString& path, QString* error = nullptr) const;

    // The longest value the profile functions return, in bytes.
    static constexpr int kMaxValueBytes = 2047;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
