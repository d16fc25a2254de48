#include "platform/os/WindowMessageSend.h"

#include "platform/os/LocalSocket.h"
#include "platform/os/PrivateDir.h"
#include "platform/os/WindowMessage.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>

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

    const QString path = socketPath(className);
    const int fd = path.isEmpty() ? -1 : localsock::connectTo(path, deadline);
    if (fd < 0) return fail(QStringLiteral("找不到視窗「%1」").arg(window));
    const auto hangUp = qScopeGuard([fd] { localsock::closeFd(fd); });
    if (!privatedir::peerIsUser(fd))
        return fail(QStringLiteral("視窗「%1」不屬於目前的使用者，訊息未送出").arg(window));
    const QByteArray line = message.toLatin1() + ' ' + QByteArray::number(wParam) + ' ' +
                            QByteArray::number(lParam) + '\n';
    if (!localsock::writeAll(fd, line, deadline))
        return fail(QStringLiteral("訊息無法送達視窗「%1」").arg(window));

    // Taken when the listener answers a line or hangs up.
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < kMaxAnswer) {
        const auto got = localsock::readSome(fd, kMaxAnswer - reply.size(), &reply, deadline);
        if (got == localsock::ReadResult::End) break;
        if (got == localsock::ReadResult::Timeout)
            return fail(QStringLiteral("視窗「%1」沒有回應").arg(window));
    }
    if (answer) *answer = QString::fromLatin1(reply.left(reply.indexOf('\n'))).trimmed();
    return true;
}

}  // namespace winmsg
