// Window messages over local stream sockets, watched by the event loop with socket notifiers
// (Qt Core alone). The socket lives in the user's private folder (mode 0700, privatedir::path())
// and is itself restricted to the user; on top of that every connection's peer credentials are
// checked before a byte is read, because a window must act only on its own user's programs, and
// a sender checks the listener's before it sends.
#include "platform/os/WindowMessage.h"

#include "platform/os/LocalSocket.h"
#include "platform/os/PrivateDir.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The room for a socket's path, the final zero included (sockaddr_un's sun_path).
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path);

// The longest line a sender writes: a 64-character name, the widest wParam and lParam.
constexpr qsizetype kMaxLine = 64 + 1 + 20 + 1 + 20;
// A peer that connects and says nothing is dropped after this long.
constexpr int kIdleMs = 2000;
// Connections read at one time; a program flooding the window is turned away beyond them.
constexpr qsizetype kMaxConnections = 32;
// How long the listener waits when the process has no descriptor left for a connection.
constexpr int kPauseMs = 100;

struct Parsed {
    QString message;
    quint64 wParam = 0;
    qint64 lParam = 0;
};

bool parseLine(const QByteArray& line, Parsed* out) {
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z0-9_]{1,64}) ([0-9]{1,20})(?: (-?[0-9]{1,19}))?$"));
    const auto m = re.match(QString::fromLatin1(line));
    if (!m.hasMatch()) return false;
    bool ok = false;
    out->message = m.captured(1);
    out->wParam = m.captured(2).toULongLong(&ok);
    if (!ok) return false;
    out->lParam = 0;
    if (m.hasCaptured(3)) {
        out->lParam = m.captured(3).toLongLong(&ok);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

namespace winmsg {

bool validMessageName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return re.match(name).hasMatch();
}

QString windowClassName(const QString& requested) {
    if (requested.size() <= kMaxClassNameLength) return requested;
    qsizetype n = kMaxClassNameLength;
    if (requested.at(n - 1).isHighSurrogate()) --n;
    return requested.left(n);
}

QString socketPath(const QString& className) {
    const QString dir = privatedir::path();
    if (dir.isEmpty()) return {};
    // Class names may hold any character, '/' and Chinese included, and socket paths are
    // short (107 bytes, the folder included): the file is named by a short digest of the name.
    const QByteArray digest =
        QCryptographicHash::hash(windowClassName(className).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return dir + QStringLiteral("/w-") + QString::fromLatin1(digest);
}

int writeMessage(const QString& className, const QString& message, quint64 wParam, qint64 lParam,
                 const QDeadlineTimer& deadline, QString* error) {
    const QString window = windowClassName(className);
    auto fail = [&](const QString& text, int fd) {
        if (error) *error = text;
        localsock::closeFd(fd);
        return -1;
    };
    if (!validMessageName(message))
        return fail(QStringLiteral("訊息名稱「%1」不正確").arg(message), -1);
    const QString path = socketPath(className);
    const int fd = path.isEmpty() ? -1 : localsock::connectTo(path, deadline);
    if (fd < 0) return fail(QStringLiteral("找不到視窗「%1」").arg(window), -1);
    // Nothing is told to a listener of another user.
    if (!privatedir::peerIsUser(fd))
        return fail(QStringLiteral("視窗「%1」不屬於目前的使用者，訊息未送出").arg(window), fd);
    const QByteArray line = message.toLatin1() + ' ' + QByteArray::number(wParam) + ' ' +
                            QByteArray::number(lParam) + '\n';
    if (!localsock::writeAll(fd, line, deadline))
        return fail(QStringLiteral("訊息無法送達視窗「%1」").arg(window), fd);
    return fd;
}

bool postMessage(const QString& className, const QString& message, quint64 wParam, qint64 lParam,
                 QString* error, int timeoutMs) {
    const int fd =
        writeMessage(className, message, wParam, lParam, QDeadlineTimer(qMax(1, timeoutMs)), error);
    // What was written stays readable for the listener after the close.
    localsock::closeFd(fd);
    return fd >= 0;
}

}  // namespace winmsg

// One accepted connection: read up to its line end, within the line bound and the idle time.
class TWindowMessageServer::Connection : public QObject {
public:
    Connection(int descriptor, QObject* parent)
        : QObject(parent),
          fd(descriptor),
          notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
          idle(new QTimer(this)) {
        idle->setSingleShot(true);
    }
    ~Connection() override { hangUp(); }
    void hangUp() {
        if (fd < 0) return;
        // The notifier lets go of the descriptor before it is closed (its number may be reused).
        notifier->setEnabled(false);
        idle->stop();
        localsock::closeFd(fd);
        fd = -1;
    }
    int fd;
    QSocketNotifier* notifier;
    QTimer* idle;
    QByteArray buffer;
};

TWindowMessageServer::TWindowMessageServer(QObject* parent)
    : QObject(parent), allowedUid_(static_cast<qint64>(::geteuid())) {}

TWindowMessageServer::~TWindowMessageServer() {
    close();
}

bool TWindowMessageServer::listen(const QString& className, QString* error) {
    close();
    const QString name = winmsg::windowClassName(className);
    QString why;
    const QString path = winmsg::socketPath(name);
    if (path.isEmpty()) {
        privatedir::path(&why);
        if (error) *error = why;
        return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= kMaxSocketPath) {
        if (error)
            *error = QString::fromUtf16(u"通訊端路徑 %1 太長 (上限 %2 位元組)")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(kMaxSocketPath - 1);
        return false;
    }
    auto taken = [&] {
        if (error) *error = QStringLiteral("視窗類別「%1」已有視窗使用").arg(name);
        return false;
    };
    // Only one of this user's own live windows keeps the name; anything else under it (a socket
    // left by a program that ended without closing, a foreign listener, a file) is taken over.
    struct stat st {};
    if (::lstat(encoded.constData(), &st) == 0) {
        const int probe = localsock::connectTo(path, QDeadlineTimer(300));
        const bool live = probe >= 0 && privatedir::peerIsUser(probe);
        localsock::closeFd(probe);
        if (live) return taken();
        ::unlink(encoded.constData());
    }
    int code = 0;
    const int fd = localsock::listenAt(path, error, &code);
    if (fd < 0) {
        // Another window of this user came first, between the look and the bind.
        if (code == EADDRINUSE) return taken();
        return false;
    }
    device_ = inode_ = 0;
    if (::stat(encoded.constData(), &st) == 0) {
        device_ = quint64(st.st_dev);
        inode_ = quint64(st.st_ino);
    }
    listener_ = fd;
    path_ = encoded;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TWindowMessageServer::onConnection);
    className_ = name;
    return true;
}

