/*
 * Installs two callbacks: one picks the box for a message type and returns a button code, the
 * other switches the wait cursor.
 */
#include "framework/data/gui/DataMessageBoxes.h"

#include "framework/MessageBoxes.h"
#include "framework/data/DataMessageRoute.h"

#include <QCursor>
#include <QGuiApplication>

void InstallDataMessageBoxes() {
    SetDataMessageRoute([](TMsgDlgType type, const QString& text, TMsgDlgButtons buttons) {
        switch (type) {
            case mtError:
                ErrorMsg(text, buttons);
                // An error yields mrOk whatever buttons were passed.
                return static_cast<int>(mrOk);
            case mtConfirmation:
                return ConfirmMsg(text, buttons);
            default:
                return InfoMsg(text, buttons);
        }
    });
    // Override cursors stack, so each true needs one matching false.
    SetDataBusyRoute([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}
