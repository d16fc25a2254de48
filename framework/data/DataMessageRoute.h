// How the headless data side shows a box: it asks here, and the data side's widget library
// (InstallDataMessageBoxes) routes every request to the one message service. Without a route
// (a program without windows) the text goes to the warning log and the first button answers.
#pragma once

#include "framework/data/MessageKinds.h"

#include <QString>

#include <functional>

using TDataMessageRoute =
    std::function<int(TMsgDlgType type, const QString& text, TMsgDlgButtons buttons)>;

void SetDataMessageRoute(TDataMessageRoute route);
// Shows the box through the route; returns the button pressed (a TModalResult).
int DataMessageDlg(TMsgDlgType type, const QString& text, TMsgDlgButtons buttons = mbOKOnly);

// The busy cursor of a long data step: DataBusy(true) before it, DataBusy(false) after it (also
// when it failed). The widget library routes it to the hourglass; without a route nothing shows.
using TDataBusyRoute = std::function<void(bool busy)>;
void SetDataBusyRoute(TDataBusyRoute route);
void DataBusy(bool busy);
