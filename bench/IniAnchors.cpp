/*
 * Reads INI data in several independent ways that share no state. InihMap parses once and then
 * answers lookups from a hash map, while naiveProfileString pays for a full read and a scan on
 * each call; rawReadCountLines does no parsing at all. splitKeyLines works on bytes already in
 * memory and leaves them undecoded. Cutting at single bytes such as newline and '=' suits Big5,
 * whose second bytes start at 0x40, above both.
 */
#include "bench/IniAnchors.h"

#include <ini.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace bench {

QList<KeyLine> splitKeyLines(const QByteArray& bytes) {
    QList<KeyLine> out;
    QByteArray section;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        // A last line without a newline runs to the end of the data; pos then passes the size and
        // ends the loop.
        if (end < 0) end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        if (line.endsWith('\r')) line.chop(1);
        pos = end + 1;
        if (line.startsWith('[')) {
            section = line.mid(1, line.indexOf(']') - 1);
        } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
            // Cut at the first '=', so "A=b=c" gives key "A" and value "b=c". Lines with no '=' or
            // with nothing before it are dropped.
            out.append({section, line.left(eq), line.mid(eq + 1)});
        }
    }
    return out;
}

long long rawReadCountLines(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return -1;
    struct stat st {};
    ::fstat(fd, &st);
    std::unique_ptr<char[]> buf(new char[size_t(st.st_size) + 1]);
    size_t got = 0;
    // read may deliver fewer bytes than asked for, hence the loop. After an early end or an error,
    // the lines are counted in what arrived.
    while (got < size_t(st.st_size)) {
        const ssize_t r = ::read(fd, buf.get() + got, size_t(st.st_size) - got);
        if (r <= 0) break;
        got += size_t(r);
    }
    ::close(fd);
    long long lines = 0;
    const char* p = buf.get();
    const char* end = p + got;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', size_t(end - p));
        if (!nl) break;
        ++lines;
        p = static_cast<const char*>(nl) + 1;
    }
    return lines;
}

namespace {
std::string lowerKey(std::string_view section, std::string_view key) {
    std::string k;
    k.reserve(section.size() + key.size() + 1);
    for (char c : section) k += char(std::tolower(static_cast<unsigned char>(c)));
    // Without a separator, section "ab" with key "c" and section "a" with key "bc" would share one
    // entry.
    k += '\x1f';
    for (char c : key) k += char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}
}  // namespace

struct InihMap::Impl {
    std::unordered_map<std::string, std::string> map;
};

bool InihMap::parse(const char* path) {
    // A fresh Impl drops the result of an earlier parse; copies of this object made before then
    // keep the old map.
    d = std::make_shared<Impl>();
    auto handler = [](void* user, const char* section, const char* name, const char* value) -> int {
        auto* impl = static_cast<Impl*>(user);
        // emplace leaves an existing entry alone, so the first of several equal keys wins. The 1
        // returned below tells inih to go on.
        impl->map.emplace(lowerKey(section, name), value);
        return 1;
    };
    return ini_parse(path, handler, d.get()) == 0;
}

// Needs an earlier parse, since d is null until then. The pointer leads into the map and is valid
// only as long as that map lives.
const std::string* InihMap::find(std::string_view section, std::string_view key) const {
    const auto it = d->map.find(lowerKey(section, key));
    return it == d->map.end() ? nullptr : &it->second;
}

size_t InihMap::size() const {
    return d ? d->map.size() : 0;
}

namespace {
bool equalsNoCase(const char* a, size_t n, std::string_view b) {
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
std::string_view trimmed(const char* b, const char* e) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r')) --e;
    return {b, size_t(e - b)};
}
}  // namespace

std::string naiveProfileString(const char* path, std::string_view section, std::string_view key,
                               std::string_view def) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return std::string(def);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // The extra byte keeps p = le + 1 within the array's bounds when the last line has no newline.
    std::unique_ptr<char[]> buf(new char[size_t(size) + 1]);
    const size_t got = std::fread(buf.get(), 1, size_t(size), f);
    std::fclose(f);
    const char* p = buf.get();
    const char* end = p + got;
    bool inSection = false;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* le = nl ? nl : end;
        const std::string_view line = trimmed(p, le);
        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            const std::string_view name =
                trimmed(line.data() + 1, line.data() + (close == line.npos ? line.size() : close));
            if (inSection) break;  // only the first section of a name counts
            inSection = equalsNoCase(name.data(), name.size(), section);
        } else if (inSection) {
            const size_t eq = line.find('=');
            if (eq != line.npos) {
                const std::string_view k = trimmed(line.data(), line.data() + eq);
                // The first match ends the scan. A key present with an empty value gives an empty
                // string, not def.
                if (equalsNoCase(k.data(), k.size(), key))
                    return std::string(trimmed(line.data() + eq + 1, line.data() + line.size()));
            }
        }
        p = le + 1;
    }
    return std::string(def);
}

}  // namespace bench
