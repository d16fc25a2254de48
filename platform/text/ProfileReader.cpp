#include "platform/text/ProfileReader.h"

namespace profile {
namespace {

// The longest prefix of at most max bytes that does not split a two-byte character.
qsizetype cutAt(QByteArrayView v, qsizetype max) {
    qsizetype i = 0;
    while (i < max) {
        const qsizetype step =
            (isLead(static_cast<unsigned char>(v[i])) && i + 1 < v.size()) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

}  // namespace

bool sameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    // Names are mostly asked in the spelling they are written in.
    if (sameBytes(a, b)) return true;
    bool trail = false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char x = a[i];
        const char y = b[i];
        if (trail) {
            if (x != y) return false;
            trail = false;
        } else {
            if (foldAscii(x) != foldAscii(y)) return false;
            trail = isLead(static_cast<unsigned char>(x));
        }
    }
    return true;
}

void foldInto(char* out, QByteArrayView name) {
    bool trail = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        out[i] = trail ? c : foldAscii(c);
        trail = !trail && isLead(static_cast<unsigned char>(c));
    }
}

QByteArray foldedName(QByteArrayView name) {
    QByteArray out(name.size(), Qt::Uninitialized);
    foldInto(out.data(), name);
    return out;
}

quint32 nameHash(QByteArrayView name) {
    quint32 h = 2166136261u;
    bool trail = false;
    for (const char c : name) {
        const char f = trail ? c : foldAscii(c);
        trail = !trail && isLead(static_cast<unsigned char>(c));
        h = (h ^ static_cast<unsigned char>(f)) * 16777619u;
    }
    // FNV mixes only upwards; tables use the low bits, so fold the high ones in.
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

QByteArrayView valueOf(QByteArrayView raw) {
    QByteArrayView v = trimBlanks(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    if (v.size() > kMaxValueBytes) v = v.first(cutAt(v, kMaxValueBytes));
    return v;
}

}  // namespace profile
