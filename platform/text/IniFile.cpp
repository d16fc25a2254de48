#include "platform/text/IniFile.h"

#include "platform/text/Cp950.h"
#include "platform/text/ProfileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <cstring>
#include <optional>
#include <vector>

// The document is one byte store (the file as read, followed by the text of every line written
// since) and a list of lines that point into it. Parsing is one pass that records offsets;
// lookups use a hash per section, built on the first lookup; writing copies the lines into one
// buffer of the exact size. Nothing here is quadratic in the size of the file.

namespace {

using profile::foldedName;
using profile::nameHash;
using profile::sameBytes;
using profile::trimBlanks;

struct Numbered {
    QByteArrayView prefix;
    qint32 index;
};

// "U12" -> ("U", 12). Digits are never trail bytes, so the split is safe on Big5 names.
std::optional<Numbered> splitNumbered(QByteArrayView name) {
    qsizetype d = name.size();
    while (d > 0 && name[d - 1] >= '0' && name[d - 1] <= '9') --d;
    const qsizetype digits = name.size() - d;
    if (digits == 0 || digits > 9 || d == 0 || name[d] == '0') return std::nullopt;
    qint32 index = 0;
    for (qsizetype i = d; i < name.size(); ++i) index = index * 10 + (name[i] - '0');
    return Numbered{name.first(d), index};
}

constexpr size_t kMaxFamilies = 16;

struct Line {
    qsizetype off;  // start of the text in the store
    qint32 len;     // length without the line end
    qint32 keyOff;  // start of the key name, relative; -1 for blank and comment lines
    qint32 keyLen;  // length of the key name, trimmed
    qint32 valOff;  // start of the raw value, relative (len when the line has no '=')
};

// A slot of a section's key table: the key's hash, so that most probes never touch the line,
// and its line number + 1 (0: free). A line number counts the parsed lines first, then the
// ones written since.
struct Slot {
    quint32 hash;
    qint32 line;
};

struct Section {
    qsizetype hdrOff = -1;  // header line in the store; -1 for the lines before any section
    qint32 hdrLen = 0;
    QByteArray name;   // folded
    qint32 first = 0;  // the section's parsed lines are lines[first, end)
    qint32 end = 0;
    qint32 insertAt = 0;  // lines written later go after lines[first + insertAt - 1]
    // The bytes after the header up to the next one. A section is taken apart into lines only
    // when someone looks into it or changes it; until then writing the file copies its bytes,
    // when they are what the lines would give (every line ending in CR LF).
    qsizetype bodyOff = 0;
    qsizetype bodyEnd = 0;
    bool parsed = true;
    bool bodyAsWritten = false;
    std::vector<Line> extra;
    bool erased = false;
    // A section written anew by a SectionWriter holds its lines as text ("k=v\r\n" …) until
    // someone looks into it; writing the file copies the text as it is.
    QByteArray text;
    bool textOnly = false;
    // A section written by streamSection: its lines come from here when the file is written.
    std::function<void(const IniFile::PutLine&)> generator;

    // Keys named by a prefix and an entry number ("U12", "Ccc_Code3") are found through a
    // dense array per prefix, in file order and so without cache misses; other keys, and
    // numbers out of all proportion to the section, through the hash table.
    struct Family {
        QByteArray prefix;          // folded
        std::vector<qint32> lines;  // line + 1 by number, 0: none
    };
    std::vector<Family> families;
    std::vector<Slot> table;
    qint32 tableUsed = 0;
    qint32 numberedInTable = 0;
    bool tableBuilt = false;
    bool duplicates = false;  // some key name occurs twice: the next-line shortcut is off
    qint32 lastHit = -1;

    qint32 parsedCount() const { return end - first; }
    qint32 lineCount() const { return parsedCount() + qint32(extra.size()); }
};

}  // namespace

struct IniFile::Impl {
    QByteArray store;
    std::vector<Line> lines;
    std::vector<Section> sections;  // [0] holds the lines before the first section
    QHash<QByteArray, int> byName;  // folded name -> first live section
    mutable int lastSection = -1;
    mutable QByteArray lastSectionAsked;  // the spelling lastSection was last asked by

