// The base form's server-list step for the first window: LoadAPServers with the window's
// parameters 1, 3 and 7, over every window that exists, with the built-in test server of the
// data settings. The base form runs it right after it has set the application title.
#pragma once

#include <QString>

class QWidget;
class TSimpleObjectBroker;

// The window's parameters come from the base form (TfmBase::Param1, Param3, Param7).
TSimpleObjectBroker* RunServerListStep(QWidget& window, const QString& param1,
                                       const QString& param3, const QString& param7);
