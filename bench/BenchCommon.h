// Shared pieces of the benchmark programs: the result line a measured operation prints, peak
// memory, and reading a whole file.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace bench {

// A monotonic stopwatch in seconds.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Peak resident memory of this process so far, in KiB (VmHWM).
long peakRssKib();

// The line a measured operation prints on standard output and the driver parses:
// "RESULT <seconds per iteration> <peak KiB> <peak KiB before the operation> <note>".
void printResult(double secondsPerIteration, long baselineKib, const QString& note = {});

// The whole file, or an empty array (and a message on standard error) when it cannot be read.
QByteArray readWholeFile(const QString& path);

// Writes bytes to a file in one go; false on any failure.
bool writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace bench
