// The control grid's scroll step: a grid of 8 rows with three data-aware edits per panel over a
// client data set of 10,000 records (and, to show the cost does not grow, 100 records). Each
// step moves the current record by one (and by a page) and paints the grid at once; the median
// and the slowest of the steps are printed against the goal of one 60 Hz frame (16 ms).
//   QT_QPA_PLATFORM=offscreen rpt_bench_ctrlgrid [steps]
#include "framework/data/controls/DataSourceBinding.h"
#include "framework/data/controls/QelHDBCtrls.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Result {
    double median, slowest;
};

Result measure(int records, int steps, int distance) {
    TClientDataSet cds;
    cds.FieldDefs().Add({QStringLiteral("CODE"), ftString, 8});
    cds.FieldDefs().Add({QStringLiteral("NAME"), ftString, 40});
    cds.FieldDefs().Add({QStringLiteral("QTY"), ftInteger});
    cds.CreateDataSet();
    cds.DisableControls();
    for (int i = 0; i < records; ++i) {
        cds.Append();
        cds.Fields(0)->SetText(QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')));
        cds.Fields(1)->SetText(QStringLiteral("商品名稱第%1號").arg(i));
        cds.Fields(2)->SetValue(i);
        cds.Post();
    }
    cds.EnableControls();
    cds.First();
    TDataSource source;
    source.SetDataSet(&cds);
    TDataSourceBinding binding(&source);

    THDBCtrlGrid grid;
    grid.setRowCount(8);
    grid.setPanelHeight(30);
    grid.resize(520, 8 * 30);
    int x = 2;
    for (const char* f : {"CODE", "NAME", "QTY"}) {
        auto* e = new THDBEdit(grid.Panel());
        e->setGeometry(x, 3, 160, 24);
        e->setDataField(QString::fromLatin1(f));
        e->setDataSource(&binding);
        x += 170;
    }
    grid.setDataSource(&binding);
    grid.show();
    QApplication::processEvents();

    std::vector<double> ms;
    ms.reserve(steps);
    QElapsedTimer t;
    int dir = distance;
    for (int i = 0; i < steps; ++i) {
        if (cds.RecNo() + dir > records || cds.RecNo() + dir < 1) dir = -dir;
        t.start();
        cds.MoveBy(dir);
        grid.repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(10, atoi(argv[1])) : 400;
    std::printf("| Records | Step | Median | Slowest | Goal 16 ms |\n|---|---|---|---|---|\n");
    for (int records : {100, 10000})
        for (int distance : {1, 8}) {
            const Result r = measure(records, steps, distance);
            std::printf("| %d | %d | %.3f ms | %.3f ms | %s |\n", records, distance, r.median,
                        r.slowest, r.median <= 16.0 ? "met" : "missed");
        }
    return 0;
}
