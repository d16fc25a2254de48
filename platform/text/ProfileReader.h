// The rules by which the Windows profile functions read an INI text, in one place: what a line
// is, which section and which key a read takes, and what value it gives. The application file
// reader, the history recall and IniFile all read through here; ProfileFormat.md beside this
// header describes the format.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <unordered_set>
#include <vector>

namespace profile {

// The longest value a read returns, in bytes.
inline constexpr int kMaxValueBytes = 2047;

constexpr bool isLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
constexpr char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

namespace detail {
// Two overlapping words cover every length from sizeof(Word) to twice that.
template <typename Word>
inline bool sameEnds(const char* a, const char* b, qsizetype n) {
    Word a0, b0, a1, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + n - qsizetype(sizeof(Word)), sizeof(Word));
    std::memcpy(&b1, b + n - qsizetype(sizeof(Word)), sizeof(Word));
    return a0 == b0 && a1 == b1;
}
}  // namespace detail

// Whether two byte runs are the same bytes. Names are short: word compares beat a call to
// memcmp.
inline bool sameBytes(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = a.size();
    if (n != b.size()) return false;
    if (n > 16) return std::memcmp(a.data(), b.data(), size_t(n)) == 0;
    if (n >= 8) return detail::sameEnds<quint64>(a.data(), b.data(), n);
    if (n >= 4) return detail::sameEnds<quint32>(a.data(), b.data(), n);
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Whether two section or key names are one name: ASCII letters compare without case, the
// trail byte of a Big5 character as it is (0x41-0x5A are trail bytes too).
bool sameName(QByteArrayView a, QByteArrayView b);
// A name in the one spelling that identifies it: ASCII letters in lower case, trail bytes as
// they are. Two names are sameName exactly when their folded spellings are the same bytes, so
// a table of names keyed by it follows sameName. foldInto writes name.size() bytes at out.
void foldInto(char* out, QByteArrayView name);
QByteArray foldedName(QByteArrayView name);
// A hash of the folded spelling, well mixed in its low bits.
quint32 nameHash(QByteArrayView name);

// Where one line of a text lies: its bytes without the line end are [start, textEnd), the next
// line starts at next (the end of the text after the last line). A line ends at LF; a CR just
// before the LF belongs to the line end. crlf: the line ends in CR LF, as the writer ends lines.
struct LineSpan {
    const char* start;
    const char* textEnd;
    const char* next;
    bool crlf;
};
// The line that starts at p (p < end): every reader of a text walks its lines with this.
inline LineSpan lineFrom(const char* p, const char* end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* lineEnd = nl ? nl : end;
    const char* textEnd = lineEnd;
    if (textEnd > p && textEnd[-1] == '\r') --textEnd;
    return {p, textEnd, nl ? nl + 1 : end, nl && textEnd != lineEnd};
}

// One line (without its line end): a header, whose name runs to the first ']' that is not a
// trail byte; a key line, "name = value" or a name alone; or nothing (blank, or a comment
// starting with ';'). Names are trimmed of blanks and tabs.
struct Line {
    enum Kind { Nothing, Header, Key } kind = Nothing;
    QByteArrayView name;
    QByteArrayView raw;  // key lines: everything after the first '=' (empty without one)
    qint32 keyOff = 0;   // key lines: where the name starts, from the line start
    qint32 valOff = 0;   // key lines: where raw starts (the line's length without '=')
};

inline QByteArrayView trimBlanks(QByteArrayView v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (b < e && blank(v[b])) ++b;
    while (e > b && blank(v[e - 1])) --e;
    return v.sliced(b, e - b);
}

inline Line lineAt(const char* p, const char* textEnd) {
    Line line;
    const char* q = p;
    while (q < textEnd && (*q == ' ' || *q == '\t')) ++q;
    if (q == textEnd || *q == ';') return line;
    if (*q == '[') {
        const char* n = q + 1;
        const char* close = n;
        while (close < textEnd && *close != ']')
            close += (isLead(static_cast<unsigned char>(*close)) && close + 1 < textEnd) ? 2 : 1;
        if (close > textEnd) close = textEnd;
        line.kind = Line::Header;
        line.name = trimBlanks(QByteArrayView(n, close - n));
        return line;
    }
    // Key names are short: a plain loop beats a call per line.
    const char* eq = q;
    while (eq < textEnd && *eq != '=') ++eq;
    const char* keyEnd = eq;
    while (keyEnd > q && (keyEnd[-1] == ' ' || keyEnd[-1] == '\t')) --keyEnd;
    line.kind = Line::Key;
    line.name = QByteArrayView(q, keyEnd - q);
    const char* raw = eq == textEnd ? eq : eq + 1;
    line.raw = QByteArrayView(raw, textEnd - raw);
    line.keyOff = qint32(q - p);
    line.valOff = qint32(raw - p);
    return line;
}

// The value of a key line's raw text: blanks around it go, then one pair of single or double
// quotes around the whole of it, and it is cut at kMaxValueBytes without splitting a
// two-byte character.
QByteArrayView valueOf(QByteArrayView raw);

// Which of the ids met so far is met for the first time. Ids are the reader's names for
// names: two names that are sameName get one id. Small ids take a bit each; ids far beyond
// those met so far (a damaged number) go to a set, so no id makes the table grow unbounded.
class FirstOf {
public:
    // True the first time id is taken since the last reset.
    bool take(qint64 id) {
        if (far_.empty() && id < qint64(bits_.size()) * 64) {
            quint64& w = bits_[size_t(id >> 6)];
            const quint64 m = quint64(1) << (id & 63);
            if (w & m) return false;
            w |= m;
            ++taken_;
            return true;
        }
        return takeSlow(id);
    }
    void reset() {
        std::fill(bits_.begin(), bits_.end(), 0);
        far_.clear();
        taken_ = 0;
    }

private:
    bool takeSlow(qint64 id) {
        if (!far_.empty() && far_.count(id)) return false;
        if (id < qint64(bits_.size()) * 64) {
            quint64& w = bits_[size_t(id >> 6)];
            const quint64 m = quint64(1) << (id & 63);
            if (w & m) return false;
            w |= m;
            ++taken_;
            return true;
        }
        if (id < 64 * (taken_ + 4096)) {
            bits_.resize(std::max(bits_.size() * 2, size_t(id >> 6) + 1), 0);
            return takeSlow(id);
        }
        far_.insert(id);
        ++taken_;
        return true;
    }

    std::vector<quint64> bits_;
    std::unordered_set<qint64> far_;
    qint64 taken_ = 0;
};

// Reads a text as the profile functions do and hands the sink what they would read: the first
// section of each name and, in it, the first key of each name, with its value. The sink says
// which names it reads and what ids they have:
//   bool stop()                          asked at each header: true ends the read there
//   qint64 section(QByteArrayView name)  an id >= 0 for a section it reads, else -1
//   void enter(qint64 id)                the first section of that id begins
//   qint64 key(QByteArrayView name)      for every key line of such a section: a slot >= 0
//                                        (one per name), or -1 for a key it does not read
//   void value(qint64 slot, QByteArrayView value)   the first key line of that slot
//   void leave()                         that section ends (next header or end of text)
template <class Sink>
void read(QByteArrayView text, Sink& sink) {
    FirstOf sections;
    FirstOf keys;
    bool inSection = false;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const LineSpan span = lineFrom(p, end);
        const char* const start = span.start;
        const char* const textEnd = span.textEnd;
        p = span.next;
        // A key line inside a section nobody reads is passed over without being taken apart,
        // unless it could be a header.
        if (!inSection) {
            const char* q = start;
            while (q < textEnd && (*q == ' ' || *q == '\t')) ++q;
            if (q == textEnd || *q != '[') continue;
        }
        const Line line = lineAt(start, textEnd);
        if (line.kind == Line::Header) {
            if (inSection) sink.leave();
            inSection = false;
            if (sink.stop()) return;
            const qint64 id = sink.section(line.name);
            if (id < 0 || !sections.take(id)) continue;
            keys.reset();
            inSection = true;
            sink.enter(id);
        } else if (line.kind == Line::Key) {
            const qint64 slot = sink.key(line.name);
            if (slot >= 0 && keys.take(slot)) sink.value(slot, valueOf(line.raw));
        }
    }
    if (inSection) sink.leave();
}

}  // namespace profile
