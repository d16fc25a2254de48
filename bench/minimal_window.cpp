// The start-up anchor: the smallest Qt Widgets window program, one label on a window of the
// main window's size (or the size given: rpt_bench_minimal_window [WIDTH HEIGHT]).
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QStringLiteral("商品型式認可申請")));
    const QStringList args = app.arguments();
    w.resize(args.size() > 2 ? args[1].toInt() : 800, args.size() > 2 ? args[2].toInt() : 600);
    w.show();
    return app.exec();
}
