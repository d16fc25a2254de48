// Preloaded into a window program for the start-up scenario (LD_PRELOAD): when the first visible
// top-level window has been painted, it closes every window as the user would and ends the
// event loop. Prints the painted window's class on standard error so the driver can check that
// the main window, not a message box, came up. A watchdog ends a program that never paints.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!done_ && e->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && w->isVisible()) {
                done_ = true;
                std::fprintf(stderr, "first-paint %s\n", w->metaObject()->className());
                // After the paint has finished: close as the user would, then end the loop in
                // case a hidden window keeps it alive.
                QTimer::singleShot(0, qApp, [] {
                    QApplication::closeAllWindows();
                    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
                });
            }
        }
        return false;
    }

private:
    bool done_ = false;
};

void install() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    qApp->installEventFilter(new QuitAfterFirstPaint(qApp));
    QTimer::singleShot(20000, qApp, [] {
        std::fprintf(stderr, "no paint within 20 s\n");
        std::_Exit(3);
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
