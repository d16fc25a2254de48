#include "framework/data/THRemoteServer.h"

THRemoteServer::THRemoteServer(QObject* owner) : TDispatchConnection(owner) {}

void THRemoteServer::DoConnect() {
    TDispatchConnection::DoConnect();
    m_dataBase = nullptr;
    if (IAppServer* server = AppServer()) m_dataBase = server->dataBase();
}

void THRemoteServer::DoDisconnect() {
    // The interface belongs to the server object: forget it before the object goes.
    m_dataBase = nullptr;
    TDispatchConnection::DoDisconnect();
}
