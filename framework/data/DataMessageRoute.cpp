/*
 * Holds one message route and one busy route for the whole program, each in a function-local
 * static made at first use; a later setter call replaces the earlier route.
 */
#include "framework/data/DataMessageRoute.h"

#include <QDebug>

namespace {
TDataMessageRoute& route() {
    static TDataMessageRoute r;
    return r;
}
}  // namespace

void SetDataMessageRoute(TDataMessageRoute r) {
    route() = std::move(r);
}

int DataMessageDlg(TMsgDlgType type, const QString& text, TMsgDlgButtons buttons) {
    if (route()) return route()(type, text, buttons);
    qWarning().noquote() << text;
    // With no route, OK outranks Yes, and a box with neither answers Cancel.
    if (buttons & btn(mbOK)) return mrOk;
    if (buttons & btn(mbYes)) return mrYes;
    return mrCancel;
}

namespace {
TDataBusyRoute& busyRoute() {
    static TDataBusyRoute r;
    return r;
}
}  // namespace

void SetDataBusyRoute(TDataBusyRoute r) {
    busyRoute() = std::move(r);
}

void DataBusy(bool busy) {
    if (busyRoute()) busyRoute()(busy);
}
