/*
 * Runs one benchmark operation per call: runOperation looks up args[0] in a table and hands the
 * whole list to the function found. The functions share one course: check the argument count,
 * prepare, take a memory baseline, repeat the work under a Stopwatch and give printResult the mean
 * seconds, in many cases with a note that shows what the work achieved. Preparation such as
 * decoding values or deleting old output stays outside the timing. The inih and naive recalls
 * share recallWith, and the operations ending in "ours" depend on headers that may be absent at
 * build time.
 */
#include "bench/Ops.h"

#include "app/core/ApplicationRecord.h"
#include "bench/BenchCommon.h"
#include "bench/Generate.h"
#include "bench/IniAnchors.h"

#if __has_include("app/core/ApplicationFile.h")
#include "app/core/ApplicationFile.h"
// Without this define, read-ours and write-ours stay in the table but only print a message and
// return 3; the next define does the same for recall-ours.
#define RPT_BENCH_HAVE_FILE 1
#endif
#if __has_include("app/core/ApplicantHistory.h")
#include "app/core/ApplicantHistory.h"
#define RPT_BENCH_HAVE_HISTORY 1
#endif

#include <QFile>
#include <QSettings>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace bench {
namespace {

using Args = QStringList;

// The keys of an application file with n entries per list, in the writer's order and spelling.
void forEachApplicationKey(int n, const std::function<void(const char*, const std::string&)>& f) {
    // f is called 24 + 12n times: 24 fixed keys, the five Count keys among them, and 12 for each
    // entry number. With n = 10 that is 144, the value found reaches when no key is missing.
    static const char* const applyKeys[] = {"Company", "Address", "Name", "Regno",
                                            "Officer", "Tel",     "Fax",  "Email"};
    static const char* const productKeys[] = {"Code",  "Code1", "Code2",      "CName",
                                              "EName", "Type",  "List_Reason"};
    struct ListKeys {
        const char* section;
        std::vector<const char*> keys;
    };
    static const ListKeys lists[] = {{"FACTORY_DATA", {"U", "N", "A", "O", "R"}},
                                     {"SERIAL_DATA", {"S"}},
                                     {"REPORT_DATA", {"L", "R"}},
                                     {"CERT_DATA", {"T", "N", "D"}},
                                     {"CCC_Code", {"Ccc_Code"}}};
    f("VERSION", "Ver");
    for (const char* k : applyKeys) f("APPLY_DATA", k);
    auto list = [&](const ListKeys& l) {
        f(l.section, "Count");
        for (int i = 1; i <= n; ++i) {
            // The keys of one entry come together before the next number: U1, N1, A1, O1, R1, then
            // U2.
            const std::string idx = std::to_string(i);
            for (const char* k : l.keys) f(l.section, k + idx);
        }
    };
    // FACTORY_DATA comes before PRODUCT_DATA and the other lists after it, so the table is walked
    // in two parts.
    list(lists[0]);
    for (const char* k : productKeys) f("PRODUCT_DATA", k);
    for (int l = 1; l < 5; ++l) list(lists[l]);
    for (const char* k : {"Kind", "ApplyNo", "CertNo"}) f("APPLY_KIND", k);
}

// The 64 keeps wrong arguments apart from 1, an operation that failed, and 3, one that is not
// built.
int usage(const char* what) {
    std::fprintf(stderr, "bad arguments for %s\n", what);
    return 64;
}

// --- Application file read -------------------------------------------------------------------

int readRaw(const Args& a) {
    // The operation's name is a[0], so three means name, path and iterations. Iterations must be
    // at least 1, as the time is divided by it.
    if (a.size() != 3) return usage("read-raw");
    const QByteArray path = QFile::encodeName(a[1]);
    const int iters = a[2].toInt();
    const long base = peakRssKib();
    long long lines = 0;
    Stopwatch sw;
    for (int i = 0; i < iters; ++i) lines = rawReadCountLines(path.constData());
    printResult(sw.seconds() / iters, base, QStringLiteral("lines=%1").arg(lines));
    return 0;
}

int readInih(const Args& a) {
    if (a.size() != 4) return usage("read-inih");
    const QByteArray path = QFile::encodeName(a[1]);
    const int n = a[2].toInt(), iters = a[3].toInt();
    const long base = peakRssKib();
    size_t found = 0;
    Stopwatch sw;
    for (int i = 0; i < iters; ++i) {
        // Created inside the loop, so that parsing and freeing the map are both part of the
        // measured time.
        InihMap map;
        map.parse(path.constData());
        // Starts again on each pass, so the note gives the count of one pass and not a sum. A file
        // that cannot be opened leaves the map empty and shows as found=0.
        found = 0;
        forEachApplicationKey(n, [&](const char* s, const std::string& k) {
            if (map.find(s, k)) ++found;
        });
    }
    printResult(sw.seconds() / iters, base, QStringLiteral("found=%1").arg(found));
    return 0;
}

int readQSettings(const Args& a) {
    if (a.size() != 4) return usage("read-qsettings");
    const int n = a[2].toInt(), iters = a[3].toInt();
    const long base = peakRssKib();
    size_t found = 0;
    Stopwatch sw;
    for (int i = 0; i < iters; ++i) {
        QSettings s(a[1], QSettings::IniFormat);
        found = 0;
        forEachApplicationKey(n, [&](const char* sec, const std::string& k) {
            const QString name = QLatin1String(sec) + u'/' + QLatin1String(k.data(), k.size());
            // isValid tests for presence, not content, so a key with an empty value such as Code1
            // counts here as it does with inih.
            if (s.value(name).isValid()) ++found;
        });
    }
    printResult(sw.seconds() / iters, base, QStringLiteral("found=%1").arg(found));
    return 0;
}

#ifdef RPT_BENCH_HAVE_FILE
QString countsNote(const rpt::ApplicationRecord& r) {
    return QStringLiteral("factories=%1,codes=%2")
        .arg(r.count(rpt::ListId::Factories))
        .arg(r.count(rpt::ListId::ClassificationCodes));
}
#endif

int readOurs(const Args& a) {
    if (a.size() != 3) return usage("read-ours");
#ifdef RPT_BENCH_HAVE_FILE
    const int iters = a[2].toInt();
    rpt::ApplicationRecord record;
    const long base = peakRssKib();
    bool ok = true;
    Stopwatch sw;
    // The read stands before && so that it runs even after a failure; the other way round, later
    // iterations would do nothing and lower the mean.
    for (int i = 0; i < iters; ++i) ok = rpt::ReadApplicationFile(record, a[1]).ok() && ok;
    const double t = sw.seconds() / iters;
    if (!ok) {
        std::fprintf(stderr, "ReadApplicationFile failed\n");
        return 1;
    }
    printResult(t, base, countsNote(record));
    return 0;
#else
    std::fprintf(stderr, "ReadApplicationFile is not built yet\n");
    return 3;
#endif
}

// --- Application file write ------------------------------------------------------------------

int writePlain(const Args& a) {
    if (a.size() != 4) return usage("write-plain");
    const QByteArray bytes = readWholeFile(a[1]);
    const QByteArray dst = QFile::encodeName(a[2]);
    const int iters = a[3].toInt();
    const long base = peakRssKib();
    double total = 0;
    for (int i = 0; i < iters; ++i) {
        ::unlink(dst.constData());
        // Starts after the unlink, so each iteration creates a new file and the removal is not
        // timed.
        Stopwatch sw;
        FILE* f = std::fopen(dst.constData(), "wb");
        // One buffered write per line, as a writer emitting key after key would do; flushed to
        // the disk at the end like the saving code does.
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            // Takes the newline along, so the pieces add up to the input byte for byte; a last
            // line without one is written as it is.
            const char* le = nl ? nl + 1 : end;
            std::fwrite(p, 1, size_t(le - p), f);
            p = le;
        }
        // fflush passes stdio's buffer to the kernel and fsync then sends it to the disk. In the
        // reverse order fsync would miss what is still buffered.
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
        total += sw.seconds();
    }
    printResult(total / iters, base);
    return 0;
}

