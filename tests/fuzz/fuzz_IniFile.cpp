// libFuzzer harness for the INI reader and writer. Besides crashes it checks the profile rules
// that hold for any input: no value read is longer than 2047 bytes, a key written reads back,
// and saving what was read is stable (parse → serialize → parse → serialize gives the same
// bytes), so reading and saving a damaged file never loses more each time.
#include "platform/text/IniFile.h"

#include <QByteArray>

#include "tests/fuzz/FuzzRequire.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile ini;
    ini.parse(bytes);
    static const char* const probes[][2] = {
        {"VERSION", "Ver"},        {"APPLY_DATA", "Regno"},
        {"FACTORY_DATA", "Count"}, {"factory_data", "u1"},
        {"DATA_COUNT", "Total"},   {"A", "k"},
        {"CCC_Code", "Ccc_Code1"}, {"", ""},
    };
    for (const auto& p : probes) {
        const QByteArray v = ini.value(p[0], p[1], "default");
        require(v.size() <= IniFile::kMaxValueBytes);
        require(ini.contains(p[0], p[1]) || v == "default");
    }

    const QByteArray once = ini.serialize();
    IniFile again;
    again.parse(once);
    require(again.serialize() == once);

    if (!bytes.contains("ZZFUZZ")) {
        ini.setValue("ZZFUZZ", "Key", "value");
        ini.eraseSection("APPLY_DATA");
        IniFile written;
        written.parse(ini.serialize());
        require(written.value("zzfuzz", "KEY") == "value");
        require(!written.hasSection("APPLY_DATA"));
    }
    return 0;
}