    // Values handed out share larger blocks instead of taking one allocation each: a file of a
    // million values is read in a fraction of the time. Each value is followed by a NUL, as
    // any QByteArray's is; a block lives as long as one of its values does.
    mutable QByteArray chunk;
    mutable qsizetype chunkUsed = 0;
    mutable qsizetype nextChunkSize = 64 * 1024;
    QByteArray share(QByteArrayView v) const;
    // The value as a part of the store itself when it ends where its line does: its line end
    // is not part of any line's text, so it can become the value's NUL. Otherwise a copy.
    QByteArray shareValue(QByteArrayView v) const;

    Impl() { sections.emplace_back(); }

    Line& line(Section& s, qint32 n) {
        return n < s.parsedCount() ? lines[size_t(s.first + n)]
                                   : s.extra[size_t(n - s.parsedCount())];
    }
    const Line& line(const Section& s, qint32 n) const {
        return n < s.parsedCount() ? lines[size_t(s.first + n)]
                                   : s.extra[size_t(n - s.parsedCount())];
    }
    QByteArrayView text(const Line& l) const {
        return QByteArrayView(store.constData() + l.off, l.len);
    }
    QByteArrayView keyName(const Line& l) const {
        return QByteArrayView(store.constData() + l.off + l.keyOff, l.keyLen);
    }

    void parse(QByteArray bytes);
    void parseBody(Section& s);

    int findSection(QByteArrayView name) const;
    int addSection(QByteArrayView name);

    void buildTable(Section& s);
    void reserveTable(Section& s, qint32 keys);
    // The line of the key in the hash table, or -1; a missing key is entered under insertLine
    // when that is >= 0.
    qint32 probe(Section& s, QByteArrayView key, quint32 h, qint32 insertLine);
    // The line of the key, or -1.
    // The line of the key, or -1; a missing key is entered as line n when n >= 0 (the caller
    // then makes line n hold it).
    qint32 findOrEnter(Section& s, QByteArrayView key, qint32 n);
    qint32 findKey(Section& s, QByteArrayView key);

    Line makeLine(QByteArrayView key, QByteArrayView value);
    // Turns a text-only section into lines that can be looked up.
    void materialize(Section& s);
    // Calls put(data, size) with the bytes of the document in order.
    template <typename Put>
    void emitBytes(Put put);
};

QByteArray IniFile::Impl::shareValue(QByteArrayView v) const {
    if (v.isEmpty()) return QByteArray();
    const qsizetype end = (v.data() - store.constData()) + v.size();
    char* base = const_cast<QByteArray&>(store).data_ptr().data();
    if (end < store.size() && (base[end] == '\r' || base[end] == '\n'))
        base[end] = '\0';
    else if (end != store.size())
        return share(v);
    auto* header = const_cast<QByteArray&>(store).data_ptr().d_ptr();
    if (!header) return share(v);
    header->ref();
    return QByteArray(QByteArray::DataPointer(header, base + (end - v.size()), v.size()));
}

QByteArray IniFile::Impl::share(QByteArrayView v) const {
    if (v.isEmpty()) return QByteArray();
    const qsizetype need = v.size() + 1;
    if (chunk.isNull() || chunk.size() - chunkUsed < need) {
        chunk = QByteArray(std::max(need, nextChunkSize), Qt::Uninitialized);
        chunkUsed = 0;
        nextChunkSize = std::min<qsizetype>(nextChunkSize * 2, 8 * 1024 * 1024);
    }
    // The block's bytes are written before any value of them is handed out, and never again:
    // the values see exactly their own bytes.
    char* at = chunk.data_ptr().data() + chunkUsed;
    std::memcpy(at, v.data(), size_t(v.size()));
    at[v.size()] = '\0';
    chunkUsed += need;
    auto* header = chunk.data_ptr().d_ptr();
    header->ref();
    return QByteArray(QByteArray::DataPointer(header, at, v.size()));
}

