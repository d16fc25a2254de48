/*
 * Runs the benchmark scenarios and writes their results as one Markdown report. A scenario
 * generates its input files in a temporary folder, runs the contenders as child processes, and
 * reads the time and memory each child reports, or times the whole process from outside. addTable
 * turns the samples into report rows and files them under "scenario/size/contender"; the scenario
 * then looks up the largest size under the same key to judge its goals. A contender that fails
 * becomes a row with its error, and the rest of the run goes on. run puts the collected rows
 * together at the end.
 */
#include "bench/Driver.h"

#include "bench/Generate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace bench {
namespace {

// The outcome of one run. Seconds are per iteration for a RESULT line and for the whole process
// with wallClock; in the second case both memory figures stay 0.
struct Sample {
    double seconds = 0;
    long peakKib = 0;
    long baseKib = 0;
    QString note;
};

// One program to measure. It is filled by position in braces, so the order of the fields matters.
// The default limit is ten minutes for a run.
struct Contender {
    QString name;
    QString program;
    QStringList args;
    bool wallClock = false;  // time the whole process instead of its RESULT line
    int timeoutMs = 600000;
};

// The runs of one contender. samples and error can both be filled: a failure in the third run
// leaves the first two samples, and the contender still counts as ok with their median.
struct Measured {
    QString name;
    QList<Sample> samples;
    QString error;
    // Gives -1 without samples, which seconds() prints as a dash. With an even count it is the
    // mean of the middle two: 1, 2, 4 and 9 give 3.
    double median() const {
        QList<double> s;
        for (const Sample& x : samples) s.append(x.seconds);
        std::sort(s.begin(), s.end());
        if (s.isEmpty()) return -1;
        const qsizetype m = s.size() / 2;
        return s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
    }
    // The highest peak of the runs, not their median, so a memory goal is judged by the worst run.
    long peakKib() const {
        long p = 0;
        for (const Sample& x : samples) p = std::max(p, x.peakKib);
        return p;
    }
    // The last run speaks for all; scenarioPrint relies on this when it puts the page count into
    // the last sample.
    QString note() const { return samples.isEmpty() ? error : samples.last().note; }
    bool ok() const { return !samples.isEmpty(); }
};

// Holds the state of one benchmark run. The temporary folder is a member, so the paths handed to
// contenders stay valid as long as the object lives and the files go with it.
class Driver {
public:
    explicit Driver(const QStringList& args);
    int run();

private:
    std::optional<Sample> runOnce(const Contender& c, QString* error);
    QList<Measured> measure(const QList<Contender>& contenders, int reps);
    void addTable(const QString& scenario, const QString& size, const QList<Measured>& m,
                  double inputBytes = 0);
    void goal(const QString& what, const QString& measured, std::optional<bool> met);
    const Measured* find(const QString& key) const;

    void scenarioRead();
    void scenarioWrite();
    void scenarioRecall();
    void scenarioPrint();
    void scenarioStartup();

    // An operation is this same executable started again with "op" in front. A fresh process for
    // each run keeps one contender's memory peak out of another's.
    Contender op(const QString& name, const QStringList& args) const {
        return {name, selfPath_, QStringList{QStringLiteral("op")} + args};
    }
    // The source folder is a string macro set by the build and is joined to the script's name at
    // compile time.
    Contender python(const QString& name, const QStringList& args) const {
        return {name, QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral(RPT_BENCH_SOURCE_DIR "/anchor_configparser.py")} + args};
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString generate(const QString& name, const QByteArray& bytes);

