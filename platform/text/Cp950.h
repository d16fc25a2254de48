// Code page 950 (Big5, the Windows table): conversion, byte lengths and safe cutting.
// A character the code page cannot hold is never turned into '?': encoding fails and names it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace cp950 {

// The first character of a text that code page 950 cannot hold.
struct Unencodable {
    qsizetype index;  // position in the text (UTF-16 units)
    char32_t ch;      // the character (code point)
};

// Encodes text to Big5. Returns std::nullopt when a character cannot be encoded; *bad then
// tells which one.
std::optional<QByteArray> encode(QStringView text, Unencodable* bad = nullptr);

// Encodes text known to be encodable (typed into a checked field); a character the code page
// lacks is a programming error and is dropped, never written as '?'.
QByteArray encodeChecked(QStringView text);

// Decodes Big5 bytes. Bytes that are not valid Big5 become U+FFFD; *lossy (if given) tells
// whether that happened.
QString decode(QByteArrayView bytes, bool* lossy = nullptr);
// The same decoding, appended to out as UTF-8 in one conversion.
void appendUtf8(QByteArrayView bytes, QByteArray& out, bool* lossy = nullptr);
// The same, written at out, which has room for kMaxUtf8PerByte bytes per byte; returns the end.
inline constexpr qsizetype kMaxUtf8PerByte = 3;  // a bad byte becomes U+FFFD, three bytes
char* writeUtf8(QByteArrayView bytes, char* out, bool* lossy = nullptr);

// Whether every byte sequence is valid Big5.
bool isValid(QByteArrayView bytes);

// The first character code page 950 cannot hold, if any.
std::optional<Unencodable> findUnencodable(QStringView text);

// Byte length of an encodable text in Big5 (an unencodable character counts two bytes).
qsizetype byteLength(QStringView text);

// The longest prefix of the bytes that is at most maxBytes long and does not split a two-byte
// character (a lead byte 0x81-0xFE and its trail byte stay together).
QByteArray cut(QByteArrayView bytes, qsizetype maxBytes);
// The same for text: the longest prefix whose Big5 form is at most maxBytes long.
QString cutText(QStringView text, qsizetype maxBytes);

// The message naming a character the code page cannot hold, in the system's style:
// 「堃」(U+5803) 無法以 Big5 (字碼頁 950) 儲存!
QString unencodableMessage(char32_t ch);

}  // namespace cp950