void IniFile::Impl::parse(QByteArray bytes) {
    store = std::move(bytes);
    lines.clear();
    sections.clear();
    sections.emplace_back();
    byName.clear();
    lastSection = -1;

    // Only the headers now: each section's lines are taken apart when it is first used.
    const char* base = store.constData();
    const char* p = base;
    const char* end = base + store.size();
    sections.back().parsed = false;
    bool asWritten = true;
    while (p < end) {
        const profile::LineSpan span = profile::lineFrom(p, end);
        const char* const textEnd = span.textEnd;
        const char* q = p;
        while (q < textEnd && (*q == ' ' || *q == '\t')) ++q;
        if (q < textEnd && *q == '[') {
            const profile::Line shape = profile::lineAt(p, textEnd);
            sections.back().bodyEnd = p - base;
            sections.back().bodyAsWritten = asWritten;
            Section s;
            s.hdrOff = p - base;
            s.hdrLen = qint32(textEnd - p);
            s.name = foldedName(shape.name);
            s.parsed = false;
            s.bodyOff = span.next - base;
            const int index = int(sections.size());
            // Only the first section of a name is read and written.
            if (!byName.contains(s.name)) byName.insert(s.name, index);
            sections.push_back(std::move(s));
            asWritten = true;
        } else if (!span.crlf) {
            asWritten = false;  // a line without CR LF: writing gives it one
        }
        p = span.next;
    }
    sections.back().bodyEnd = store.size();
    sections.back().bodyAsWritten = asWritten;
}

void IniFile::Impl::parseBody(Section& s) {
    if (s.parsed) return;
    s.parsed = true;
    s.first = qint32(lines.size());
    const char* base = store.constData();
    const char* p = base + s.bodyOff;
    const char* end = base + s.bodyEnd;
    while (p < end) {
        const profile::LineSpan span = profile::lineFrom(p, end);
        const char* const textEnd = span.textEnd;
        const profile::Line shape = profile::lineAt(p, textEnd);
        Line l{p - base, qint32(textEnd - p), -1, 0, qint32(textEnd - p)};
        if (shape.kind == profile::Line::Key) {
            l.keyOff = shape.keyOff;
            l.keyLen = qint32(shape.name.size());
            l.valOff = shape.valOff;
        }
        lines.push_back(l);
        p = span.next;
    }
    s.end = qint32(lines.size());
    qint32 last = s.end;
    while (last > s.first && trimBlanks(text(lines[size_t(last - 1)])).isEmpty()) --last;
    s.insertAt = last - s.first;
}

int IniFile::Impl::findSection(QByteArrayView name) const {
    if (lastSection > 0 && sameBytes(lastSectionAsked, name)) return lastSection;
    const int found = byName.value(foldedName(name), -1);
    if (found > 0) {
        lastSection = found;
        lastSectionAsked = name.toByteArray();
    }
    return found;
}

int IniFile::Impl::addSection(QByteArrayView name) {
    Section s;
    QByteArray header;
    header.reserve(name.size() + 2);
    header.append('[').append(name).append(']');
    s.hdrOff = store.size();
    s.hdrLen = qint32(header.size());
    store.append(header);
    s.name = foldedName(name);
    s.tableBuilt = true;
    lastSectionAsked = name.toByteArray();
    const int index = int(sections.size());
    byName.insert(s.name, index);
    sections.push_back(std::move(s));
    lastSection = index;
    return index;
}

void IniFile::Impl::reserveTable(Section& s, qint32 keys) {
    if (size_t(keys) * 2 + 2 <= s.table.size()) return;
    size_t cap = 16;
    while (cap < size_t(keys) * 2 + 2) cap *= 2;
    if (cap <= s.table.size()) return;
    std::vector<Slot> old;
    old.swap(s.table);
    s.table.assign(cap, Slot{0, 0});
    const size_t mask = cap - 1;
    for (const Slot& slot : old) {
        if (!slot.line) continue;
        size_t i = slot.hash & mask;
        while (s.table[i].line) i = (i + 1) & mask;
        s.table[i] = slot;
    }
}

