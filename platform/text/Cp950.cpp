/*
 * Converts between UTF-16 text and Big5 bytes through ICU, and measures and shortens text by its
 * Big5 length. All encoding runs through one routine that hands each character it cannot map to a
 * callback, and the callers differ only in what they do there: stop, drop it or count it. Decoding
 * to a QString and to UTF-8 shares one routine that puts U+FFFD for bad bytes. Pure ASCII takes a
 * short way past ICU in both directions. The converter belongs to the thread and is reset before
 * each conversion, so no call depends on the one before.
 */
#include "platform/text/Cp950.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <vector>

namespace cp950 {
namespace {

// One converter per thread, opened once: it is used per keystroke and per value. Both
// directions stop at a bad character instead of substituting '?', so that every caller learns
// about it.
class Converter {
public:
    Converter() {
        UErrorCode err = U_ZERO_ERROR;
        cnv_ = ucnv_open("windows-950", &err);
        if (U_FAILURE(err)) {
            // A failed open leaves null, which the encoding and decoding routines test for; they
            // then handle ASCII only.
            cnv_ = nullptr;
            return;
        }
        ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setToUCallBack(cnv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        // Asks ICU to refuse ordinary fallback mappings, which would write a similar character
        // that does not decode back to the one typed.
        ucnv_setFallback(cnv_, false);
    }
    ~Converter() {
        if (cnv_) ucnv_close(cnv_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    UConverter* get() const { return cnv_; }

private:
    // Owned; closed when the thread ends. Null if the table could not be opened.
    UConverter* cnv_;
};

UConverter* converter() {
    // The pointer is for the calling thread only: a converter holds state and must not be shared
    // between threads.
    thread_local Converter c;
    return c.get();
}

bool isAscii(QStringView text) {
    // An empty text counts as ASCII, so it never reaches the converter.
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

bool isAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

char32_t codePointAt(const UChar* s, int n) {
    // Joins a surrogate pair, so D842 DFB7 gives U+20BB7. A lone surrogate comes back as it is.
    if (n >= 2 && QChar::isHighSurrogate(s[0]) && QChar::isLowSurrogate(s[1]))
        return QChar::surrogateToUcs4(s[0], s[1]);
    return n > 0 ? char32_t(s[0]) : U'\uFFFD';
}

// Converts [from, to) of the text at begin, calling onBad(index, ch) for each character the code
// page lacks. Returns false when onBad asks to stop.
template <typename OnBad>
bool convertRange(UConverter* cnv, const UChar* begin, const UChar* from, const UChar* to,
                  char*& tgt, char* tgtEnd, OnBad& onBad) {
    // ICU moves src past a bad character before it stops, so the next round goes on right after
    // it. tgt is the caller's own pointer and stays behind the last byte written.
    const UChar* src = from;
    while (src < to) {
        UErrorCode err = U_ZERO_ERROR;
        // Clears what the last stop left in the converter. The true in the next call marks the end
        // of input, so half a surrogate pair at the end is reported rather than held back.
        ucnv_resetFromUnicode(cnv);
        ucnv_fromUnicode(cnv, &tgt, tgtEnd, &src, to, nullptr, true, &err);
        if (U_SUCCESS(err)) break;
        UChar bad[4];
        // Goes in as the room in bad and comes back as the number of units found.
        int8_t n = 4;
        UErrorCode e2 = U_ZERO_ERROR;
        ucnv_getInvalidUChars(cnv, bad, &n, &e2);
        if (U_FAILURE(e2) || n <= 0) {
            // Should not happen; never loop on it.
            n = 1;
            bad[0] = src > begin ? src[-1] : 0xFFFD;
        }
        // src already stands behind the bad character, so its length is taken off: in "A堃B" src is
        // at 2, n is 1 and the index is 1.
        const qsizetype index = (src - begin) - n;
        if (!onBad(index < 0 ? 0 : index, codePointAt(bad, n))) return false;
    }
    return true;
}

// Encodes text, calling onBad(index, ch) for each character the code page lacks and going on
// after it. Returns the bytes of the encodable characters.
template <typename OnBad>
QByteArray encodeEach(QStringView text, OnBad onBad) {
    if (isAscii(text)) return text.toLatin1();
    UConverter* cnv = converter();
    if (!cnv) {
        // Without the table nothing but ASCII can be held.
        QByteArray out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].unicode() < 0x80)
                out.append(char(text[i].unicode()));
            else if (!onBad(i, char32_t(text[i].unicode())))
                return out;
        }
        return out;
    }
    // Two bytes per UTF-16 unit at most: every Big5 character is one unit, one or two bytes.
    QByteArray out(text.size() * 2 + 4, Qt::Uninitialized);
    const UChar* begin = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* end = begin + text.size();
    // tgt points into out, so out must not be resized until the final truncate.
    char* tgt = out.data();
    char* tgtEnd = out.data() + out.size();
    // Counts the calls to onBad, so that the check below can tell a character ICU reported from
    // one it dropped in silence.
    int reported = 0;
    auto counted = [&](qsizetype index, char32_t ch) {
        ++reported;
        return onBad(index, ch);
    };
    // ICU drops a default-ignorable character it cannot map (U+200B, U+FEFF, U+FFF6 …) without
    // a word; each is converted alone so that such a drop is caught and reported.
    const UChar* segment = begin;
    bool stopped = false;
    for (qsizetype i = 0; i < text.size() && !stopped;) {
        const int units =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        const char32_t cp =
            units == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
        if (cp >= 0x80 && u_hasBinaryProperty(UChar32(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            // The text before it goes first, so that bytes and reports keep the order of the text.
            stopped = !convertRange(cnv, begin, segment, begin + i, tgt, tgtEnd, counted);
            if (!stopped) {
                char* const before = tgt;
                const int reportedBefore = reported;
                stopped =
                    !convertRange(cnv, begin, begin + i, begin + i + units, tgt, tgtEnd, counted);
                // No byte written and nothing reported means a silent drop.
                if (!stopped && tgt == before && reported == reportedBefore)
                    stopped = !onBad(i, cp);
            }
            segment = begin + i + units;
        }
        i += units;
    }
    if (!stopped) convertRange(cnv, begin, segment, end, tgt, tgtEnd, counted);
    // The buffer was sized for the worst case and not initialized; only the part written may
    // remain.
    out.truncate(tgt - out.data());
    return out;
}

}  // namespace

// Stops at the first bad character and throws away the bytes made so far. *bad is written only on
// failure.
std::optional<QByteArray> encode(QStringView text, Unencodable* bad) {
    bool failed = false;
    QByteArray out = encodeEach(text, [&](qsizetype index, char32_t ch) {
        failed = true;
        if (bad) *bad = Unencodable{index, ch};
        return false;
    });
    if (failed) return std::nullopt;
    return out;
}

QByteArray encodeChecked(QStringView text) {
    // Returning true makes the encoder go on behind the character, which leaves no byte.
    return encodeEach(text, [](qsizetype, char32_t) { return true; });
}

namespace {

// Decodes non-ASCII Big5 into tgt, which holds at least bytes.size() units (every byte sequence
// gives at most one unit, a bad one exactly one U+FFFD); returns the end of what was written.
UChar* decodeInto(QByteArrayView bytes, UChar* tgt, UChar* tgtEnd, bool* lossy) {
    UConverter* cnv = converter();
    const char* src = bytes.data();
    const char* srcEnd = bytes.data() + bytes.size();
    if (!cnv) {
        for (; src < srcEnd; ++src) {
            const auto b = static_cast<unsigned char>(*src);
            *tgt++ = b < 0x80 ? UChar(b) : UChar(0xFFFD);
            // Only ever set to true here; the callers clear it beforehand.
            if (b >= 0x80 && lossy) *lossy = true;
        }
        return tgt;
    }
    // Each stop stands for one bad sequence, which gives one U+FFFD before decoding resumes behind
    // it. A full buffer would look like a bad sequence too, so the callers give four units more
    // than there are bytes.
    while (true) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetToUnicode(cnv);
        ucnv_toUnicode(cnv, &tgt, tgtEnd, &src, srcEnd, nullptr, true, &err);
        if (U_SUCCESS(err)) break;
        if (lossy) *lossy = true;
        *tgt++ = 0xFFFD;
        if (src >= srcEnd) break;
    }
    return tgt;
}

}  // namespace

QString decode(QByteArrayView bytes, bool* lossy) {
    if (lossy) *lossy = false;
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    QString out(bytes.size() + 4, Qt::Uninitialized);
    UChar* begin = reinterpret_cast<UChar*>(out.data());
    UChar* end = decodeInto(bytes, begin, begin + out.size(), lossy);
    out.truncate(end - begin);
    return out;
}

char* writeUtf8(QByteArrayView bytes, char* d, bool* lossy) {
    if (lossy) *lossy = false;
    if (isAscii(bytes)) {
        if (!bytes.isEmpty()) std::memcpy(d, bytes.data(), size_t(bytes.size()));
        return d + bytes.size();
    }
    // Kept between calls and only ever enlarged, so that a run of many values seldom allocates.
    thread_local std::vector<UChar> units;
    if (units.size() < size_t(bytes.size()) + 4) units.resize(size_t(bytes.size()) + 4);
    const UChar* const begin = units.data();
    const UChar* const end = decodeInto(bytes, units.data(), units.data() + units.size(), lossy);
    for (const UChar* u = begin; u < end; ++u) {
        char32_t c = *u;
        // Joins a surrogate pair: D842 DFB7 gives 0x10000 + 0x10800 + 0x3B7 = 0x20BB7. A surrogate
        // without its partner has no UTF-8 form and becomes U+FFFD below.
        if (c >= 0xD800 && c <= 0xDBFF && u + 1 < end && u[1] >= 0xDC00 && u[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(u[1]) - 0xDC00);
            ++u;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // One to four bytes by size: U+4E2D takes three, E4 B8 AD. A unit needs at most three and
        // a pair four for its two units, which keeps within three bytes per input byte.
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else {
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    return d;
}

void appendUtf8(QByteArrayView bytes, QByteArray& out, bool* lossy) {
    const qsizetype at = out.size();
    // Makes room for the worst case, then cuts back: two bytes reserve six, of which "中" uses
    // three. This may move the buffer, so bytes must not point into out, and out.data() is read
    // only afterwards.
    out.resize(at + kMaxUtf8PerByte * bytes.size());
    char* end = writeUtf8(bytes, out.data() + at, lossy);
    out.truncate(end - out.constData());
}

bool isValid(QByteArrayView bytes) {
    if (isAscii(bytes)) return true;
    bool lossy = false;
    // Only the flag is wanted; the decoded text is dropped.
    decode(bytes, &lossy);
    return !lossy;
}

std::optional<Unencodable> findUnencodable(QStringView text) {
    Unencodable bad{};
    // Relies on encode stopping at the first bad character.
    if (encode(text, &bad)) return std::nullopt;
    return bad;
}

qsizetype byteLength(QStringView text) {
    qsizetype extra = 0;
    const QByteArray bytes = encodeEach(text, [&](qsizetype, char32_t) {
        // The encoder drops the character, so its two bytes are added here: "A堃" counts 1 + 2 = 3.
        extra += 2;
        return true;
    });
    return bytes.size() + extra;
}

QByteArray cut(QByteArrayView bytes, qsizetype maxBytes) {
    if (maxBytes <= 0) return {};
    if (bytes.size() <= maxBytes) return bytes.toByteArray();
    // Walks from the start, because a trail byte can have a value in the lead range and cannot be
    // told apart from the end. A4 A4 A4 E5 cut to 3 stops at 2, since the second pair would reach
    // 4.
    qsizetype i = 0;
    while (i < maxBytes) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte with nothing after it counts as a single byte.
        const qsizetype step = (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return bytes.first(i).toByteArray();
}

QString cutText(QStringView text, qsizetype maxBytes) {
    if (maxBytes <= 0) return {};
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype units =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        // Measured one whole character at a time, so a surrogate pair is never split. "A中B" cut to
        // 2 gives "A": the next character would make 3, and nothing behind it is tried.
        const qsizetype len = byteLength(text.mid(i, units));
        if (bytes + len > maxBytes) break;
        bytes += len;
        i += units;
    }
    return text.first(i).toString();
}

QString unencodableMessage(char32_t ch) {
    // At least four digits, filled with zeros: U+00A0, but U+20BB7 keeps its five.
    const QString code = QStringLiteral("U+%1").arg(uint(ch), 4, 16, QLatin1Char('0')).toUpper();
    // A lone surrogate cannot be shown; name it by its code alone.
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return QString::fromUtf16(u"字元 %1 無法以 Big5 (字碼頁 950) 儲存!").arg(code);
    const QString shown = QString::fromUcs4(&ch, 1);
    return QString::fromUtf16(u"「%1」(%2) 無法以 Big5 (字碼頁 950) 儲存!").arg(shown, code);
}

}  // namespace cp950
