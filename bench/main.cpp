// rpt_bench: the benchmark driver and its measured operations.
//   rpt_bench run [--reps N] [--quick] [--only SCENARIO] [--out FILE]
//   rpt_bench op NAME ARGS…            one measured operation (started by the driver)
//   rpt_bench gen app|history N FILE   writes a generated input
#include "bench/Driver.h"
#include "bench/Generate.h"
#include "bench/Ops.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 2 && a[1] == QLatin1String("run")) return bench::runDriver(a.mid(1));
    if (a.size() >= 3 && a[1] == QLatin1String("op")) return bench::runOperation(a.mid(2));
    if (a.size() == 5 && a[1] == QLatin1String("gen")) {
        const int n = a[3].toInt();
        const QByteArray bytes = a[2] == QLatin1String("history")
                                     ? bench::generateHistory(n)
                                     : bench::generateApplicationFile(n);
        QFile f(a[4]);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? 0 : 2;
    }
    std::fprintf(stderr,
                 "usage: rpt_bench run [--reps N] [--quick] [--only SCENARIO] [--out FILE]\n"
                 "       rpt_bench op NAME ARGS...\n"
                 "       rpt_bench gen app|history N FILE\n");
    return 64;
}
