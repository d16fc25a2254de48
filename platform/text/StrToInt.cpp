/*
 * Reads an optional sign and decimal digits into a 64-bit total, then checks the signed result
 * against the int range; a text refused at either stage ends in the same message, built from the
 * whole input.
 */
#include "platform/text/StrToInt.h"

#include "platform/text/Cp950.h"

#include <limits>

std::optional<int> StrToInt(QByteArrayView text, QString* error) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const qsizetype digits = text.size() - i;
    qint64 value = 0;
    // A sign with no digits after it is refused like an empty text.
    bool ok = digits > 0;
    for (; ok && i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        value = value * 10 + (c - '0');
        // Bound before the next digit so the sum cannot overflow 64 bits either.
        if (value > qint64(std::numeric_limits<int>::max()) + 1) ok = false;
    }
    if (ok) {
        // 2147483648 passes the loop's bound because its negative is a valid int; without the
        // minus it is refused here.
        const qint64 v = negative ? -value : value;
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
    }
    if (error) *error = invalidIntegerMessage(text);
    return std::nullopt;
}

QString invalidIntegerMessage(QByteArrayView text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(cp950::decode(text));
}
