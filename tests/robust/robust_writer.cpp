// Helper of the robustness tests, started (and killed) by them:
//   robust_writer app FILE                 saves generation 0, says "ready", then saves
//                                          generations 1, 2, … over it until killed
//   robust_writer history FILE FIRST       records applicants FIRST, FIRST+1, … and says
//                                          "recorded N" after each, until killed
//   robust_writer read FILE                reads FILE as Read does and reports what it got
//   robust_writer fulldisk DIR             the full-disk and read-only checks, run by the test
//                                          inside a private mount namespace on a small tmpfs
//   robust_writer levels DIR WORK CLI PDFIN  the same small tmpfs DIR filled to every level in
//                                          turn, a page of free room more at each: a resave
//                                          and an export of both forms (CLI), a record into the history and a pdf (CLI of
//                                          PDFIN) over an existing file; WORK is a folder
//                                          elsewhere for the inputs and the expected results
#include "tests/robust/RobustRecord.h"

#include "app/core/ApplicantHistory.h"
#include "app/core/ApplicationFile.h"
#include "platform/text/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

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

qint64 freeBytes(const QString& dir) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(dir).constData(), &st) != 0) return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// Fills the filesystem of dir until exactly room bytes are left (a multiple of the page).
bool fillLeaving(const QString& dir, qint64 room) {
    const QString name = dir + QStringLiteral("/filler");
    QFile::remove(name);
    qint64 n = freeBytes(dir) - room;
    if (n <= 0) return n == 0;
    QFile filler(name);
    if (!filler.open(QIODevice::WriteOnly)) return false;
    const QByteArray block(64 * 1024, 'x');
    while (n > 0) {
        const qint64 part = std::min<qint64>(n, block.size());
        if (filler.write(block.constData(), part) != part) return false;
        n -= part;
    }
    return filler.flush();
}

struct Run {
    int rc = -1;
    QString err;
};

