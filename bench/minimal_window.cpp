// The start-up anchor: the smallest Qt Widgets window program, one label on a window of the
// main window's size.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QStringLiteral("商品型式認可申請")));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
