/*
 * Sends through writeMessage(), then waits on the same socket until the window answers or hangs
 * up, one deadline bounding both steps.
 */
#include "platform/os/WindowMessageSend.h"

#include "platform/os/LocalSocket.h"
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
    // QDeadlineTimer takes -1 as no limit, so a zero or negative timeout becomes 1 ms.
    const QDeadlineTimer deadline(qMax(1, timeoutMs));
    const int fd = writeMessage(className, message, wParam, lParam, deadline, error);
    if (fd < 0) return false;
    const auto hangUp = qScopeGuard([fd] { localsock::closeFd(fd); });

    // Taken when the listener answers a line or hangs up.
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < kMaxAnswer) {
        const auto got = localsock::readSome(fd, kMaxAnswer - reply.size(), &reply, deadline);
        if (got == localsock::ReadResult::End) break;
        if (got == localsock::ReadResult::Timeout) {
            if (error) *error = QStringLiteral("視窗「%1」沒有回應").arg(windowClassName(className));
            return false;
        }
    }
    // Without a line end indexOf() gives -1 and QByteArray::left(-1) is empty, so a cut-off reply
    // is not passed on as an answer.
    if (answer) *answer = QString::fromLatin1(reply.left(reply.indexOf('\n'))).trimmed();
    return true;
}

}  // namespace winmsg
