// TDispatchConnection: what the platform's connection components have in common. A connection
// holds at most one application-server object; Open() makes it by the connect step, Close()
// drops it by the disconnect step. The platform's connect step creates the server object on
// ComputerName (empty: the local computer) and raises EConnectionError when that fails.
#pragma once

#include "framework/data/ServerFactory.h"
#include "platform/os/VclErrors.h"

#include <QObject>
#include <QString>

#include <memory>

// A connection that could not be made; the message says which computer, the detail is the
// engine's own text (for a detail line or the log; it never holds a password).
class EConnectionError : public EVclError {
public:
    explicit EConnectionError(QString message, QString detail = {})
        : EVclError(std::move(message)), m_detail(std::move(detail)) {}
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

class TDispatchConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE setConnected)
    Q_PROPERTY(QString ComputerName READ ComputerName WRITE setComputerName)
    Q_PROPERTY(QString ServerGUID READ ServerGUID WRITE setServerGUID)

public:
    explicit TDispatchConnection(QObject* owner = nullptr);
    ~TDispatchConnection() override;

    bool Connected() const { return m_appServer != nullptr; }
    // True runs Open(), false Close(); errors of the connect step reach the caller.
    void setConnected(bool on);
    void Open();
    void Close();

    QString ComputerName() const { return m_computerName; }
    void setComputerName(const QString& name) { m_computerName = name; }
    // The class identifier of the application server the connection asks for.
    QString ServerGUID() const { return m_serverGUID; }
    void setServerGUID(const QString& id) { m_serverGUID = id; }

    // The connection's application-server object, nullptr while not connected.
    IAppServer* AppServer() const { return m_appServer.get(); }

    // The factory that creates server objects (not owned); nullptr: the default factory.
    void setServerFactory(IServerFactory* factory) { m_factory = factory; }
    IServerFactory* serverFactory() const;

signals:
    void afterConnect();
    void afterDisconnect();

protected:
    // The connect step; the platform's creates the server object on ComputerName.
    virtual void DoConnect();
    // The disconnect step; the platform's drops the server object.
    virtual void DoDisconnect();

    // Creates the server object on the computer; raises EConnectionError when it fails.
    std::unique_ptr<IAppServer> createServer(const QString& computerName);
    void setAppServer(std::unique_ptr<IAppServer> server);

private:
    QString m_computerName;
    QString m_serverGUID;
    IServerFactory* m_factory = nullptr;
    std::unique_ptr<IAppServer> m_appServer;
};