    QStringList only_;
    QString out_;
    int reps_ = 5;
    bool quick_ = false;
    QTemporaryDir dir_;
    QString selfPath_;
    QString binDir_;
    QProcessEnvironment env_;
    QStringList table_;
    QStringList goals_;
    // Keyed "scenario/size/contender", for example "1 read/100000/ours". The goals spell these
    // keys out, so renaming a scenario or contender means changing them there as well.
    QMap<QString, Measured> results_;
    // Bytes of each generated file by its bare name; the memory goals divide by these.
    QMap<QString, double> sizes_;
};

Driver::Driver(const QStringList& args)
    : dir_(qEnvironmentVariable("RPT_BENCH_TMP", QDir::tempPath()) +
           QStringLiteral("/rpt1106-bench-XXXXXX")) {
    // Options are taken in order and unknown ones are passed over. "--quick" sets three runs, so a
    // "--reps" after it wins and one before it is overwritten. A count of 0 or a word becomes 1.
    // "--only" may be given several times.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reps") && i + 1 < args.size()) {
            reps_ = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--quick")) {
            quick_ = true;
            reps_ = 3;
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only_.append(args[++i]);
        } else if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
            out_ = args[++i];
        }
    }
    selfPath_ = QCoreApplication::applicationFilePath();
    binDir_ = QCoreApplication::applicationDirPath();
    // The children get a home, runtime and system folder inside the temporary one, so that
    // settings of the user neither influence the figures nor get changed. The offscreen platform
    // lets the windows run without a display. LD_PRELOAD is removed here and set again just for
    // wall-clock runs.
    env_ = QProcessEnvironment::systemEnvironment();
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    QDir(dir_.path()).mkpath(QStringLiteral("system"));
    QDir(dir_.path()).mkpath(QStringLiteral("run"));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    env_.insert(QStringLiteral("RPT1106_SYSTEM_DIR"), path(QStringLiteral("system")));
    env_.remove(QStringLiteral("LD_PRELOAD"));
}

// Writes an input file and notes its size under the same name. A failure ends the program with
// code 2, since no contender could run without its input. The file is closed on return, before a
// child opens it.
QString Driver::generate(const QString& name, const QByteArray& bytes) {
    const QString p = path(name);
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
        std::exit(2);
    }
    sizes_[name] = double(bytes.size());
    return p;
}

// Runs a contender once to its end. Without a sample, error holds the reason; measure takes a
// non-empty error as the sign to stop running that contender.
std::optional<Sample> Driver::runOnce(const Contender& c, QString* error) {
    QProcess proc;
    QProcessEnvironment env = env_;
    if (c.wallClock)
        env.insert(QStringLiteral("LD_PRELOAD"), binDir_ + QStringLiteral("/librpt_bench_quit.so"));
    proc.setProcessEnvironment(env);
    // Started before the process is, so the wall time includes creating it and loading its
    // libraries, which is what the start-up scenario is after.
    QElapsedTimer wall;
    wall.start();
    proc.start(c.program, c.args);
    if (!proc.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1").arg(c.program);
        return std::nullopt;
    }
    if (!proc.waitForFinished(c.timeoutMs)) {
        // The second wait lets the killed process end before proc is destroyed.
        proc.kill();
        proc.waitForFinished();
        *error = QStringLiteral("timed out");
        return std::nullopt;
    }
    // Taken before the output is decoded, so that this work is not in the figure.
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const QString out = QString::fromUtf8(proc.readAllStandardOutput());
    const QString err = QString::fromUtf8(proc.readAllStandardError()).trimmed();
    // A crash or a non-zero code discards the run even if a result was printed. The reason shown
    // is the last line of standard error, trimmed beforehand so that a final line break does not
    // make it blank.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        *error =
            err.isEmpty() ? QStringLiteral("exit %1").arg(proc.exitCode()) : err.section(u'\n', -1);
        return std::nullopt;
    }
    Sample s;
    if (c.wallClock) {
        s.seconds = wallSeconds;
        // The paint time goes into the note alone; a run without it still counts, marked "no paint
        // seen".
        static const QRegularExpression painted(QStringLiteral("first-paint (\\S+)"));
        const auto m = painted.match(err);
        s.note = m.hasMatch() ? m.captured(1) : QStringLiteral("no paint seen");
        return s;
    }
    // Matches the line from bench::printResult anywhere in the output. "RESULT 0.001250000 20480
    // 8192 -" gives 0.00125 s, a peak of 20,480 KiB, 8,192 KiB before, and "-" as the note, which
    // may contain blanks. A change to the format there must be made here too.
    static const QRegularExpression result(QStringLiteral("^RESULT (\\S+) (\\d+) (\\d+) (.*)$"),
                                           QRegularExpression::MultilineOption);
    const auto m = result.match(out);
    if (!m.hasMatch()) {
        *error = QStringLiteral("no result line");
        return std::nullopt;
    }
    s.seconds = m.captured(1).toDouble();
    s.peakKib = m.captured(2).toLong();
    s.baseKib = m.captured(3).toLong();
    s.note = m.captured(4).trimmed();
    return s;
}

