/*
 * Starts the server list with the given window first among the roots, followed by the other
 * top-level widgets, and hands back the broker LoadAPServers returns.
 */
#include "framework/ServerListStep.h"

#include "framework/data/ConnectionSettings.h"
#include "framework/data/ServerList.h"

#include <QApplication>
#include <QWidget>

TSimpleObjectBroker* RunServerListStep(QWidget& window, const QString& param1,
                                       const QString& param3, const QString& param7) {
    QList<QObject*> roots{&window};
    // Skipping the given window keeps it from being listed twice.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window) roots.append(w);
    return LoadAPServers(&window, param1, param3, param7, roots,
                         TConnectionSettings::load().testServer);
}
