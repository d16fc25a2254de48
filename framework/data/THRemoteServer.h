// THRemoteServer: a connection to one application server on ComputerName that, once
// connected, keeps the server's transaction interface for the data core.
#pragma once

#include "framework/data/DispatchConnection.h"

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
