// Registered window messages between programs of the same user. A window that takes messages
// listens under its window class name; another program posts a message (its registered name,
// wParam, lParam) to the window with that class name. Only a peer running as the same user is
// heard, a malformed message is dropped, and the listening name goes away with the listener.
//
// On the wire a message is one line of ASCII: "<name> <wParam> <lParam>\n", name made of
// letters, digits and '_', wParam an unsigned and lParam a signed decimal number.
#pragma once

#include <QByteArray>
#include <QList>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace winmsg {

// Window class names hold at most 63 characters; a longer name is cut to its first 63 (never
// inside a surrogate pair), by the listener and the sender alike.
constexpr int kMaxClassNameLength = 63;
QString windowClassName(const QString& requested);

// Where the listener of a class name can be reached: a socket in the user's private folder
// (privatedir::path()) whose name is derived from the class name; empty when the user has no
// private folder.
QString socketPath(const QString& className);

// Whether a message name can go on the wire: 1 to 64 letters, digits and '_'.
bool validMessageName(const QString& name);

// Posts a message to the window listening under className. Returns false, with *error set,
// when no such window can be reached, the listener runs as another user (nothing is sent) or
// the message could not be handed over.
bool postMessage(const QString& className, const QString& message, quint64 wParam,
                 qint64 lParam = 0, QString* error = nullptr, int timeoutMs = 2000);

// The part of posting and sending that is the same: connects to the window, checks that its
// listener runs as this user and writes the message line by the deadline. The connected
// descriptor (the caller closes it), or -1 with *error set and nothing left open.
int writeMessage(const QString& className, const QString& message, quint64 wParam, qint64 lParam,
                 const QDeadlineTimer& deadline, QString* error);

}  // namespace winmsg

class TWindowMessageServer : public QObject {
    Q_OBJECT
public:
    explicit TWindowMessageServer(QObject* parent = nullptr);
    ~TWindowMessageServer() override;

    // Starts listening under the class name (cut as windowClassName() does). A stale name left
    // by a program that ended without closing is taken over; a name held by a live listener is
    // not, and listen() returns false.
    bool listen(const QString& className, QString* error = nullptr);
    void close();
    bool isListening() const;
    QString className() const;

    // The user id a peer must run as; the current user unless changed (for tests that need a
    // foreign peer without a second account).
    void setAllowedUser(qint64 uid);
    qint64 allowedUser() const;

signals:
    void messageReceived(const QString& message, quint64 wParam, qint64 lParam);
    // A connection was dropped: a foreign user, or a message that could not be read.
    void connectionRefused(const QString& reason);

private:
    class Connection;
    void onConnection();
    void onReadable(Connection* connection);
    void drop(Connection* connection);
    void refuse(const QString& reason);
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    // The socket file this listener made, so that close() removes only its own.
    QByteArray path_;
    quint64 device_ = 0, inode_ = 0;
    QList<Connection*> connections_;
    QString className_;
    qint64 allowedUid_;
};
