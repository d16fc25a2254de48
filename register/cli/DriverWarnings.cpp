#include "register/cli/DriverWarnings.h"

#include <QString>
#include <QtGlobal>

namespace rpt::reg::cli {
namespace {

QtMessageHandler previous = nullptr;

// The drivers' texts for work on a connection that is no longer there.
bool aboutLostConnection(const QString& text) {
    return text.contains(QLatin1String("atabase not open")) ||
           text.startsWith(QLatin1String("Unable to free statement: no connection"));
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && aboutLostConnection(text)) return;
    if (previous) previous(type, context, text);
}

}  // namespace

void holdBackLostConnectionWarnings() {
    previous = qInstallMessageHandler(handler);
}

}  // namespace rpt::reg::cli
