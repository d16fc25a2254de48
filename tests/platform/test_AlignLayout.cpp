// Docked controls: a top bar that fits its height to its width (fewer rows when wider) moves
// the controls below it to its new height, both when it grows and when it shrinks.
#include "platform/vcl/AlignLayout.h"

#include <QResizeEvent>
#include <QTest>
#include <QWidget>

namespace {

class TFittingBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int rows = event->size().width() < 300 ? 3 : 1;
        if (height() != rows * 25) resize(width(), rows * 25);
    }
};

}  // namespace

class TestAlignLayout : public QObject {
    Q_OBJECT
private slots:
    void topBarFitsItsWidth();
};

void TestAlignLayout::topBarFitsItsWidth() {
    QWidget form;
    auto* layout = new TAlignLayout(&form);
    auto* bar = new TFittingBar(&form);
    bar->resize(10, 51);
    auto* strip = new QWidget(&form);
    strip->resize(10, 20);
    auto* work = new QWidget(&form);
    layout->addWidget(bar, alTop);
    layout->addWidget(strip, alTop);
    layout->addWidget(work, alClient);
    form.resize(200, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(bar->height(), 75);
    QTRY_COMPARE(strip->y(), 75);
    form.resize(600, 300);
    QTRY_COMPARE(bar->height(), 25);
    QTRY_COMPARE(strip->y(), 25);
    QCOMPARE(work->y(), 45);
    form.resize(250, 300);
    QTRY_COMPARE(bar->height(), 75);
    QTRY_COMPARE(strip->y(), 75);
}

QTEST_MAIN(TestAlignLayout)
#include "test_AlignLayout.moc"