Run runCli(const QString& cli, const QStringList& args) {
    QProcess p;
    p.start(cli, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

// One kind of save at every level of free room from none to the page past what it needs. A
// level passes when the save reported success and the target is the whole new file, or
// reported failure, with the cause, and the target is the old file byte for byte.
class Levels {
public:
    Levels(Checks& checks, QString dir) : c_(checks), dir_(std::move(dir)) {}

    // save() saves over target and returns whether it reported success, with the cause of a
    // failure in *cause; whole(bytes) tells the new file from a cut one.
    template <typename Save, typename Whole>
    void run(const QString& kind, const QString& target, const QByteArray& old, qint64 need,
             Save save, Whole whole) {
        int saved = 0, kept = 0, bad = 0;
        const qint64 page = 4096;
        for (qint64 room = 0; room <= need + 2 * page; room += page) {
            if (!writeFile(target, old) || !fillLeaving(dir_, room)) {
                c_.check(false,
                         QStringLiteral("%1: cannot fill to %2 bytes free").arg(kind).arg(room));
                return;
            }
            QString cause;
            const bool ok = save(&cause);
            const QByteArray now = contents(target);
            QString verdict;
            if (ok && whole(now)) {
                ++saved;
            } else if (!ok && now == old && !cause.isEmpty()) {
                ++kept;
            } else {
                ++bad;
                verdict = ok ? QStringLiteral("success reported, target %1 bytes").arg(now.size())
                             : QStringLiteral("failure (%1), target %2 bytes of old %3")
                                   .arg(cause)
                                   .arg(now.size())
                                   .arg(old.size());
                say(QStringLiteral("  %1 at %2 KiB free: %3")
                        .arg(kind)
                        .arg(room / 1024)
                        .arg(verdict));
            }
            QFile::remove(dir_ + QStringLiteral("/filler"));
        }
        c_.check(bad == 0 && saved > 0 && kept > 0,
                 QStringLiteral("%1 at %2 levels: %3 saved whole, %4 failed with the old file "
                                "kept, %5 wrong")
                     .arg(kind)
                     .arg(saved + kept + bad)
                     .arg(saved)
                     .arg(kept)
                     .arg(bad));
    }

    static bool writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(bytes) == bytes.size() && f.flush();
    }

private:
    Checks& c_;
    QString dir_;
};

int fillLevels(const QString& dir, const QString& work, const QString& cli, const QString& pdfIn) {
    Checks c;
    Levels levels(c, dir);
    auto cliSave = [&](const QStringList& args, QString* cause) {
        const Run r = runCli(cli, args);
        // The message, then the cause on a line of its own (Qt may have said something before).
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("Unable to write to "))) *cause = lines[i + 1];
        return r.rc == 0;
    };

    // The application file: 2,000 factories (some 120 KB) resaved over a small one.
    const QString in = work + QStringLiteral("/big.MCN");
    {
        rpt::ApplicationRecord big;
        robust::fillGeneration(big, 1, 2000);
        if (!rpt::WriteApplicationFile(big, in).ok()) {
            c.check(false, QStringLiteral("the input is written"));
            return c.exitCode();
        }
    }
    const QString ref = work + QStringLiteral("/ref.MCN");
    runCli(cli, {QStringLiteral("resave"), in, ref});
    const QByteArray expected = contents(ref);
    QByteArray oldApp;
    {
        rpt::ApplicationRecord small;
        robust::fillGeneration(small, 0, 3);
        const QString smallFile = work + QStringLiteral("/small.MCN");
        rpt::WriteApplicationFile(small, smallFile);
        oldApp = contents(smallFile);
    }
    const QString target = dir + QStringLiteral("/TWMCN000.MCN");
    levels.run(
        QStringLiteral("resave"), target, oldApp, expected.size(),
        [&](QString* cause) {
            return cliSave({QStringLiteral("resave"), in, target}, cause);
        },
        [&](const QByteArray& b) { return b == expected; });
    QFile::remove(target);

    // The same file registered (the register outside the small filesystem), then exported over
    // the small one in both forms: the export as the resave wrote it, --original its own bytes.
    const QString reg = work + QStringLiteral("/register.sqlite");
    const Run init = runCli(cli, {QStringLiteral("register"), QStringLiteral("init"),
                                  QStringLiteral("--db"), reg});
    const Run imported = runCli(cli, {QStringLiteral("import"), QStringLiteral("--db"), reg, in});
    c.check(init.rc == 0 && imported.rc == 0,
            QStringLiteral("the file is registered: %1 %2").arg(init.err, imported.err));
    const QByteArray inBytes = contents(in);
    for (const bool original : {false, true}) {
        const QByteArray& want = original ? inBytes : expected;
        QStringList args = {QStringLiteral("export"), QStringLiteral("--db"), reg};
        if (original) args << QStringLiteral("--original");
        args << QStringLiteral("1") << target;
        levels.run(
            original ? QStringLiteral("export --original") : QStringLiteral("export"), target,
            oldApp, want.size(), [&](QString* cause) { return cliSave(args, cause); },
            [&](const QByteArray& b) { return b == want; });
        QFile::remove(target);
    }

    // The history: 200 applicants of other users, then one more.
    const QString refHist = work + QStringLiteral("/RPT1106.ini");
    {
        rpt::ApplicantHistory others(refHist);
        for (int n = 0; n < 200; ++n) {
            rpt::ApplicationRecord r;
            robust::fillApplicant(r, 30000000 + n, 200);
            others.RecordApplicant(r);
        }
    }
    const QByteArray oldHist = contents(refHist);
    rpt::ApplicationRecord newcomer;
    robust::fillApplicant(newcomer, 77777777, 1500);
    rpt::ApplicantHistory(refHist).RecordApplicant(newcomer);
    const QByteArray newHist = contents(refHist);
    const QString hist = dir + QStringLiteral("/RPT1106.ini");
    levels.run(
        QStringLiteral("history"), hist, oldHist, newHist.size(),
        [&](QString* cause) {
            const rpt::HistoryResult h = rpt::ApplicantHistory(hist).RecordApplicant(newcomer);
            if (!h.ok) *cause = h.cause;
            return h.ok;
        },
        [&](const QByteArray& b) { return b == newHist; });
    QFile::remove(hist);

    // The printout: a PDF over an older one. Two renderings differ in their time stamps, not in
    // their length; the end marker is the last thing written.
    const QString refPdf = work + QStringLiteral("/ref.pdf");
    runCli(cli, {QStringLiteral("pdf"), pdfIn, refPdf});
    const qint64 pdfSize = contents(refPdf).size();
    const QByteArray oldPdf = "%PDF-1.4\n% an older printout\n%%EOF\n";
    const QString pdf = dir + QStringLiteral("/print.pdf");
    levels.run(
        QStringLiteral("pdf"), pdf, oldPdf, pdfSize,
        [&](QString* cause) {
            return cliSave({QStringLiteral("pdf"), pdfIn, pdf}, cause);
        },
        [&](const QByteArray& b) {
            return pdfSize > 0 && b.size() == pdfSize && b.trimmed().endsWith("%%EOF");
        });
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
    if (a.size() == 6 && a[1] == QLatin1String("levels")) return fillLevels(a[2], a[3], a[4], a[5]);
    std::fprintf(stderr,
                 "usage: robust_writer app FILE | history FILE FIRST | read FILE | "
                 "fulldisk DIR | levels DIR WORK CLI PDFIN\n");
    return 64;
}