void TWindowMessageServer::close() {
    const QList<Connection*> open = std::exchange(connections_, {});
    qDeleteAll(open);
    if (listener_ < 0) return;
    notifier_->setEnabled(false);
    delete notifier_;
    notifier_ = nullptr;
    localsock::closeFd(listener_);
    listener_ = -1;
    // Removed only while it is still this listener's socket.
    struct stat st {};
    if (::lstat(path_.constData(), &st) == 0 && quint64(st.st_dev) == device_ &&
        quint64(st.st_ino) == inode_)
        ::unlink(path_.constData());
    path_.clear();
    className_.clear();
}

bool TWindowMessageServer::isListening() const {
    return listener_ >= 0;
}
QString TWindowMessageServer::className() const {
    return className_;
}
void TWindowMessageServer::setAllowedUser(qint64 uid) {
    allowedUid_ = uid;
}
qint64 TWindowMessageServer::allowedUser() const {
    return allowedUid_;
}

// Signals go out from the event loop, never from inside the socket handlers, so that a
// receiver may close or delete the window (and this listener with it) while handling one.
void TWindowMessageServer::refuse(const QString& reason) {
    QTimer::singleShot(0, this, [this, reason] { emit connectionRefused(reason); });
}

void TWindowMessageServer::drop(Connection* connection) {
    connection->hangUp();
    connections_.removeOne(connection);
    connection->deleteLater();
}

void TWindowMessageServer::onConnection() {
    int fd;
    while (listener_ >= 0 && (fd = localsock::acceptNext(listener_)) >= 0) {
        // The peer's credentials are checked before a byte is read.
        if (!privatedir::peerIsUser(fd, allowedUid_)) {
            localsock::closeFd(fd);
            refuse(QStringLiteral("peer user"));
            continue;
        }
        if (connections_.size() >= kMaxConnections) {
            localsock::closeFd(fd);
            refuse(QStringLiteral("busy"));
            continue;
        }
        auto* connection = new Connection(fd, this);
        connections_.append(connection);
        connect(connection->idle, &QTimer::timeout, this, [this, connection] {
            drop(connection);
            refuse(QStringLiteral("idle"));
        });
        connect(connection->notifier, &QSocketNotifier::activated, this,
                [this, connection] { onReadable(connection); });
        connection->idle->start(kIdleMs);
    }
    // Out of descriptors: the waiting connection stays queued and would wake the loop at once
    // again, so the listener pauses instead of spinning.
    if (listener_ >= 0 &&
        (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
        notifier_->setEnabled(false);
        QTimer::singleShot(kPauseMs, this, [this] {
            if (notifier_) notifier_->setEnabled(true);
        });
    }
}

void TWindowMessageServer::onReadable(Connection* connection) {
    // One message per connection: read up to the line end, act, hang up. A line longer than
    // any message is not one of ours, so no connection holds more than kMaxLine + 1 bytes.
    QByteArray& buffer = connection->buffer;
    while (true) {
        const auto got = localsock::readSome(connection->fd, kMaxLine + 1 - buffer.size(), &buffer,
                                             QDeadlineTimer(0));
        if (got == localsock::ReadResult::Timeout) return;  // the rest of the line comes later
        if (got == localsock::ReadResult::End) {
            // Hung up before a line end: nothing to act on.
            drop(connection);
            return;
        }
        if (buffer.contains('\n') || buffer.size() > kMaxLine) break;
    }
    const qsizetype end = buffer.indexOf('\n');
    Parsed parsed;
    const bool ok = end >= 0 && parseLine(buffer.left(end), &parsed);
    drop(connection);
    if (!ok) {
        refuse(QStringLiteral("malformed"));
        return;
    }
    QTimer::singleShot(0, this, [this, parsed] {
        emit messageReceived(parsed.message, parsed.wParam, parsed.lParam);
    });
}
