// libFuzzer harness for the JSON record that rpt1106-cli's build reads. Besides crashes it checks
// that a record taken from JSON holds only what code page 950 can store (no value is lossy when
// written back), that a refusal says why, and that JSON → record → JSON → record → JSON is
// stable, so that dump and build agree on every record build accepts.
#include "app/cli/RecordJson.h"

#include "tests/fuzz/FuzzRequire.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    rpt::ApplicationRecord record;
    QByteArray kindText;
    QString error;
    if (!rpt::cli::recordFromJson(json, record, &kindText, &error)) {
        require(!error.isEmpty());
        return 0;
    }
    bool lossy = false;
    const auto noteLossy = [&lossy](const QString&) { lossy = true; };
    const QByteArray once = rpt::cli::recordToJson(record, noteLossy);
    require(!lossy);

    rpt::ApplicationRecord again;
    QByteArray againKind;
    require(rpt::cli::recordFromJson(once, again, &againKind, &error));
    require(rpt::cli::recordToJson(again, noteLossy) == once);
    return 0;
}
