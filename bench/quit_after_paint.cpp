// Preloaded into a window program for the start-up scenario (LD_PRELOAD): when the first visible
// top-level window has been painted, it closes every window as the user would and ends the
// event loop. Prints the painted window's class on standard error so the driver can check that
// the main window, not a message box, came up, with its size; with RPT_BENCH_T0 set, also the
// time from the start to the end of that first paint. A watchdog ends a program that never
// paints.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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
                std::fprintf(stderr, "first-paint %s %dx%d\n", w->metaObject()->className(),
                             w->width(), w->height());
                // Once the paint has been handled: the time since RPT_BENCH_T0 (the driver's
                // CLOCK_MONOTONIC in nanoseconds just before it started the program), the same
                // moment for every program measured.
                if (const char* t0 = std::getenv("RPT_BENCH_T0"))
                    QTimer::singleShot(0, qApp, [start = std::strtoll(t0, nullptr, 10)] {
                        timespec now{};
                        clock_gettime(CLOCK_MONOTONIC, &now);
                        const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
                        std::fprintf(stderr, "painted-after-ns %lld\n", ns - start);
                    });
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