int writeQSettings(const Args& a) {
    if (a.size() != 4) return usage("write-qsettings");
    const QList<KeyLine> lines = splitKeyLines(readWholeFile(a[1]));
    QList<QPair<QString, QString>> values;
    QStringDecoder big5("windows-950");
    for (const KeyLine& l : lines)
        values.append({QString::fromLatin1(l.section) + u'/' + QString::fromLatin1(l.key),
                       big5.decode(l.value)});
    const int iters = a[3].toInt();
    const long base = peakRssKib();
    double total = 0;
    for (int i = 0; i < iters; ++i) {
        QFile::remove(a[2]);
        Stopwatch sw;
        {
            // The inner block ends the life of s before the clock is read, so its destructor is
            // timed together with sync.
            QSettings s(a[2], QSettings::IniFormat);
            for (const auto& [k, v] : values) s.setValue(k, v);
            s.sync();
        }
        total += sw.seconds();
    }
    printResult(total / iters, base);
    return 0;
}

int writeOurs(const Args& a) {
    if (a.size() != 4) return usage("write-ours");
#ifdef RPT_BENCH_HAVE_FILE
    rpt::ApplicationRecord record;
    if (!rpt::ReadApplicationFile(record, a[1]).ok()) {
        std::fprintf(stderr, "ReadApplicationFile failed\n");
        return 1;
    }
    const int iters = a[3].toInt();
    const long base = peakRssKib();
    double total = 0;
    bool ok = true;
    for (int i = 0; i < iters; ++i) {
        // The target must not be the input path: it is deleted here, and the comparison at the end
        // would set a file against itself.
        QFile::remove(a[2]);
        Stopwatch sw;
        ok = rpt::WriteApplicationFile(record, a[2]).ok() && ok;
        total += sw.seconds();
    }
    if (!ok) {
        std::fprintf(stderr, "WriteApplicationFile failed\n");
        return 1;
    }
    // Checks what the last iteration wrote. Equality can be expected only of input already in the
    // writer's own form; a difference appears as DIFF in the note, while the return value stays 0.
    const bool same = readWholeFile(a[1]) == readWholeFile(a[2]);
    printResult(total / iters, base, same ? QStringLiteral("same-bytes") : QStringLiteral("DIFF"));
    return 0;
#else
    std::fprintf(stderr, "WriteApplicationFile is not built yet\n");
    return 3;
#endif
}