qint32 IniFile::Impl::probe(Section& s, QByteArrayView key, quint32 h, qint32 insertLine) {
    if (s.table.empty()) return -1;
    const size_t mask = s.table.size() - 1;
    size_t i = h & mask;
    for (; s.table[i].line; i = (i + 1) & mask) {
        const Slot& slot = s.table[i];
        if (slot.hash == h && profile::sameName(keyName(line(s, slot.line - 1)), key))
            return slot.line - 1;
    }
    if (insertLine >= 0) {
        s.table[i] = Slot{h, insertLine + 1};
        ++s.tableUsed;
    }
    return -1;
}

qint32 IniFile::Impl::findOrEnter(Section& s, QByteArrayView key, qint32 n) {
    const std::optional<Numbered> num = splitNumbered(key);
    Section::Family* family = nullptr;
    char prefix[64];
    QByteArrayView foldedPrefix;
    if (num && num->prefix.size() <= qsizetype(sizeof prefix)) {
        profile::foldInto(prefix, num->prefix);
        foldedPrefix = QByteArrayView(prefix, num->prefix.size());
        for (Section::Family& f : s.families) {
            if (sameBytes(f.prefix, foldedPrefix)) {
                family = &f;
                break;
            }
        }
        if (family) {
            const size_t i = size_t(num->index);
            if (i < family->lines.size() && family->lines[i]) return family->lines[i] - 1;
        }
    }
    // A numbered key of a known prefix is in the table only when its number was out of
    // proportion when it was entered.
    const bool inTable = !family || s.numberedInTable > 0;
    quint32 h = 0;
    if (inTable && !s.table.empty()) {
        h = nameHash(key);
        const qint32 found = probe(s, key, h, -1);
        if (found >= 0) return found;
    }
    if (n < 0) return -1;

    if (!foldedPrefix.isEmpty() && num->index <= qint64(s.lineCount()) + 1024 &&
        (family || s.families.size() < kMaxFamilies)) {
        if (!family) {
            s.families.push_back(Section::Family{foldedPrefix.toByteArray(), {}});
            family = &s.families.back();
        }
        const size_t i = size_t(num->index);
        if (i == family->lines.size())
            family->lines.push_back(n + 1);
        else {
            if (i > family->lines.size()) family->lines.resize(i + 1, 0);
            family->lines[i] = n + 1;
        }
        return -1;
    }
    reserveTable(s, s.tableUsed + 1);
    if (!inTable || h == 0) h = nameHash(key);
    probe(s, key, h, n);
    if (num) ++s.numberedInTable;
    return -1;
}

void IniFile::Impl::buildTable(Section& s) {
    s.table.clear();
    s.tableUsed = 0;
    s.numberedInTable = 0;
    s.families.clear();
    for (qint32 n = 0; n < s.lineCount(); ++n) {
        const Line& l = line(s, n);
        if (l.keyOff < 0) continue;
        const QByteArrayView name = keyName(l);
        // The first line of a name is the one read and written.
        if (findOrEnter(s, name, n) >= 0) s.duplicates = true;
    }
    s.lastHit = -1;
    s.tableBuilt = true;
}

qint32 IniFile::Impl::findKey(Section& s, QByteArrayView key) {
    materialize(s);
    if (!s.tableBuilt) buildTable(s);
    // Readers ask for keys in file order: try the line after the previous hit first.
    if (!s.duplicates && s.lastHit >= 0 && s.lastHit + 1 < s.lineCount()) {
        const Line& next = line(s, s.lastHit + 1);
        if (next.keyOff >= 0 && profile::sameName(keyName(next), key)) return ++s.lastHit;
    }
    const qint32 n = findOrEnter(s, key, -1);
    if (n >= 0) s.lastHit = n;
    return n;
}

namespace {

// Writes "key=value" at w and returns the end. A CR or LF inside the value becomes a blank, so
// that a value can never start a line of its own (a key or a section) in the file.
char* writeKeyLine(char* w, QByteArrayView key, QByteArrayView value) {
    if (!key.isEmpty()) std::memcpy(w, key.data(), size_t(key.size()));
    w[key.size()] = '=';
    char* v = w + key.size() + 1;
    const char* src = value.data();
    // One pass that copies and replaces, which the compiler turns into vector code.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = src[i];
        v[i] = (c == '\r' || c == '\n') ? ' ' : c;
    }
    return v + value.size();
}

}  // namespace

