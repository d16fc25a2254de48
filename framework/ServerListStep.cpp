/*
 * Lists the given window first and the other top-level widgets after it, without repeating the
 * window, and hands that list to LoadAPServers with the window's parameters.
 */
#include "framework/ServerListStep.h"

#include "framework/BFROM.h"
#include "framework/data/ConnectionSettings.h"
#include "framework/data/ServerList.h"

#include <QApplication>

TSimpleObjectBroker* RunServerListStep(TfmBase& window) {
    QList<QObject*> roots{&window};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window) roots.append(w);
    return LoadAPServers(&window, window.Param1(), window.Param3(), window.Param7(), roots,
                         TConnectionSettings::load().testServer);
}
