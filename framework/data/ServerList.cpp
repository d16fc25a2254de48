/*
 * Turns the configuration file and the start parameters into a list of computer names, fills a
 * broker with them and points the components under the given roots at it. The reset goes through
 * an ordered table of steps, which starts with the one for THMIDASConnection and grows through
 * registerComponentReset. A step has to be registered before LoadAPServers runs to take part in
 * its reset.
 */
#include "framework/data/ServerList.h"

#include "framework/data/QelRemoteServer.h"
#include "framework/data/SimpleObjectBroker.h"
#include "platform/os/SystemDir.h"
#include "platform/text/Cp950.h"
#include "platform/text/IniFile.h"

#include <QObject>

#include <algorithm>
#include <vector>

namespace serverlist {

namespace {

struct Step {
    int order;
    QString name;
    ComponentReset run;
};

bool resetConnection(QObject* component, TSimpleObjectBroker* broker) {
    auto* connection = qobject_cast<THMIDASConnection*>(component);
    if (!connection) return false;
    // Closed before the switch, so the old server is let go; with the name emptied below, the next
    // connect asks the broker. The connect type is left alone, and only ctDCOM uses the broker.
    connection->Close();
    connection->setObjectBroker(broker);
    connection->setUseBroker(true);
    connection->setComputerName({});
    return true;
}

std::vector<Step>& steps() {
    // A local static, so a registration made while another source file's statics are being
    // initialised finds the list already built.
    static std::vector<Step> list{{30, QStringLiteral("THMIDASConnection"), &resetConnection}};
    return list;
}

void appendSection(const IniFile& config, const char* section, QStringList* out) {
    // A gap does not end the walk: with only apserver1 and apserver3 set, both are added, in that
    // order.
    for (int i = 1; i <= kMaxKeys; ++i) {
        const QByteArray key = "apserver" + QByteArray::number(i);
        const QString value = cp950::decode(config.value(section, key)).trimmed();
        if (!value.isEmpty()) out->append(value);
    }
}

}  // namespace

QString configFileName() {
    return QStringLiteral("QVTACFG.ini");
}

QString configPath() {
    return systemdir::file(configFileName());
}

bool testMode(const QString& param1, const QString& param3) {
    return param1.contains(QStringLiteral("TEST")) || param3.contains(QStringLiteral("測試"));
}

QStringList servers(const IniFile& config, const QString& param1, const QString& param3,
                    const QString& param7, const QString& builtInTestServer) {
    QStringList list;
    if (testMode(param1, param3)) {
        if (!builtInTestServer.trimmed().isEmpty()) list << builtInTestServer.trimmed();
        appendSection(config, "TESTAPServer", &list);
    } else if (param7.startsWith(QLatin1Char('*'))) {
        appendSection(config, "TESTAPServer", &list);
    } else {
        appendSection(config, "APServer", &list);
    }
    return list;
}

void registerComponentReset(int order, const QString& name, ComponentReset step) {
    auto& list = steps();
    // A second registration under a name replaces the first, even the built-in one. Steps of equal
    // order keep their order of registration.
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Step& s) { return s.name == name; }),
        list.end());
    list.push_back({order, name, std::move(step)});
    std::stable_sort(list.begin(), list.end(),
                     [](const Step& a, const Step& b) { return a.order < b.order; });
}

void resetComponents(const QList<QObject*>& roots, TSimpleObjectBroker* broker) {
    // A copy, so a step that registers another one does not disturb the loop.
    const std::vector<Step> list = steps();
    for (QObject* root : roots) {
        if (!root) continue;
        for (QObject* component : root->findChildren<QObject*>()) {
            // The broker is a child of the window, so it turns up here when the window is among
            // the roots.
            if (component == broker) continue;
            for (const Step& step : list)
                if (step.run(component, broker)) break;
        }
    }
}

}  // namespace serverlist

TSimpleObjectBroker* LoadAPServers(QObject* window, const QString& param1, const QString& param3,
                                   const QString& param7, const QList<QObject*>& roots,
                                   const QString& builtInTestServer) {
    IniFile config;
    config.load(serverlist::configPath());  // a missing or unreadable file reads as empty
    const QStringList list = serverlist::servers(config, param1, param3, param7, builtInTestServer);
    if (list.isEmpty()) return nullptr;
    auto* broker = new TSimpleObjectBroker(window);
    broker->setObjectName(QStringLiteral("SOB"));
    broker->setLoadBalanced(true);
    for (const QString& computer : list) broker->addServer(computer);
    serverlist::resetComponents(roots, broker);
    return broker;
}
