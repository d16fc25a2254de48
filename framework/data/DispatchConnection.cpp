/*
 * Runs a connection's life around one owned server object, whose existence is the whole connected
 * state. Open and Close do nothing when the state already fits; otherwise they run the overridable
 * step and then signal. createServer() returns an object or throws, so a failed platform connect
 * step leaves the connection closed.
 */
#include "framework/data/DispatchConnection.h"

TDispatchConnection::TDispatchConnection(QObject* owner) : QObject(owner) {}

TDispatchConnection::~TDispatchConnection() {
    // Only the server object goes; a descendant's disconnect work has no place in a destructor.
    m_appServer.reset();
}

void TDispatchConnection::setConnected(bool on) {
    if (on)
        Open();
    else
        Close();
}

void TDispatchConnection::Open() {
    if (Connected()) return;
    DoConnect();
    // An overriding connect step may return without a server; the signal is then left out.
    if (Connected()) emit afterConnect();
}

void TDispatchConnection::Close() {
    if (!Connected()) return;
    DoDisconnect();
    emit afterDisconnect();
}

IServerFactory* TDispatchConnection::serverFactory() const {
    return m_factory ? m_factory : IServerFactory::defaultFactory();
}

void TDispatchConnection::DoConnect() {
    setAppServer(createServer(m_computerName));
}

void TDispatchConnection::DoDisconnect() {
    m_appServer.reset();
}

std::unique_ptr<IAppServer> TDispatchConnection::createServer(const QString& computerName) {
    TServerStatus status;
    std::unique_ptr<IAppServer> server =
        serverFactory()->createServer(computerName, m_serverGUID, &status);
    if (!server) {
        // The factory's own message goes first; the fixed text serves only when it gave none.
        QString message = status.message;
        if (message.isEmpty())
            message = QStringLiteral("無法連線到應用程式伺服器「%1」").arg(computerName);
        throw EConnectionError(message, status.nativeText);
    }
    return server;
}

void TDispatchConnection::setAppServer(std::unique_ptr<IAppServer> server) {
    m_appServer = std::move(server);
}
