/*
 * Wraps non-blocking Unix stream sockets in calls that wait no longer than a deadline. Each
 * operation is tried first, and only when the kernel answers that it would block does waitFor()
 * poll for the time remaining. Listeners go through listenAt() and acceptNext(), clients through
 * connectTo(); both ends then use writeAll() and readSome().
 */
#include "platform/os/LocalSocket.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace localsock {

namespace {

bool address(const QString& path, sockaddr_un* addr) {
    const QByteArray encoded = QFile::encodeName(path);
    *addr = {};
    addr->sun_family = AF_UNIX;
    // The comparison leaves room for the closing zero: with Linux's 108-byte sun_path, 107 bytes
    // fit and 108 are refused.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// poll() takes -1 as no limit. The cap of 2^30 ms, about 12 days, keeps the value within int, and
// a deadline already past gives 0, a mere look.
int remainingMs(const QDeadlineTimer& deadline) {
    if (deadline.isForever()) return -1;
    return int(qBound(qint64(0), deadline.remainingTime(), qint64(1) << 30));
}

// Waits for events on fd until the deadline; true when one came.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    while (true) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
        if (deadline.hasExpired()) return false;
    }
}

}  // namespace

int connectTo(const QString& path, QDeadlineTimer deadline) {
    sockaddr_un addr;
    if (!address(path, &addr)) return -1;
    const int fd = newSocket();
    if (fd < 0) return -1;
    while (true) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
            errno == EISCONN)
            return fd;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // The listener's queue is full: it may take us shortly.
            if (deadline.hasExpired()) break;
            ::poll(nullptr, 0, qMin(5, remainingMs(deadline)));
            continue;
        }
        // POLLOUT only says that the attempt is over; SO_ERROR tells whether it succeeded.
        if (errno == EINPROGRESS || errno == EALREADY) {
            int failure = 0;
            socklen_t len = sizeof failure;
            if (waitFor(fd, POLLOUT, deadline) &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &len) == 0 && failure == 0)
                return fd;
        }
        break;
    }
    ::close(fd);
    return -1;
}

// send() may take only part, so done moves on by what was accepted. After false, some of the bytes
// may already have been sent.
bool writeAll(int fd, const QByteArray& bytes, QDeadlineTimer deadline) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Appends to *out, at most 512 bytes a call even when max is larger, so longer messages need
// repeated calls. max must be above 0: a read of no bytes returns 0 and would be reported as End.
ReadResult readSome(int fd, qsizetype max, QByteArray* out, QDeadlineTimer deadline) {
    char buffer[512];
    while (true) {
        const ssize_t n = ::read(fd, buffer, size_t(qMin<qsizetype>(max, sizeof buffer)));
        if (n > 0) {
            out->append(buffer, n);
            return ReadResult::Data;
        }
        if (n == 0) return ReadResult::End;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return ReadResult::End;
        // Checked only after a read found nothing, so a zero deadline still gets waiting data.
        if (deadline.hasExpired() || !waitFor(fd, POLLIN, deadline)) return ReadResult::Timeout;
    }
}

int listenAt(const QString& path, QString* error, int* errorNumber) {
    // errno is saved first, as the cleanup calls may change it, and put back for the caller. The
    // name is unlinked only if this call bound it: after EADDRINUSE it belongs to another socket.
    auto fail = [&](int fd, bool bound) {
        const int code = errno;
        if (errorNumber) *errorNumber = code;
        if (error)
            *error = QString::fromUtf16(u"無法在 %1 等候訊息：%2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(code)));
        if (fd >= 0) ::close(fd);
        if (bound) ::unlink(QFile::encodeName(path).constData());
        errno = code;
        return -1;
    };
    sockaddr_un addr;
    if (!address(path, &addr)) {
        // address() sets no errno, so fail() needs one given here.
        errno = ENAMETOOLONG;
        return fail(-1, false);
    }
    const int fd = newSocket();
    if (fd < 0) return fail(-1, false);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail(fd, false);
    // Restricted before it listens: until listen() nobody can connect to it.
    if (::chmod(addr.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0)
        return fail(fd, true);
    // The socket's file outlives the descriptor: closeFd() doesn't remove it.
    return fd;
}

int acceptNext(int listener) {
    while (true) {
        // On Linux an accepted socket doesn't inherit the listener's non-blocking mode, so both
        // flags are asked for again.
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        // A connection that failed before it was taken is skipped; anything else ends the turn.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return -1;
    }
}

void closeFd(int fd) {
    // Linux frees the descriptor even when close() is interrupted: never retried.
    if (fd >= 0) ::close(fd);
}

}  // namespace localsock
