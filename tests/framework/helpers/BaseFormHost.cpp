// A program made of base windows, for tests that need another process: with the parameters it
// is given it opens a base window and, hidden, a second one (as the entry program does), runs
// until its main window closes, and frees both. Environment:
//   BASEFORM_HOST_SEND="<class name>\t<wParam>"  only post WM_SETAP to that window and exit
//                                               (0 when delivered, 1 when not)
//   BASEFORM_HOST_CLOSE_MS=<n>                   close the main window after n ms
//   BASEFORM_HOST_FREE=1                         free both windows at the end; without it the
//                                               program ends as the entry program does, its
//                                               windows finished but not freed
// Prints "ready <1 when WM_SETAP reaches it, else 0>" once the main window is up.
#include "framework/AppExceptions.h"
#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "platform/os/ProcessEnd.h"
#include "platform/os/WindowMessage.h"

#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    const QString send = qEnvironmentVariable("BASEFORM_HOST_SEND");
    if (!send.isEmpty()) {
        QCoreApplication app(argc, argv);
        const QStringList parts = send.split(QLatin1Char('\t'));
        bool ok = false;
        const quint64 wParam = parts.value(1).toULongLong(&ok);
        QString error;
        if (!ok ||
            !winmsg::postMessage(parts.value(0), QStringLiteral("WM_SETAP"), wParam, 0, &error)) {
            QTextStream(stderr) << error << Qt::endl;
            return 1;
        }
        return 0;
    }

    TApplication app(argc, argv);
    MessageService::setScripted(true);  // nobody is there to answer a box
    auto* main = new TfmBase();
    auto* hidden = new TfmBase();
    main->show();
    QTextStream(stdout) << "ready " << (main->takesWindowMessages() ? 1 : 0) << Qt::endl;
    bool ok = false;
    const int closeMs = qEnvironmentVariableIntValue("BASEFORM_HOST_CLOSE_MS", &ok);
    if (ok) QTimer::singleShot(closeMs, main, &QWidget::close);
    const int rc = app.exec();
    if (!rpt::os::kFreeAtEnd && !qEnvironmentVariableIsSet("BASEFORM_HOST_FREE")) {
        hidden->finishForExit();
        main->finishForExit();
        rpt::os::endProcessNow(rc);
    }
    delete hidden;
    delete main;
    return rc;
}
