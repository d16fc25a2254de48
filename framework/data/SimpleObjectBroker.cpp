/*
 * Picks a computer from a list and remembers its index, so that the result reported afterwards
 * marks that same entry. Failed entries are passed over until none is usable; then the marks are
 * cleared and an error is raised, which leaves the next request every enabled server to choose
 * from.
 */
#include "framework/data/SimpleObjectBroker.h"

#include <QRandomGenerator>

TSimpleObjectBroker::TSimpleObjectBroker(QObject* owner)
    : QObject(owner), m_random([](int n) { return int(QRandomGenerator::global()->bounded(n)); }) {}

QString TSimpleObjectBroker::noServerMessage() {
    return QStringLiteral("沒有可以連線的應用程式伺服器!");
}

// The returned reference holds only until the next addServer, which may move the items.
TServerItem& TSimpleObjectBroker::addServer(const QString& computerName) {
    TServerItem item;
    item.ComputerName = computerName;
    m_servers.append(item);
    return m_servers.last();
}

void TSimpleObjectBroker::setRandom(std::function<int(int)> random) {
    m_random = std::move(random);
}

// With 3 servers and start 2 the entries are tried in the order 2, 0, 1.
int TSimpleObjectBroker::usableFrom(int start) const {
    const int n = int(m_servers.size());
    for (int i = 0; i < n; ++i) {
        const int k = (start + i) % n;
        const TServerItem& item = m_servers.at(k);
        if (item.Enabled && !item.HasFailed) return k;
    }
    return -1;
}

QString TSimpleObjectBroker::GetComputerForGUID(const QString& classId) {
    Q_UNUSED(classId);  // every server of the list offers every class
    const int n = int(m_servers.size());
    int start = 0;
    if (m_loadBalanced && n > 1 && m_random) {
        start = m_random(n);
        if (start < 0 || start >= n) start = 0;
    }
    const int k = n > 0 ? usableFrom(start) : -1;
    if (k < 0) {
        for (TServerItem& item : m_servers) item.HasFailed = false;
        m_lastIndex = -1;
        throw EBrokerError(noServerMessage());
    }
    m_lastIndex = k;
    return m_servers.at(k).ComputerName;
}

void TSimpleObjectBroker::SetConnectStatus(const QString& computerName, bool success) {
    int k = -1;
    // The last index is checked first because names may repeat: with a computer listed twice, a
    // search by name alone would mark the first entry again and leave the second unfailed.
    if (m_lastIndex >= 0 && m_lastIndex < m_servers.size() &&
        m_servers.at(m_lastIndex).ComputerName == computerName)
        k = m_lastIndex;
    for (int i = 0; k < 0 && i < m_servers.size(); ++i)
        if (m_servers.at(i).ComputerName == computerName) k = i;
    if (k < 0) return;
    m_servers[k].HasFailed = !success;
}
