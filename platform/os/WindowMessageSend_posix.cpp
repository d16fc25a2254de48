#include "platform/os/WindowMessageSend.h"

#include "platform/os/PrivateDir.h"
#include "platform/os/WindowMessage.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>

namespace winmsg {

namespace {

constexpr qsizetype kMaxAnswer = 96;

}  // namespace

bool findWindow(const QString& className) {
    return QFileInfo::exists(socketPath(className));
}

bool sendMessage(const QString& className, const QString& message, quint64 wParam, qint64 lParam,
                 QString* error, int timeoutMs, QString* answer) {
    const QString window = windowClassName(className);
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!validMessageName(message))
        return fail(QStringLiteral("訊息名稱「%1」不正確").arg(message));
    const QDeadlineTimer deadline(qMax(1, timeoutMs));
    auto left = [&] { return int(qMax<qint64>(1, deadline.remainingTime())); };

    QLocalSocket socket;
    socket.connectToServer(socketPath(className));
    if (!socket.waitForConnected(left()))
        return fail(QStringLiteral("找不到視窗「%1」").arg(window));
    if (!privatedir::peerIsUser(socket.socketDescriptor())) {
        socket.abort();
        return fail(QStringLiteral("視窗「%1」不屬於目前的使用者，訊息未送出").arg(window));
    }
    socket.write(message.toLatin1() + ' ' + QByteArray::number(wParam) + ' ' +
                 QByteArray::number(lParam) + '\n');
    if (!socket.waitForBytesWritten(left()) && socket.bytesToWrite() > 0)
        return fail(QStringLiteral("訊息無法送達視窗「%1」").arg(window));

    // Taken when the listener answers a line or hangs up.
    QByteArray reply;
    while (true) {
        reply += socket.read(kMaxAnswer - reply.size());
        if (reply.contains('\n') || reply.size() >= kMaxAnswer) break;
        if (socket.state() != QLocalSocket::ConnectedState) break;
        if (deadline.hasExpired() || !socket.waitForReadyRead(left())) {
            if (socket.state() != QLocalSocket::ConnectedState) break;
            socket.abort();
            return fail(QStringLiteral("視窗「%1」沒有回應").arg(window));
        }
    }
    if (answer) *answer = QString::fromLatin1(reply.left(reply.indexOf('\n'))).trimmed();
    socket.abort();
    return true;
}

}  // namespace winmsg
