// libFuzzer harness for the code page conversion. Besides crashes it checks the contracts the
// rest of the program leans on: decode reports loss exactly when the bytes are not valid Big5,
// an encoded text decodes back to itself with the byte length byteLength() promised, and a cut
// is a prefix within its limit.
#include "platform/text/Cp950.h"

#include <QByteArray>

#include <QString>
#include "tests/fuzz/FuzzRequire.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    bool lossy = false;
    const QString text = cp950::decode(bytes, &lossy);
    require(cp950::isValid(bytes) == !lossy);

    const qsizetype limit = size ? data[0] % 64 : 0;
    const QByteArray cut = cp950::cut(bytes, limit);
    require(cut.size() <= limit && bytes.startsWith(cut));

    // The same bytes taken as UTF-16: any text, including lone surrogates.
    const QString wide =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    for (const QString& t : {text, wide}) {
        cp950::Unencodable bad{};
        if (const auto encoded = cp950::encode(t, &bad)) {
            bool loss = false;
            require(cp950::decode(*encoded, &loss) == t && !loss);
            require(cp950::byteLength(t) == encoded->size());
            require(!cp950::findUnencodable(t));
        } else {
            require(bad.index >= 0 && bad.index < t.size());
            const auto found = cp950::findUnencodable(t);
            require(found && found->index == bad.index);
            require(!cp950::unencodableMessage(bad.ch).isEmpty());
        }
    }
    return 0;
}
