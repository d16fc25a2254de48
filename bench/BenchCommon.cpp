/*
 * Takes the peak from Linux's /proc at the moment the result line is printed, so printResult must
 * come after the measured work.
 */
#include "bench/BenchCommon.h"

#include <QFile>

#include <cstdio>
#include <cstring>

namespace bench {

long peakRssKib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        // "VmHWM:   5120 kB" gives 5120: strtol skips the blanks and stops at the unit.
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kib;
}

void printResult(double secondsPerIteration, long baselineKib, const QString& note) {
    // The dash keeps the note field filled for whoever splits the line.
    std::printf("RESULT %.9f %ld %ld %s\n", secondsPerIteration, peakRssKib(), baselineKib,
                note.isEmpty() ? "-" : note.toUtf8().constData());
    std::fflush(stdout);
}

QByteArray readWholeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return {};
    }
    return f.readAll();
}

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // QFile buffers, so a full disk may not show until the flush.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}

}  // namespace bench
