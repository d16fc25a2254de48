// The anchors of the INI scenarios that are not this system's code: the raw limit, inih, the
// naive profile-function reader and QSettings.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace bench {

// One key line of a generated file, in file order.
struct KeyLine {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};
// Splits a generated INI file into its key lines (no profile rules: the generator's files are
// plain).
QList<KeyLine> splitKeyLines(const QByteArray& bytes);

// One read() of the whole file and a memchr count of its lines; returns the line count.
long long rawReadCountLines(const char* path);

// Parses the file with inih into a hash map of lower-cased "section\x1fkey" names.
class InihMap {
public:
    bool parse(const char* path);
    // The value of a key, matched case-insensitively; nullptr when missing.
    const std::string* find(std::string_view section, std::string_view key) const;
    size_t size() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

// GetPrivateProfileString without a cache: reads the whole file and scans it from the top for
// every key asked. Returns def when the key is missing.
std::string naiveProfileString(const char* path, std::string_view section, std::string_view key,
                               std::string_view def = {});

}  // namespace bench