// Gives one Measured for each contender in the same order; addTable depends on this, as it takes
// the first as ours.
QList<Measured> Driver::measure(const QList<Contender>& contenders, int reps) {
    QList<Measured> m;
    for (const Contender& c : contenders) m.append({c.name, {}, {}});
    // Interleaved, so that a noisy moment of the shared machine hits every contender alike.
    for (int r = 0; r < reps; ++r) {
        for (qsizetype i = 0; i < contenders.size(); ++i) {
            // After one failure a contender is not started again, so a hanging one costs its time
            // limit once and not in every round.
            if (!m[i].error.isEmpty()) continue;
            QString error;
            if (auto s = runOnce(contenders[i], &error))
                m[i].samples.append(*s);
            else
                m[i].error = error;
            std::fprintf(stderr, ".");
        }
    }
    std::fprintf(stderr, "\n");
    return m;
}

// Picks the unit by size: 0.0005 becomes "500.0 µs", 0.25 "250.00 ms" and 2 "2.000 s". Negative is
// the median of no samples.
QString seconds(double s) {
    if (s < 0) return QStringLiteral("–");
    if (s < 0.001) return QStringLiteral("%1 µs").arg(s * 1e6, 0, 'f', 1);
    if (s < 1) return QStringLiteral("%1 ms").arg(s * 1e3, 0, 'f', 2);
    return QStringLiteral("%1 s").arg(s, 0, 'f', 3);
}

