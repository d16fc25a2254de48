#include "platform/text/RocDate.h"

namespace rocdate {
namespace {

// A part of the text read as a decimal integer; missing or not a number gives -1. A text cut
// short still gives the characters it has: the six-digit "900101" (its first year digit left
// out and trimmed by the mask) reads as year 900, month 10, day 1.
int part(QStringView text, int from, int length) {
    if (text.size() <= from) return -1;
    int n = 0;
    for (QChar c : text.mid(from, length)) {
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

}  // namespace

QString maskOf(TDateMaskMode mode) {
    switch (mode) {
        case dmmYMD:
            return QStringLiteral("!999/99/99;0;_");
        case dmmYM:
            return QStringLiteral("!999/99;0;_");
        case dmmMD:
            return QStringLiteral("!99/99;0;_");
        case dmmChineYMD:
            return QStringLiteral("!999年99月99日;0;_");
        case dmmChineYM:
            return QStringLiteral("!999年99月;0;_");
        case dmmChineMD:
            return QStringLiteral("99月99日;0;_");
    }
    return QStringLiteral("!999/99/99;0;_");
}

QString currentRocYear(QDate today) {
    return QStringLiteral("%1").arg(today.year() - 1911, 3, 10, QLatin1Char('0'));
}

bool isValid(QStringView text, TDateMaskMode mode, QDate today) {
    if (text.isEmpty()) return true;
    QString full = text.toString();
    if (mode == dmmYM || mode == dmmChineYM) full += QStringLiteral("01");
    if (mode == dmmMD || mode == dmmChineMD) full = currentRocYear(today) + full;
    const int year = part(full, 0, 3), month = part(full, 3, 2), day = part(full, 5, 2);
    if (year < 0 || month < 0 || day < 0) return false;
    return QDate::isValid(year + 1911, month, day);
}

}  // namespace rocdate
