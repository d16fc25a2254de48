// libFuzzer harness for reading an application file as the Read command does, and writing the
// record read back out as Save does. Any crash, hang, sanitizer report or runaway allocation
// (libFuzzer's -rss_limit_mb and -malloc_limit_mb) is a failure.
#include "app/core/ApplicationFile.h"
#include "app/core/ApplicationRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QString scratch(const char* name) {
    return QDir::tempPath() +
           QStringLiteral("/rpt1106-fuzz-%1-%2.MCN").arg(::getpid()).arg(QLatin1String(name));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString in = scratch("in");
    static const QString out = scratch("out");
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    rpt::ApplicationRecord record;
    const rpt::FileResult r = rpt::ReadApplicationFile(record, in);
    if (r.ok()) {
        QFile::remove(out);
        if (!rpt::WriteApplicationFile(record, out).ok()) std::abort();
        rpt::ApplicationRecord again;
        if (!rpt::ReadApplicationFile(again, out).ok()) std::abort();
    } else if (r.message.isEmpty()) {
        std::abort();  // every refusal tells the user why
    }
    return 0;
}
