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
    if (buttons & btn(mbOK)) return mrOk;
    if (buttons & btn(mbYes)) return mrYes;
    return mrCancel;
}
