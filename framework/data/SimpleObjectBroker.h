// TSimpleObjectBroker: a list of servers (computers) that offer the application server, and the
// choice of the next one to try. Servers are taken in list order, or, with LoadBalanced on,
// from a random start onwards; a server that failed is passed over until it answers again.
// When no enabled server is left the broker raises its own error, and forgets the failures so
// that a later connect tries every server afresh.
#pragma once

#include "platform/os/VclErrors.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Raised by the broker when no server is left to try.
class EBrokerError : public EVclError {
public:
    using EVclError::EVclError;
};

// One server of the broker's list.
struct TServerItem {
    QString ComputerName;
    // The port of the platform's socket connection; not used by a database host, whose port
    // is part of its computer name.
    int Port = 211;
    bool Enabled = true;
    bool HasFailed = false;
};

class TSimpleObjectBroker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool LoadBalanced READ LoadBalanced WRITE setLoadBalanced)

public:
    explicit TSimpleObjectBroker(QObject* owner = nullptr);

    // The message of the error raised when no server is left.
    static QString noServerMessage();

    QList<TServerItem>& Servers() { return m_servers; }
    const QList<TServerItem>& Servers() const { return m_servers; }
    // Appends an enabled server.
    TServerItem& addServer(const QString& computerName);

    bool LoadBalanced() const { return m_loadBalanced; }
    void setLoadBalanced(bool on) { m_loadBalanced = on; }

    // The computer to try next for the class: the first enabled server that has not failed,
    // counted from the list's start or, load balanced, from a random position. Raises
    // EBrokerError when there is none; the failure marks are cleared then.
    QString GetComputerForGUID(const QString& classId);
    // The outcome of a try at the computer: a failure marks the server last handed out under
    // that name (or, when none was, the first of that name); an answer clears the mark.
    void SetConnectStatus(const QString& computerName, bool success);

    // The source of the random start: returns a number in [0, n). Tests fix it.
    void setRandom(std::function<int(int)> random);

private:
    int usableFrom(int start) const;

    QList<TServerItem> m_servers;
    bool m_loadBalanced = false;
    int m_lastIndex = -1;
    std::function<int(int)> m_random;
};
