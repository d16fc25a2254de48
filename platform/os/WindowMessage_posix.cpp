// Window messages over local sockets. The socket lives in the user's private folder (mode
// 0700, privatedir::path()) and is itself restricted to the user; on top of that every
// connection's peer credentials are checked before a byte is read, because a window must act
// only on its own user's programs, and a sender checks the listener's before it sends.
#include "platform/os/WindowMessage.h"

#include "platform/os/PrivateDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <sys/un.h>
#include <unistd.h>

namespace {

// The room for a socket's path, the final zero included (sockaddr_un's sun_path).
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path);

// A message line is short; anything longer is not one of ours.
constexpr qsizetype kMaxLine = 96;
// A peer that connects and says nothing is dropped after this long.
constexpr int kIdleMs = 2000;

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

bool postMessage(const QString& className, const QString& message, quint64 wParam, qint64 lParam,
                 QString* error, int timeoutMs) {
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!validMessageName(message))
        return fail(QStringLiteral("訊息名稱「%1」不正確").arg(message));
    QLocalSocket socket;
    const QString path = socketPath(className);
    if (path.isEmpty())
        return fail(QStringLiteral("找不到視窗「%1」").arg(windowClassName(className)));
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return fail(QStringLiteral("找不到視窗「%1」").arg(windowClassName(className)));
    // Nothing is told to a listener of another user.
    if (!privatedir::peerIsUser(socket.socketDescriptor())) {
        socket.abort();
        return fail(
            QStringLiteral("視窗「%1」不屬於此使用者，訊息未送出").arg(windowClassName(className)));
    }
    const QByteArray line = message.toLatin1() + ' ' + QByteArray::number(wParam) + ' ' +
                            QByteArray::number(lParam) + '\n';
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return fail(QStringLiteral("訊息無法送達視窗「%1」").arg(windowClassName(className)));
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace winmsg

class TWindowMessageServer::Server : public QLocalServer {
public:
    Server(TWindowMessageServer* owner) : QLocalServer(owner), owner_(owner) {}

protected:
    void incomingConnection(quintptr descriptor) override {
        if (!privatedir::peerIsUser(qintptr(descriptor), owner_->allowedUser())) {
            ::close(static_cast<int>(descriptor));
            emit owner_->connectionRefused(QStringLiteral("peer user"));
            return;
        }
        QLocalServer::incomingConnection(descriptor);
    }

private:
    TWindowMessageServer* owner_;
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
    if (QFile::encodeName(path).size() >= kMaxSocketPath) {
        if (error)
            *error = QString::fromUtf16(u"通訊端路徑 %1 太長 (上限 %2 位元組)")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(kMaxSocketPath - 1);
        return false;
    }
    // Qt puts a restricted socket in place by renaming it over whatever has the name, so a
    // live listener must be found before, not by a failing listen. Only one of this user's own
    // windows keeps the name; anything else under it is taken over.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(300) && privatedir::peerIsUser(probe.socketDescriptor())) {
            probe.abort();
            if (error) *error = QStringLiteral("視窗類別「%1」已有視窗使用").arg(name);
            return false;
        }
        probe.abort();
        QFile::remove(path);
    }
    auto server = new Server(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const bool ok = server->listen(path);
    if (!ok) {
        if (error) *error = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &TWindowMessageServer::onConnection);
    server_ = server;
    className_ = name;
    return true;
}

void TWindowMessageServer::close() {
    if (!server_) return;
    server_->close();
    delete server_;
    server_ = nullptr;
    className_.clear();
}

bool TWindowMessageServer::isListening() const {
    return server_ && server_->isListening();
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

void TWindowMessageServer::onConnection() {
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        socket->setParent(this);
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [this, socket] {
            emit connectionRefused(QStringLiteral("idle"));
            socket->abort();
            socket->deleteLater();
        });
        idle->start(kIdleMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One message per connection: read up to the line end, act, hang up.
            QByteArray buffer = socket->property("qelwm.buffer").toByteArray();
            buffer += socket->read(kMaxLine + 1 - buffer.size());
            const qsizetype end = buffer.indexOf('\n');
            if (end < 0 && buffer.size() <= kMaxLine) {
                socket->setProperty("qelwm.buffer", buffer);
                return;
            }
            Parsed parsed;
            const bool ok = end >= 0 && parseLine(buffer.left(end), &parsed);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            if (!ok) {
                emit connectionRefused(QStringLiteral("malformed"));
                return;
            }
            // Delivered from the event loop, so that a receiver may close or delete the window
            // (and this listener with it) while handling the message.
            QTimer::singleShot(0, this, [this, parsed] {
                emit messageReceived(parsed.message, parsed.wParam, parsed.lParam);
            });
        });
    }
}