QString mib(double bytes) {
    if (bytes < 1048576.0) return QStringLiteral("%1 KiB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(bytes / 1048576.0, 0, 'f', 1);
}

// The peak goal: the whole process's peak against the file, and what the process held before
// the operation (Qt and the C++ runtime) for reference.
QString peakText(long peakKib, long baseKib, double fileBytes) {
    // A peak of 40,960 KiB, 8,192 KiB before and a file of 10,485,760 bytes give "40.0 MiB = 4.00×
    // the file (the process held 8.0 MiB before)". fileBytes must not be 0.
    return QStringLiteral("%1 = %2× the file (the process held %3 before)")
        .arg(mib(double(peakKib) * 1024))
        .arg(double(peakKib) * 1024 / fileBytes, 0, 'f', 2)
        .arg(mib(double(baseKib) * 1024));
}

// Writes one row per contender and keeps the result for find. The first entry of m must be ours,
// since the others are compared with it, and m must not be empty.
void Driver::addTable(const QString& scenario, const QString& size, const QList<Measured>& m,
                      double inputBytes) {
    const double ours = m.first().median();
    for (const Measured& x : m) {
        results_[scenario + u'/' + size + u'/' + x.name] = x;
        // The dash stays for our own row, told apart by its address in the list, for a contender
        // without samples, and when ours has no time. Otherwise 2 ms against 8 ms gives 0.250×.
        QString ratio = QStringLiteral("–");
        if (x.ok() && ours > 0 && &x != &m.first())
            ratio = QStringLiteral("%1×").arg(ours / x.median(), 0, 'f', 3);
        // Wall-clock runs report no memory, so their peak of 0 is shown as a dash.
        const QString peak = x.peakKib() ? mib(double(x.peakKib()) * 1024) : QStringLiteral("–");
        const QString note = x.ok() ? x.note() : QStringLiteral("**not run: %1**").arg(x.error);
        table_.append(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |")
                          .arg(scenario, size, x.name, x.ok() ? seconds(x.median()) : u"–"_qs,
                               ratio, peak, note));
    }
    if (inputBytes > 0)
        table_.append(QStringLiteral("| %1 | %2 | *input* | %3 | | | |")
                          .arg(scenario, size, mib(inputBytes)));
    std::fprintf(stderr, "%s done\n", qPrintable(scenario + u' ' + size));
}

// Null means either no such entry or one without a successful run, so a caller needs a single
// check before using median or samples.first(). The pointer leads into results_; the scenarios
// fetch it after their last addTable.
const Measured* Driver::find(const QString& key) const {
    const auto it = results_.find(key);
    return it == results_.end() || !it->ok() ? nullptr : &*it;
}

void Driver::goal(const QString& what, const QString& measured, std::optional<bool> met) {
    // met has three states. The first test asks whether there is a verdict at all, the second what
    // it is; testing met alone would take a stored false for true.
    const QString verdict = !met   ? QStringLiteral("not measured")
                            : *met ? QStringLiteral("met")
                                   : QStringLiteral("**missed**");
    goals_.append(QStringLiteral("| %1 | %2 | %3 |").arg(what, measured, verdict));
}

// Gives small inputs enough repetitions to be timed: 100 applicants run 100 times, 10,000 and
// 100,000 once. Times are reported per iteration, so the counts do not distort comparisons between
// sizes. n must not be 0.
int iterationsFor(int n) {
    return std::max(1, 10000 / n);
}

// Reads application files of three sizes with five contenders, then judges speed, growth and
// memory at the largest.
void Driver::scenarioRead() {
    for (int n : {100, 10000, 100000}) {
        const QString file =
            generate(QStringLiteral("app%1.MCN").arg(n), generateApplicationFile(n));
        const QString it = QString::number(iterationsFor(n)), ns = QString::number(n);
        QList<Contender> c = {
            op(QStringLiteral("ours"), {QStringLiteral("read-ours"), file, it}),
            op(QStringLiteral("raw limit"), {QStringLiteral("read-raw"), file, it}),
            op(QStringLiteral("inih"), {QStringLiteral("read-inih"), file, ns, it}),
            op(QStringLiteral("QSettings"), {QStringLiteral("read-qsettings"), file, ns, it}),
            python(QStringLiteral("configparser"), {QStringLiteral("read"), file, ns, it})};
        addTable(QStringLiteral("1 read"), ns, measure(c, reps_),
                 sizes_[QFileInfo(file).fileName()]);
    }
    // These are null when the contender failed; the goals below then read "not measured" or, for
    // the last two, are left out.
    const Measured* ours = find(QStringLiteral("1 read/100000/ours"));
    const Measured* ours10k = find(QStringLiteral("1 read/10000/ours"));
    const Measured* raw = find(QStringLiteral("1 read/100000/raw limit"));
    if (ours && raw) {
        const double r = ours->median() / raw->median();
        goal(QStringLiteral("1 read, 100,000: within 5× of the raw limit"),
             QStringLiteral("%1×").arg(r, 0, 'f', 2), r <= 5);
    } else {
        goal(QStringLiteral("1 read, 100,000: within 5× of the raw limit"), {}, std::nullopt);
    }
    for (const QString& a :
         {QStringLiteral("inih"), QStringLiteral("QSettings"), QStringLiteral("configparser")}) {
        const Measured* x = find(QStringLiteral("1 read/100000/") + a);
        const QString what = QStringLiteral("1 read, 100,000: ten times faster than ") + a;
        if (ours && x) {
            // Turned round against the table's ratio: here larger is better. 50 ms against our 4
            // ms gives 12.5× faster and meets the goal.
            const double r = x->median() / ours->median();
            goal(what, QStringLiteral("%1× faster").arg(r, 0, 'f', 1), r >= 10);
        } else {
            goal(what, {}, std::nullopt);
        }
    }
    if (ours && ours10k) {
        // Ten times the applicants should take about ten times as long; up to 12 is allowed for
        // noise and cache effects, while quadratic work would give near 100.
        const double r = ours->median() / ours10k->median();
        goal(QStringLiteral("1 read: 100,000 within 12× of 10,000 (linear)"),
             QStringLiteral("%1×").arg(r, 0, 'f', 2), r <= 12);
    }
    if (ours) {
        // The peak is the highest of our runs and covers the whole process, including what it held
        // before reading. The figure before, in the text, is from the first run.
        const double r = double(ours->peakKib()) * 1024 / sizes_[QStringLiteral("app100000.MCN")];
        goal(QStringLiteral("6 peak memory of 1 read at 100,000: within 4× of the file"),
             peakText(ours->peakKib(), ours->samples.first().baseKib,
                      sizes_[QStringLiteral("app100000.MCN")]),
             r <= 4);
    }
}

void Driver::scenarioWrite() {
    for (int n : {100, 10000, 100000}) {
        const QString name = QStringLiteral("app%1.MCN").arg(n);
        // Takes the file left by the read scenario, whose size is already in sizes_. When that
        // scenario was not asked for, the file is generated here, which records the size as well.
        const QString file =
            QFileInfo::exists(path(name)) ? path(name) : generate(name, generateApplicationFile(n));
        const QString it = QString::number(iterationsFor(n)), ns = QString::number(n);
        // A separate output file for each contender and size, such as "out-plain-100.MCN", so that
        // none writes over another's.
        auto dst = [&](const QString& who) {
            return path(QStringLiteral("out-%1-%2.MCN").arg(who, ns));
        };
        QList<Contender> c = {
            op(QStringLiteral("ours"), {QStringLiteral("write-ours"), file, dst(u"ours"_qs), it}),
            op(QStringLiteral("plain writer"),
               {QStringLiteral("write-plain"), file, dst(u"plain"_qs), it}),
            op(QStringLiteral("QSettings"),
               {QStringLiteral("write-qsettings"), file, dst(u"qsettings"_qs), it}),
            python(QStringLiteral("configparser"),
                   {QStringLiteral("write"), file, dst(u"python"_qs), it})};
        addTable(QStringLiteral("2 write"), ns, measure(c, reps_), sizes_[name]);
    }
    const Measured* ours = find(QStringLiteral("2 write/100000/ours"));
    const Measured* plain = find(QStringLiteral("2 write/100000/plain writer"));
    const QString what = QStringLiteral("2 write, 100,000: within 2× of the plain writer");
    if (ours && plain) {
        // Compares with a writer that gets the same input file, at the largest size.
        const double r = ours->median() / plain->median();
        goal(what, QStringLiteral("%1×").arg(r, 0, 'f', 2), r <= 2);
    } else {
        goal(what, {}, std::nullopt);
    }
}

// Measures recalling from history files of three sizes. The comparison with the other readers is
// made at 1,000 and 100,000; 10,000 serves the naive reader, to show how its time grows.
void Driver::scenarioRecall() {
    for (int n : {1000, 10000, 100000}) {
        const bool naiveOnly = n == 10000;
        const QString name = QStringLiteral("RPT1106-%1.ini").arg(n);
        const QString file = generate(name, generateHistory(n));
        const QString ns = QString::number(n), target = QString::number(n - 1);
        // 1,000 applicants run ten times, the two larger sizes once.
        const QString it = QString::number(std::max(1, 10000 / n));
        QList<Contender> c;
        if (!naiveOnly) {
            c = {op(QStringLiteral("ours"), {QStringLiteral("recall-ours"), file, target, it}),
                 op(QStringLiteral("raw limit"), {QStringLiteral("recall-raw"), file, it}),
                 op(QStringLiteral("inih"), {QStringLiteral("recall-inih"), file, target, it})};
        }
        // The naive profile-function reader is quadratic: about 13 s at 10,000 applicants and
        // twenty minutes at 100,000, so it runs at the two smaller sizes only.
        if (n <= 10000 && !(quick_ && naiveOnly)) {
            Contender naive = op(QStringLiteral("naive profile reads"),
                                 {QStringLiteral("recall-naive"), file, target, u"1"_qs});
            // At this size there is no row of ours to compare with, so the single run is entered
            // in results_ and table_ by hand, and the rest of the loop body is skipped.
            if (naiveOnly) {
                QList<Measured> m = measure({naive}, 1);
                results_[QStringLiteral("3 recall/10000/naive profile reads")] = m.first();
                table_.append(
                    QStringLiteral("| 3 recall | 10000 | naive profile reads | %1 | | | %2 |")
                        .arg(m.first().ok() ? seconds(m.first().median()) : u"–"_qs,
                             m.first().ok() ? QStringLiteral("one run") : m.first().error));
                continue;
            }
            c.append(naive);
        }
        addTable(QStringLiteral("3 recall"), ns, measure(c, reps_), sizes_[name]);
    }
    const Measured* ours = find(QStringLiteral("3 recall/100000/ours"));
    const Measured* raw = find(QStringLiteral("3 recall/100000/raw limit"));
    const QString what = QStringLiteral("3 recall, 100,000: within 4× of the raw limit");
    if (ours && raw) {
        // Both medians are from the largest file, so the naive reader has no part in this goal.
        const double r = ours->median() / raw->median();
        goal(what, QStringLiteral("%1×").arg(r, 0, 'f', 2), r <= 4);
        const double m =
            double(ours->peakKib()) * 1024 / sizes_[QStringLiteral("RPT1106-100000.ini")];
        goal(QStringLiteral("6 peak memory of 3 recall at 100,000: within 4× of the file"),
             peakText(ours->peakKib(), ours->samples.first().baseKib,
                      sizes_[QStringLiteral("RPT1106-100000.ini")]),
             m <= 4);
    } else {
        goal(what, {}, std::nullopt);
    }
}

// Asks the pdfinfo tool for the page count. The result is -1 when the tool is missing, takes over
// 30 seconds or prints no "Pages:" line, so callers must check before dividing.
int pagesOf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000)) return -1;
    static const QRegularExpression re(QStringLiteral("^Pages:\\s+(\\d+)"),
                                       QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Prints an application with n factories and n models to PDF through a separate print program,
// ours against bare QPdfWriter. It uses two or three runs whatever "--reps" says.
void Driver::scenarioPrint() {
    const QString printer = binDir_ + QStringLiteral("/rpt_bench_print");
    QMap<int, double> perPage;
    for (int n : {100, 1000}) {
        const QString ns = QString::number(n);
        const QString file =
            generate(QStringLiteral("print%1.MCN").arg(n), generatePrintApplication(n, n));
        const QString oursPdf = path(QStringLiteral("print-ours-%1.pdf").arg(n));
        const QString barePdf = path(QStringLiteral("print-bare-%1.pdf").arg(n));
        QList<Contender> c = {
            {QStringLiteral("ours"), printer, {QStringLiteral("ours"), file, oursPdf}},
            {QStringLiteral("bare QPdfWriter"), printer, {QStringLiteral("bare"), file, barePdf}}};
        QList<Measured> m = measure(c, quick_ ? 2 : 3);
        // Counted once on the file of the last run, after the timing is over.
        const int pages = m[0].ok() ? pagesOf(oursPdf) : -1;
        if (m[0].ok()) {
            // Has to happen before addTable, which copies the samples and shows the last one's
            // note.
            m[0].samples.last().note = QStringLiteral("pages=%1").arg(pages);
            // An unknown or zero page count leaves no entry, so the division is always by a real
            // number of pages.
            if (pages > 0) perPage[n] = m[0].median() / pages;
        }
        addTable(QStringLiteral("4 print"),
                 ns + QStringLiteral(" factories + ") + ns + QStringLiteral(" models"), m);
    }
    // The middle part of the key is the size text built in the loop above, word for word.
    const Measured* ours = find(QStringLiteral("4 print/1000 factories + 1000 models/ours"));
    const Measured* bare =
        find(QStringLiteral("4 print/1000 factories + 1000 models/bare QPdfWriter"));
    const QString what = QStringLiteral("4 print, 1,000 + 1,000: within 2× of bare QPdfWriter");
    if (ours && bare) {
        const double r = ours->median() / bare->median();
        goal(what, QStringLiteral("%1×").arg(r, 0, 'f', 2), r <= 2);
    } else {
        goal(what, {}, std::nullopt);
    }
    // Both sizes must have an entry, because operator[] would put in 0 for a missing one. With 2
    // ms a page at 100 and 2.5 ms at 1,000 the ratio is 1.25 and the goal is met.
    if (perPage.size() == 2) {
        const double r = perPage[1000] / perPage[100];
        goal(QStringLiteral("4 print: linear in pages (time per page, 1,000 ÷ 100)"),
             QStringLiteral("%1×").arg(r, 0, 'f', 2), r <= 1.5);
    }
}

// Times whole processes from start to exit, so these contenders set wallClock and a limit of one
// minute. The preloaded library from runOnce is there for these runs.
void Driver::scenarioStartup() {
    Contender ours{
        QStringLiteral("ours (rpt1106)"), binDir_ + QStringLiteral("/rpt1106"), {}, true, 60000};
    Contender minimal{QStringLiteral("minimal Qt window"),
                      binDir_ + QStringLiteral("/rpt_bench_minimal_window"),
                      {},
                      true,
                      60000};
    // Eleven runs, or five with "--quick", as single starts vary more than repeated work inside a
    // process. "--reps" has no effect here.
    QList<Measured> m = measure({ours, minimal}, quick_ ? 5 : 11);
    addTable(QStringLiteral("5 start-up"), QStringLiteral("first paint, close"), m);
    const QString what = QStringLiteral("5 start-up: within 2× of a minimal Qt window");
    if (m[0].ok() && m[1].ok()) {
        const double r = m[0].median() / m[1].median();
        goal(what, QStringLiteral("%1×").arg(r, 0, 'f', 2), r <= 2);
    } else {
        goal(what, {}, std::nullopt);
    }
}

// Describes the computer for the head of the report. The processor's name is the text after the
// colon of the first "model name" line; where /proc/cpuinfo has none it reads "unknown CPU".
QString machine() {
    QString model;
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly)) {
        for (const QByteArray& l : cpu.readAll().split('\n')) {
            if (l.startsWith("model name")) {
                model = QString::fromUtf8(l.mid(l.indexOf(':') + 1).trimmed());
                break;
            }
        }
    }
    // The last call fills %3 and %4 in one pass, so a percent sign in the system's name is not
    // taken for a place to fill.
    return QStringLiteral("%1, %2 logical CPUs, %3, Qt %4")
        .arg(model.isEmpty() ? QStringLiteral("unknown CPU") : model)
        .arg(QThread::idealThreadCount())
        .arg(QSysInfo::prettyProductName() + QStringLiteral(" / ") + QSysInfo::kernelVersion(),
             QString::fromLatin1(qVersion()));
}

