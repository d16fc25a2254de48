// The printout scenario: renders an application file to PDF the way the print command does
// ("ours"), or draws the same text lines with a bare QPdfWriter ("bare"), and prints a RESULT
// line (see BenchCommon.h) with the page count.
#include "app/core/ApplicationRecord.h"
#include "bench/BenchCommon.h"
#include "bench/IniAnchors.h"

#if __has_include("reports/CompositePrintout.h") && __has_include("app/core/ApplicationFile.h")
#include "app/core/ApplicationFile.h"
#include "reports/CompositePrintout.h"
#define RPT_BENCH_HAVE_PRINT 1
#endif

#include <QApplication>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringDecoder>

#include <cstdio>

namespace {

// The text lines of the printout: the form pages' fields and one line per attachment entry
// field, in the order the attachments list them.
QStringList printedLines(const QString& path) {
    const QList<bench::KeyLine> keys = bench::splitKeyLines(bench::readWholeFile(path));
    QStringDecoder big5("windows-950");
    QStringList lines;
    for (const bench::KeyLine& k : keys) {
        if (k.key == "Count") continue;
        const QString value = big5.decode(k.value);
        lines.append(QString::fromLatin1(k.key) + u' ' + value);
    }
    return lines;
}

int bare(const QString& in, const QString& out) {
    const QStringList lines = printedLines(in);
    const long base = bench::peakRssKib();
    bench::Stopwatch sw;
    int pages = 1;
    {
        QPdfWriter pdf(out);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(1200);
        QPainter p(&pdf);
        const double mm = 1200 / 25.4;
        p.setFont(QFont(QStringLiteral("TW-Kai"), 12));
        const int perPage = 40;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0 && i % perPage == 0) {
                pdf.newPage();
                ++pages;
            }
            const double y = 20 + double(i % perPage) * 6.5;
            p.drawText(QRectF(25 * mm, y * mm, 160 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignTop,
                       lines[i]);
        }
    }
    bench::printResult(sw.seconds(), base, QStringLiteral("pages=%1").arg(pages));
    return 0;
}

int ours(const QString& in, const QString& out) {
#ifdef RPT_BENCH_HAVE_PRINT
    rpt::ApplicationRecord record;
    if (!rpt::ReadApplicationFile(record, in).ok()) {
        std::fprintf(stderr, "ReadApplicationFile failed\n");
        return 1;
    }
    const long base = bench::peakRssKib();
    bench::Stopwatch sw;
    QString error;
    if (!rpt::renderPdf(record, out, &error)) {
        std::fprintf(stderr, "renderPdf failed: %s\n", qPrintable(error));
        return 1;
    }
    bench::printResult(sw.seconds(), base);
    return 0;
#else
    Q_UNUSED(in);
    Q_UNUSED(out);
    std::fprintf(stderr, "the printout is not built yet\n");
    return 3;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a[1] == QLatin1String("bare")) return bare(a[2], a[3]);
    if (a.size() == 4 && a[1] == QLatin1String("ours")) return ours(a[2], a[3]);
    std::fprintf(stderr, "usage: rpt_bench_print bare|ours FILE OUT.pdf\n");
    return 64;
}