// --- History recall --------------------------------------------------------------------------

const char* const kApplicantKeys[] = {"Company", "Address", "Name", "Regno",
                                      "Officer", "Tel",     "Fax",  "Email"};

// The floor for a recall is a plain read of the file, so this takes path and iterations but no
// target number, unlike the other recalls.
int recallRaw(const Args& a) {
    return readRaw(a);
}

// The profile-function way of recalling, over any lookup: "Total", then "Regno" of each record
// until one matches, then its eight keys. open(path) runs once per iteration (where the anchor
// parses, it parses there) and gives lookup(section, key, default).
template <typename Open>
int recallWith(const Args& a, const char* name, Open open) {
    if (a.size() != 4) return usage(name);
    const QByteArray path = QFile::encodeName(a[1]);
    const int target = a[2].toInt(), iters = a[3].toInt();
    const std::string wanted = historyRegno(target).toStdString();
    const long base = peakRssKib();
    std::string company;
    Stopwatch sw;
    for (int it = 0; it < iters; ++it) {
        const auto lookup = open(path.constData());
        // The default "0" gives std::stoi a number to convert when Total is missing; the search
        // loop then does not run.
        const int n = std::stoi(lookup("DATA_COUNT", "Total", "0"));
        for (int i = 1; i <= n; ++i) {
            const std::string sec = "APPLY_DATA" + std::to_string(i);
            // Finding applicant t takes t + 9 lookups: Total, t values of Regno and the eight
            // fields, so 1009 for t = 1000. In recall-naive each one reads the file anew.
            if (lookup(sec, "Regno", "") == wanted) {
                std::string fields[8];
                for (int k = 0; k < 8; ++k) fields[k] = lookup(sec, kApplicantKeys[k], "");
                // This is the company only because kApplicantKeys begins with "Company"; the 8 in
                // the loop is tied to the length of that array too.
                company = fields[0];
                break;
            }
        }
    }
    const double t = sw.seconds() / iters;
    const bool hit = QByteArray::fromStdString(company) == historyCompany(target);
    printResult(t, base, hit ? QStringLiteral("hit") : QStringLiteral("MISS"));
    return 0;
}