IniFile::PutLine::PutLine(std::function<void(const char*, qsizetype)> drain)
    : buf_(256 * 1024, Qt::Uninitialized), drain_(std::move(drain)) {}

IniFile::PutLine::~PutLine() {
    drain();
}

void IniFile::PutLine::drain() const {
    if (used_ > 0) drain_(buf_.constData(), used_);
    used_ = 0;
}

void IniFile::PutLine::operator()(QByteArrayView key, QByteArrayView value) const {
    const qsizetype len = key.size() + 1 + value.size() + 2;
    if (used_ + len > buf_.size()) {
        drain();
        if (len > buf_.size()) buf_.resize(len);
    }
    char* e = writeKeyLine(buf_.data() + used_, key, value);
    e[0] = '\r';
    e[1] = '\n';
    used_ += len;
}

Line IniFile::Impl::makeLine(QByteArrayView key, QByteArrayView value) {
    const qsizetype at = store.size();
    const qsizetype len = key.size() + 1 + value.size();
    if (store.capacity() - at < len) store.reserve(std::max(at + len, at * 2));
    store.resize(at + len);
    writeKeyLine(store.data() + at, key, value);
    return Line{at, qint32(len), 0, qint32(key.size()), qint32(key.size() + 1)};
}

void IniFile::Impl::materialize(Section& s) {
    parseBody(s);
    if (s.generator) {
        // Someone looks in: the lines become text, as a SectionWriter would have made them.
        auto generate = std::move(s.generator);
        s.generator = nullptr;
        const IniFile::PutLine put([&s](const char* p, qsizetype n) { s.text.append(p, n); });
        generate(put);
    }
    if (!s.textOnly) return;
    s.textOnly = false;
    s.tableBuilt = false;
    const qsizetype base = store.size();
    store.append(s.text);
    s.text = QByteArray();
    // The text is the writer's own "key=value" lines: the key runs to the first '='.
    const char* data = store.constData();
    const char* const end = data + store.size();
    const char* p = data + base;
    while (p < end) {
        const profile::LineSpan span = profile::lineFrom(p, end);
        const char* eq = static_cast<const char*>(std::memchr(p, '=', size_t(span.textEnd - p)));
        const qint32 len = qint32(span.textEnd - p);
        const qint32 keyLen = eq ? qint32(eq - p) : len;
        s.extra.push_back(Line{p - data, len, 0, keyLen, eq ? keyLen + 1 : len});
        p = span.next;
    }
}

template <typename Put>
void IniFile::Impl::emitBytes(Put put) {
    // Lines in their written order: a section's parsed lines up to its last one that is not
    // blank, then the lines written since, then the blank ones that followed.
    const char* base = store.constData();
    auto line = [&](qsizetype off, qint32 len) {
        put(base + off, len);
        put("\r\n", 2);
    };
    for (Section& s : sections) {
        if (s.erased) continue;
        if (s.hdrOff >= 0) line(s.hdrOff, s.hdrLen);
        if (!s.parsed && s.bodyAsWritten) {
            put(base + s.bodyOff, s.bodyEnd - s.bodyOff);
            continue;
        }
        parseBody(s);
        for (qint32 n = 0; n < s.insertAt; ++n) line(this->line(s, n).off, this->line(s, n).len);
        if (s.textOnly) put(s.text.constData(), s.text.size());
        if (s.generator) {
            const IniFile::PutLine into([&put](const char* p, qsizetype n) { put(p, n); });
            s.generator(into);
        }
        for (const Line& l : s.extra) line(l.off, l.len);
        for (qint32 n = s.insertAt; n < s.parsedCount(); ++n)
            line(this->line(s, n).off, this->line(s, n).len);
    }
}