// Returns 0 once the report is out, even with missed goals or failed contenders; 2 means that the
// temporary folder or the report file could not be made.
int Driver::run() {
    if (!dir_.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    // Without "--only" every scenario runs; otherwise those whose short name was given.
    auto wanted = [&](const char* s) {
        return only_.isEmpty() || only_.contains(QLatin1String(s));
    };
    // Reading comes before writing, which reuses its files. The order of these calls is also the
    // order of the rows in the report.
    if (wanted("read")) scenarioRead();
    if (wanted("write")) scenarioWrite();
    if (wanted("recall")) scenarioRecall();
    if (wanted("print")) scenarioPrint();
    if (wanted("startup")) scenarioStartup();

    QString md;
    QTextStream s(&md);
    s << "# Benchmark results\n\n"
      << "Machine: " << machine() << "  \n"
      << "Date: " << QDateTime::currentDateTime().toString(Qt::ISODate) << "  \n"
      << "Runs: median of " << reps_ << " runs per contender (print 3, start-up 11), "
      << "contenders interleaved in one run of `bench/run`; inputs generated in the run "
         "(Big5, CR LF).\n\n"
      << "## Goals\n\n| Goal | Measured | |\n|---|---|---|\n";
    for (const QString& g : goals_) s << g << '\n';
    s << "\n## All measurements\n\n"
      << "Ratio is ours ÷ contender (below 1: ours is faster). Times are per operation, "
         "inside the process (start-up: the whole process); peak is the process's peak "
         "resident memory.\n\n"
      << "| Scenario | Size | Contender | Median | Ours ÷ contender | Peak | Note |\n"
      << "|---|---|---|---|---|---|---|\n";
    for (const QString& t : table_) s << t << '\n';
    // The analysis of the gaps is written by hand beside the program and carried along.
    QFile gaps(QStringLiteral(RPT_BENCH_SOURCE_DIR "/GAPS.md"));
    if (gaps.open(QIODevice::ReadOnly)) s << '\n' << QString::fromUtf8(gaps.readAll());
    // The stream buffers, so md is complete only after this; it is read just below.
    s.flush();
    std::fputs(md.toUtf8().constData(), stdout);
    // A partial run has rows for some scenarios only, and saving it would replace a full report.
    // It still appears on standard output.
    if (!out_.isEmpty() && !only_.isEmpty()) {
        std::fprintf(stderr, "a partial run (--only): %s is left as it was\n", qPrintable(out_));
    } else if (!out_.isEmpty()) {
        QFile f(out_);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(md.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out_));
            return 2;
        }
    }
    return 0;
}

}  // namespace

// The temporary Driver lives until run has returned, then takes its folder of inputs and outputs
// with it.
int runDriver(const QStringList& args) {
    return Driver(args).run();
}

}  // namespace bench
