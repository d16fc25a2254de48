// Helper of the robustness tests, started (and killed) by them:
//   robust_writer app FILE                 saves generation 0, says "ready", then saves
//                                          generations 1, 2, … over it until killed
//   robust_writer history FILE FIRST       records applicants FIRST, FIRST+1, … and says
//                                          "recorded N" after each, until killed
//   robust_writer read FILE                reads FILE as Read does and reports what it got
//   robust_writer fulldisk DIR             the full-disk and read-only checks, run by the test
//                                          inside a private mount namespace on a small tmpfs
#include "tests/robust/RobustRecord.h"

#include "app/core/ApplicantHistory.h"
#include "app/core/ApplicationFile.h"
#include "platform/text/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

long peakKib() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

int saveGenerations(const QString& path) {
    for (int gen = 0;; ++gen) {
        rpt::ApplicationRecord record;
        robust::fillGeneration(record, gen);
        const rpt::FileResult r = rpt::WriteApplicationFile(record, path);
        if (!r.ok()) {
            say(QStringLiteral("error ") + r.message);
            return 1;
        }
        if (gen == 0) say(QStringLiteral("ready"));
    }
}

int recordApplicants(const QString& path, int first) {
    rpt::ApplicantHistory history(path);
    for (int n = first;; ++n) {
        rpt::ApplicationRecord record;
        robust::fillApplicant(record, n);
        const rpt::HistoryResult r = history.RecordApplicant(record);
        if (!r.ok) {
            say(QStringLiteral("error ") + r.message);
            return 1;
        }
        say(QStringLiteral("recorded %1").arg(n));
    }
}

int readFile(const QString& path) {
#if !defined(__SANITIZE_ADDRESS__)
    // A hostile file must not make the reader take more than this; ASan's shadow memory does
    // not fit under such a limit, so there the peak reported below is what the test checks.
    const rlim_t limit = rlim_t(1) << 30;
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
#endif
    rpt::ApplicationRecord record;
    const rpt::FileResult r = rpt::ReadApplicationFile(record, path);
    say(QStringLiteral("outcome %1").arg(int(r.outcome)));
    say(QStringLiteral("message %1").arg(r.message));
    say(QStringLiteral("notes %1").arg(r.notes.size()));
    for (int l = 0; l < rpt::kListCount; ++l)
        say(QStringLiteral("list%1 %2").arg(l).arg(record.count(rpt::ListId(l))));
    say(QStringLiteral("company %1")
            .arg(QString::fromLatin1(record.value(rpt::Field::Company).toHex())));
    say(QStringLiteral("regno %1").arg(QString::fromLatin1(record.value(rpt::Field::Regno))));
    say(QStringLiteral("peak %1").arg(peakKib()));
    return 0;
}

// Each check prints "ok …" or "FAIL …"; exit 0 when all passed, 10 otherwise.
class Checks {
public:
    void check(bool ok, const QString& what) {
        say((ok ? QStringLiteral("ok ") : QStringLiteral("FAIL ")) + what);
        failed_ = failed_ || !ok;
    }
    int exitCode() const { return failed_ ? 10 : 0; }

private:
    bool failed_ = false;
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int fullDisk(const QString& dir) {
    Checks c;
    const QString file = dir + QStringLiteral("/TWMCN000.MCN");
    const QString hist = dir + QStringLiteral("/RPT1106.ini");
    rpt::ApplicationRecord small;
    robust::fillGeneration(small, 0, 3);
    c.check(rpt::WriteApplicationFile(small, file).ok(), QStringLiteral("the old file is saved"));
    rpt::ApplicantHistory history(hist);
    c.check(history.RecordApplicant(small).ok, QStringLiteral("the history has a record"));
    const QByteArray oldFile = contents(file), oldHist = contents(hist);

    // Fill the filesystem to the last block.
    {
        QFile filler(dir + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }

    rpt::ApplicationRecord big;
    robust::fillGeneration(big, 1, 2000);
    const QString before = robust::describe(big);
    const rpt::FileResult w = rpt::WriteApplicationFile(big, file);
    c.check(w.outcome == rpt::FileOutcome::IoError, QStringLiteral("save on a full disk fails"));
    c.check(w.message == QStringLiteral("Unable to write to %1").arg(file),
            QStringLiteral("its message: ") + w.message);
    c.check(contents(file) == oldFile, QStringLiteral("the old file is intact"));
    c.check(robust::describe(big) == before, QStringLiteral("the record is intact"));

    rpt::ApplicationRecord newcomer;
    robust::fillApplicant(newcomer, 77777777, 1500);
    const rpt::HistoryResult h = history.RecordApplicant(newcomer);
    c.check(!h.ok, QStringLiteral("recording on a full disk fails"));
    c.check(h.message == QStringLiteral("Unable to write to %1").arg(hist),
            QStringLiteral("its message: ") + h.message);
    c.check(contents(hist) == oldHist, QStringLiteral("the history is intact"));

    // Read-only media: room again, but the filesystem refuses every write.
    QFile::remove(dir + QStringLiteral("/filler"));
    if (::mount(nullptr, QFile::encodeName(dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                nullptr) != 0) {
        c.check(false, QStringLiteral("remount read-only: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return c.exitCode();
    }
    const rpt::FileResult ro = rpt::WriteApplicationFile(big, file);
    c.check(ro.outcome == rpt::FileOutcome::IoError &&
                ro.message == QStringLiteral("Unable to write to %1").arg(file),
            QStringLiteral("save on read-only media fails with: ") + ro.message);
    c.check(contents(file) == oldFile, QStringLiteral("the old file is intact (read-only)"));
    rpt::ApplicationRecord readBack;
    c.check(rpt::ReadApplicationFile(readBack, file).ok() &&
                robust::describe(readBack) == robust::describe(small),
            QStringLiteral("the old file still reads as before"));
    return c.exitCode();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == QLatin1String("app")) return saveGenerations(a[2]);
    if (a.size() == 4 && a[1] == QLatin1String("history"))
        return recordApplicants(a[2], a[3].toInt());
    if (a.size() == 3 && a[1] == QLatin1String("read")) return readFile(a[2]);
    if (a.size() == 3 && a[1] == QLatin1String("fulldisk")) return fullDisk(a[2]);
    std::fprintf(stderr,
                 "usage: robust_writer app FILE | history FILE FIRST | read FILE | fulldisk DIR\n");
    return 64;
}