IniFile::IniFile() : d(std::make_unique<Impl>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

QString IniFile::writeErrorMessage(const QString& path) {
    return QStringLiteral("Unable to write to %1").arg(path);
}

bool IniFile::readFile(const QString& path, QByteArray* bytes, QString* error,
                       const safefile::ReadOptions& options) {
    safefile::ReadOptions bounded = options;
    if (bounded.maxBytes < 0) bounded.maxBytes = safefile::maxFileBytes();
    bounded.maxBytes = std::min<qint64>(bounded.maxBytes, kMaxFileBytes);
    const safefile::ReadStatus s = safefile::readRegular(path, bytes, error, bounded);
    return s == safefile::ReadStatus::Ok || s == safefile::ReadStatus::Missing;
}

bool IniFile::load(const QString& path, QString* error, const safefile::ReadOptions& options) {
    d = std::make_unique<Impl>();
    QByteArray bytes;
    if (!readFile(path, &bytes, error, options)) return false;
    d->parse(std::move(bytes));
    return true;
}

bool IniFile::sameName(QByteArrayView a, QByteArrayView b) {
    return profile::sameName(a, b);
}

void IniFile::parse(QByteArrayView bytes) {
    d->parse(bytes.first(std::min(bytes.size(), kMaxFileBytes)).toByteArray());
}

QByteArray IniFile::value(QByteArrayView section, QByteArrayView key, QByteArrayView def) const {
    const int si = d->findSection(section);
    if (si < 0) return def.toByteArray();
    Section& s = d->sections[size_t(si)];
    const qint32 n = d->findKey(s, key);
    if (n < 0) return def.toByteArray();
    const Line& l = d->line(s, n);
    return d->shareValue(profile::valueOf(d->text(l).sliced(l.valOff)));
}

bool IniFile::contains(QByteArrayView section, QByteArrayView key) const {
    const int si = d->findSection(section);
    return si >= 0 && d->findKey(d->sections[size_t(si)], key) >= 0;
}

bool IniFile::hasSection(QByteArrayView section) const {
    return d->findSection(section) >= 0;
}

void IniFile::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    int si = d->findSection(section);
    if (si < 0) si = d->addSection(section);
    Section& s = d->sections[size_t(si)];
    d->materialize(s);
    if (!s.tableBuilt) d->buildTable(s);
    // The line after the previous one written is the likely place (a rewrite in file order).
    qint32 n = -1;
    if (!s.duplicates && s.lastHit >= 0 && s.lastHit + 1 < s.lineCount()) {
        const Line& next = d->line(s, s.lastHit + 1);
        if (next.keyOff >= 0 && profile::sameName(d->keyName(next), key)) n = s.lastHit + 1;
    }
    const qint32 added = s.lineCount();
    if (n < 0) n = d->findOrEnter(s, key, added);
    if (n >= 0) {
        // Replaced in place; the key keeps the spelling it has in the file.
        const QByteArray name = d->keyName(d->line(s, n)).toByteArray();
        d->line(s, n) = d->makeLine(name, value);
        s.lastHit = n;
        return;
    }
    s.extra.push_back(d->makeLine(key, value));
    s.lastHit = added;
}

void IniFile::eraseSection(QByteArrayView section) {
    const QByteArray name = foldedName(section);
    for (size_t i = 1; i < d->sections.size(); ++i) {
        Section& s = d->sections[i];
        if (s.erased || s.name != name) continue;
        s.erased = true;
        s.extra = {};
        s.table = {};
        s.families = {};
        s.text = QByteArray();
        s.generator = nullptr;
    }
    d->byName.remove(name);
    d->lastSection = -1;
}

IniFile::SectionWriter IniFile::rewriteSection(QByteArrayView section) {
    eraseSection(section);
    const int si = d->addSection(section);
    Section& s = d->sections[size_t(si)];
    // Lines come in as text without a lookup; lines and key table are made if anyone asks.
    s.textOnly = true;
    s.tableBuilt = false;
    return SectionWriter(this, si);
}

void IniFile::streamSection(QByteArrayView section, std::function<void(const PutLine&)> lines) {
    rewriteSection(section);
    Section& s = d->sections.back();
    s.generator = std::move(lines);
}

void IniFile::SectionWriter::reserve(qsizetype bytes) {
    QByteArray& text = ini_->d->sections[size_t(section_)].text;
    text.reserve(text.size() + bytes);
}

