// The connections of the framework to its application servers. Both keep, once connected,
// the server's transaction interface for the data core.
//
// THRemoteServer: a connection to one application server on ComputerName.
//
// THMIDASConnection: a connection that can take its server from an object broker. With the
// network connection type (ctDCOM) and a broker, the connect step walks the broker's servers
// until one answers: each computer tried is first told to the program launcher, a computer
// that does not answer within the time bound is reported to the broker as failed and the next
// one is tried, and the broker's own error ends the walk when none is left. The other types
// connect plainly to ComputerName.
#pragma once

#include "framework/data/DispatchConnection.h"

#include <QPointer>
#include <QStringList>

class TSimpleObjectBroker;

class THRemoteServer : public TDispatchConnection {
    Q_OBJECT

public:
    explicit THRemoteServer(QObject* owner = nullptr);

    // The kept transaction interface, or nullptr when not connected or when the server offers
    // none. Never raises.
    IDataBase* dataBase() const noexcept { return m_dataBase; }

protected:
    void DoConnect() override;
    void DoDisconnect() override;

private:
    IDataBase* m_dataBase = nullptr;
};

enum TConnectType { ctDCOM, ctSockets, ctOLEnterprise };

class THMIDASConnection : public TDispatchConnection {
    Q_OBJECT
    Q_PROPERTY(int ConnectType READ ConnectTypeValue WRITE setConnectTypeValue)
    Q_PROPERTY(bool UseBroker READ UseBroker WRITE setUseBroker)
    Q_PROPERTY(QObject* ObjectBroker READ ObjectBrokerObject)

public:
    explicit THMIDASConnection(QObject* owner = nullptr);

    TConnectType ConnectType() const { return m_connectType; }
    void setConnectType(TConnectType type) { m_connectType = type; }
    bool UseBroker() const { return m_useBroker; }
    void setUseBroker(bool on) { m_useBroker = on; }
    // The broker is referred to, not owned; its removal leaves the connection without one.
    TSimpleObjectBroker* ObjectBroker() const;
    void setObjectBroker(TSimpleObjectBroker* broker);

    // The kept transaction interface, or nullptr. Never raises.
    IDataBase* dataBase() const noexcept { return m_dataBase; }
    // The computer the last connect tried last.
    QString LastComputerName() const { return m_lastComputer; }

    // The longest wait for the launcher to take a message, in milliseconds; unless set, the
    // data settings' value, read when it is needed rather than with every connection made.
    void setLauncherTimeout(int ms) { m_launcherTimeoutMs = ms; }
    int launcherTimeout() const;

protected:
    void DoConnect() override;
    void DoDisconnect() override;

private:
    void connectThroughBroker();
    int ConnectTypeValue() const { return int(m_connectType); }
    void setConnectTypeValue(int v) { m_connectType = TConnectType(v); }
    QObject* ObjectBrokerObject() const;

    TConnectType m_connectType = ctDCOM;
    bool m_useBroker = false;
    QPointer<TSimpleObjectBroker> m_broker;
    IDataBase* m_dataBase = nullptr;
    QString m_lastComputer;
    int m_launcherTimeoutMs = -1;  // -1: the data settings' value
};
