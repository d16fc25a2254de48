// The platform's text-to-integer conversion as the profile readers use it: an optional sign and
// decimal digits within the range of a 32-bit integer. Anything else (an empty text, blanks,
// hexadecimal, an overflow) is refused with the platform's conversion error.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The integer the Big5 text holds, or std::nullopt with *error set to invalidIntegerMessage.
std::optional<int> StrToInt(QByteArrayView text, QString* error = nullptr);

// "'abc' is not a valid integer value", the text shown as given.
QString invalidIntegerMessage(QByteArrayView text);
