// Sending a registered window message and waiting until the receiving window has taken it,
// over the same local sockets as posting (WindowMessage.h). The sender checks, before a byte
// goes out, that the window's listener runs as the same user; then it writes the message line
// and waits, up to the time bound, until the listener answers with a line of its own or hangs
// up. A window that never answers costs the bound, never a hang.
#pragma once

#include <QString>
#include <QtGlobal>

namespace winmsg {

// Whether a window listens under the class name (its listening name exists).
bool findWindow(const QString& className);

// Sends the message and waits for it to be taken. Returns false, with *error set, when no
// window of the class can be reached, its listener runs as another user, or it did not take
// the message within timeoutMs. *answer gets the listener's answer line when it gave one.
bool sendMessage(const QString& className, const QString& message, quint64 wParam, qint64 lParam,
                 QString* error = nullptr, int timeoutMs = 3000, QString* answer = nullptr);

}  // namespace winmsg
