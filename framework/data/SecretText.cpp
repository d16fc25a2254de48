/*
 * Keeps one secret as UTF-8 in a libsodium allocation laid out as a ready environment entry:
 * prefix, text, NUL. assign clears the old secret before it fills the buffer, and openWith lends
 * that same buffer to the environment for one connect. clear gives back the dump hold that assign
 * took; Guard ties a separate hold to its scope.
 */
#include "framework/data/SecretText.h"

#include "platform/os/ProcessDump.h"

#include <QByteArray>

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kVariable[] = "PGPASSWORD=";
// sizeof counts the closing NUL: 12 - 1 leaves 11 characters.
constexpr std::size_t kPrefix = sizeof kVariable - 1;

}  // namespace

SecretText::Guard::Guard() {
    rpt::os::holdNotDumpable();
}

SecretText::Guard::~Guard() {
    rpt::os::releaseNotDumpable();
}

SecretText::SecretText(QStringView text) {
    assign(text);
}

SecretText::~SecretText() {
    clear();
}

void SecretText::clear() {
    if (buf_) {
        sodium_memzero(buf_, capacity_);
        sodium_free(buf_);
    }
    buf_ = nullptr;
    size_ = capacity_ = 0;
    // guarded_ keeps a repeated clear from releasing a hold this object does not have.
    if (guarded_) rpt::os::releaseNotDumpable();
    guarded_ = false;
}

void SecretText::assign(QStringView text) {
    clear();
    if (text.isEmpty()) return;
    if (sodium_init() < 0) return;
    // Held before the first byte is copied, so the buffer never contains the secret without it.
    rpt::os::holdNotDumpable();
    guarded_ = true;
    // UTF-8 written straight into the locked buffer: at most three bytes per UTF-16 unit.
    capacity_ = kPrefix + std::size_t(text.size()) * 3 + 1;
    buf_ = static_cast<char*>(sodium_malloc(capacity_));
    if (!buf_) {
        capacity_ = 0;
        return;
    }
    std::memcpy(buf_, kVariable, kPrefix);
    char* out = buf_ + kPrefix;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        // A surrogate pair becomes one code point of four bytes, within the six reserved for its
        // two units.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            u = QChar::surrogateToUcs4(char16_t(u), text[++i].unicode());
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    *out = '\0';
    size_ = std::size_t(out - (buf_ + kPrefix));
}

const char* SecretText::data() const {
    return buf_ ? buf_ + kPrefix : "";
}

bool SecretText::openWith(QSqlDatabase& db) const {
    if (isEmpty()) return db.open();
    // A PGPASSWORD of the user's own is put back afterwards.
    const char* own = std::getenv("PGPASSWORD");
    const QByteArray before = own ? QByteArray(own) : QByteArray();
    // putenv takes the buffer itself, no copy; libpq reads it while it connects.
    ::putenv(buf_);
    // The environment points into buf_ until the unsetenv below, so the buffer must outlive this
    // call.
    const bool opened = db.open();
    ::unsetenv("PGPASSWORD");
    if (own) ::setenv("PGPASSWORD", before.constData(), 1);
    return opened;
}

bool SecretText::processDumpable() {
    return rpt::os::processDumpable();
}

void SecretText::wipe(QString& text) {
    // Shared characters also belong to other strings, which zeroing would change; only this
    // reference is dropped.
    if (!text.isDetached() || text.isEmpty()) {
        text.clear();
        return;
    }
    sodium_memzero(const_cast<QChar*>(text.constData()), std::size_t(text.size()) * sizeof(QChar));
    text.resize(0);  // the cleared characters stay this string's until it goes
}