void IniFile::SectionWriter::add(QByteArrayView key, QByteArrayView value) {
    Section& s = ini_->d->sections[size_t(section_)];
    if (!s.textOnly || s.erased) {
        // Someone looked in since: go on as setValue would.
        ini_->d->materialize(s);
        if (!s.erased) ini_->setValue(QByteArrayView(s.name), key, value);
        return;
    }
    QByteArray& text = s.text;
    const qsizetype at = text.size();
    const qsizetype len = key.size() + 1 + value.size() + 2;
    if (text.capacity() - at < len) text.reserve(std::max(at + len, at * 2));
    text.resize(at + len);
    char* end = writeKeyLine(text.data() + at, key, value);
    end[0] = '\r';
    end[1] = '\n';
}

void IniFile::forEachKey(QByteArrayView section,
                         const std::function<void(QByteArrayView)>& fn) const {
    const int si = d->findSection(section);
    if (si < 0) return;
    Section& s = d->sections[size_t(si)];
    d->materialize(s);
    auto visit = [&](qint32 n) {
        const Line& l = d->line(s, n);
        if (l.keyOff >= 0) fn(d->keyName(l));
    };
    for (qint32 n = 0; n < s.insertAt; ++n) visit(n);
    for (qint32 n = s.parsedCount(); n < s.lineCount(); ++n) visit(n);
    for (qint32 n = s.insertAt; n < s.parsedCount(); ++n) visit(n);
}

qsizetype IniFile::keyCount(QByteArrayView section) const {
    const int si = d->findSection(section);
    if (si < 0) return 0;
    Section& s = d->sections[size_t(si)];
    d->materialize(s);
    qsizetype keys = 0;
    for (qint32 n = 0; n < s.lineCount(); ++n)
        if (d->line(s, n).keyOff >= 0) ++keys;
    return keys;
}

void IniFile::reserve(qsizetype bytes) {
    d->store.reserve(d->store.size() + bytes);
}

QByteArray IniFile::serialize() const {
    qsizetype total = 0;
    d->emitBytes([&](const char*, qsizetype n) { total += n; });
    QByteArray out(total, Qt::Uninitialized);
    char* w = out.data();
    d->emitBytes([&](const char* p, qsizetype n) {
        if (n > 0) std::memcpy(w, p, size_t(n));
        w += n;
    });
    return out;
}

bool IniFile::write(QIODevice* device, QString* error) const {
    // Streamed through one staging buffer: a large document is never copied whole.
    constexpr qsizetype kStage = 256 * 1024;
    constexpr qsizetype kDirect = 64 * 1024;
    QByteArray stage(kStage, Qt::Uninitialized);
    qsizetype used = 0;
    bool ok = true;
    auto flush = [&](const char* p, qsizetype n) {
        while (ok && n > 0) {
            const qint64 done = device->write(p, n);
            if (done <= 0) {
                ok = false;
                break;
            }
            p += done;
            n -= done;
        }
    };
    d->emitBytes([&](const char* p, qsizetype n) {
        if (!ok) return;
        if (used + n > kStage) {
            flush(stage.constData(), used);
            used = 0;
        }
        // A large piece (a streamed section's buffer) goes to the device as it is: one copy
        // of the bytes fewer.
        if (n >= kDirect) {
            flush(stage.constData(), used);
            used = 0;
            flush(p, n);
            return;
        }
        if (n > 0) std::memcpy(stage.data() + used, p, size_t(n));
        used += n;
    });
    flush(stage.constData(), used);
    if (!ok && error) *error = device->errorString();
    return ok;
}

bool IniFile::save(const QString& path, QString* error, QString* cause,
                   const safefile::WriteOptions& options) const {
    safefile::DurableFile file(path, options);
    QString detail;
    if (!file.open(QIODevice::WriteOnly) || !write(&file, &detail) || !file.commit()) {
        if (error) *error = writeErrorMessage(path);
        if (cause) *cause = file.cause();
        file.cancel();
        return false;
    }
    return true;
}