int recallInih(const Args& a) {
    return recallWith(a, "recall-inih", [](const char* path) {
        auto map = std::make_shared<InihMap>();
        map->parse(path);
        // Capturing the shared_ptr keeps the map alive after open returns, until the lookup is
        // dropped at the end of the iteration.
        return [map](std::string_view section, std::string_view key, const char* def) {
            const std::string* v = map->find(section, key);
            return v ? *v : std::string(def);
        };
    });
}

// Re-scans the file for every key read, as the profile functions do.
int recallNaive(const Args& a) {
    return recallWith(a, "recall-naive", [](const char* path) {
        // Nothing is read at this point. The captured pointer stays valid because recallWith holds
        // the path bytes until its iterations are done.
        return [path](std::string_view section, std::string_view key, const char* def) {
            return naiveProfileString(path, section, key, def);
        };
    });
}

int recallOurs(const Args& a) {
    if (a.size() != 4) return usage("recall-ours");
#ifdef RPT_BENCH_HAVE_HISTORY
    const int target = a[2].toInt(), iters = a[3].toInt();
    // Constructed once before the clock starts and used by all iterations, whereas recallWith
    // calls open in each one.
    rpt::ApplicantHistory history(a[1]);
    rpt::ApplicationRecord record;
    record.setValue(rpt::Field::Regno, historyRegno(target));
    const long base = peakRssKib();
    bool ok = true;
    Stopwatch sw;
    for (int i = 0; i < iters; ++i) {
        // Cleared so that a name left by the previous iteration cannot pass for a hit; Regno stays
        // set as the key to search for.
        record.setValue(rpt::Field::Company, {});
        ok = history.RecallApplicant(record).ok && ok;
    }
    const double t = sw.seconds() / iters;
    const bool hit = record.value(rpt::Field::Company) == historyCompany(target);
    printResult(t, base, ok && hit ? QStringLiteral("hit") : QStringLiteral("MISS"));
    return 0;
#else
    std::fprintf(stderr, "ApplicantHistory is not built yet\n");
    return 3;
#endif
}

}  // namespace

int runOperation(const QStringList& args) {
    static const std::map<QString, int (*)(const Args&)> ops = {
        {QStringLiteral("read-raw"), readRaw},
        {QStringLiteral("read-inih"), readInih},
        {QStringLiteral("read-qsettings"), readQSettings},
        {QStringLiteral("read-ours"), readOurs},
        {QStringLiteral("write-plain"), writePlain},
        {QStringLiteral("write-qsettings"), writeQSettings},
        {QStringLiteral("write-ours"), writeOurs},
        {QStringLiteral("recall-raw"), recallRaw},
        {QStringLiteral("recall-inih"), recallInih},
        {QStringLiteral("recall-naive"), recallNaive},
        {QStringLiteral("recall-ours"), recallOurs},
    };
    // The emptiness test comes first because args[0] needs an element. A missing and an unknown
    // name both end in usage.
    const auto it = args.isEmpty() ? ops.end() : ops.find(args[0]);
    if (it == ops.end()) return usage("op");
    return it->second(args);
}

}  // namespace bench
