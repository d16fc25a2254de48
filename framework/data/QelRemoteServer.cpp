/*
 * Connects through the base class, or for a brokered ctDCOM connection through a retry loop, and
 * then keeps the server's transaction interface. That pointer belongs to the server object, so it
 * is cleared before each connect and each disconnect. The retry loop carries its state in
 * ComputerName: a name is tried, an empty one means the broker is asked.
 */
#include "framework/data/QelRemoteServer.h"

#include "framework/data/ConnectionSettings.h"
#include "framework/data/LauncherContact.h"
#include "framework/data/SimpleObjectBroker.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConnect, "qel.connect")

THRemoteServer::THRemoteServer(QObject* owner) : TDispatchConnection(owner) {}

void THRemoteServer::DoConnect() {
    TDispatchConnection::DoConnect();
    // Cleared first, so a connect that throws leaves nullptr and not the previous server's
    // interface.
    m_dataBase = nullptr;
    if (IAppServer* server = AppServer()) m_dataBase = server->dataBase();
}

void THRemoteServer::DoDisconnect() {
    // The interface belongs to the server object: forget it before the object goes.
    m_dataBase = nullptr;
    TDispatchConnection::DoDisconnect();
}

THMIDASConnection::THMIDASConnection(QObject* owner) : TDispatchConnection(owner) {}

int THMIDASConnection::launcherTimeout() const {
    return m_launcherTimeoutMs >= 0 ? m_launcherTimeoutMs
                                    : TConnectionSettings::load().launcherTimeoutMs;
}

TSimpleObjectBroker* THMIDASConnection::ObjectBroker() const {
    return m_broker.data();
}

QObject* THMIDASConnection::ObjectBrokerObject() const {
    return m_broker.data();
}

void THMIDASConnection::setObjectBroker(TSimpleObjectBroker* broker) {
    m_broker = broker;
}

void THMIDASConnection::DoConnect() {
    m_dataBase = nullptr;
    if (m_connectType != ctDCOM) {
        TDispatchConnection::DoConnect();
    } else if (m_useBroker && m_broker) {
        connectThroughBroker();
    } else {
        // ComputerName, or the local computer when it is empty.
        TDispatchConnection::DoConnect();
    }
    if (IAppServer* server = AppServer()) m_dataBase = server->dataBase();
}

// A name already set is tried before the broker is asked. The name that worked stays set, so a
// later connect starts with it.
void THMIDASConnection::connectThroughBroker() {
    TLauncherContact launcher(launcherTimeout());
    while (!Connected()) {
        if (ComputerName().isEmpty()) {
            if (!m_broker) throw EBrokerError(TSimpleObjectBroker::noServerMessage());
            // Outside the try below, so the broker's error ends the loop when no server is left.
            setComputerName(m_broker->GetComputerForGUID(ServerGUID()));
        }
        m_lastComputer = ComputerName();
        const TLauncherContact::Outcome told = launcher.tell(m_lastComputer);
        // A launcher that could not be told is only logged; the connection is tried all the same.
        if (told == TLauncherContact::NameTooLong || told == TLauncherContact::NotBig5 ||
            told == TLauncherContact::NoAnswer)
            qCInfo(lcConnect) << "launcher not told of a computer, outcome" << int(told);
        try {
            setAppServer(createServer(m_lastComputer));
            if (m_broker) m_broker->SetConnectStatus(m_lastComputer, true);
        } catch (const EConnectionError& e) {
            // Not shown: the next computer is tried.
            qCInfo(lcConnect).noquote() << e.message() << e.detail();
            if (m_broker) m_broker->SetConnectStatus(m_lastComputer, false);
            // Emptying the name makes the next round ask the broker, which passes over the entry
            // just marked as failed.
            setComputerName({});
        }
    }
}

void THMIDASConnection::DoDisconnect() {
    m_dataBase = nullptr;
    TDispatchConnection::DoDisconnect();
}
