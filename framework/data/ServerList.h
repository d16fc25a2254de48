// The application-server list of the first window: LoadAPServers reads the servers from
// QVTACFG.ini in the machine-wide folder (and the built-in test server in test runs), puts
// them into a load-balancing broker "SOB" owned by the window, and resets every data
// component of the application to work through it. A data component kind joins the reset by
// registering a step (connections are registered here; data cores and client queries register
// theirs where they are defined).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IniFile;
class QObject;
class TSimpleObjectBroker;

namespace serverlist {

inline constexpr int kMaxKeys = 30;
QString configFileName();  // "QVTACFG.ini"
QString configPath();      // the file in the machine-wide folder

// Whether the run is a test run: parameter 1 holds "TEST" or parameter 3 "測試" (case-sensitive,
// anywhere).
bool testMode(const QString& param1, const QString& param3);

// The servers in list order: in a test run the built-in test server (when set) and then the
// section TESTAPServer; otherwise, when parameter 7 begins with "*", TESTAPServer alone;
// otherwise APServer. Keys apserver1 to apserver30 in number order; a missing or empty value
// is passed over, duplicates are kept.
QStringList servers(const IniFile& config, const QString& param1, const QString& param3,
                    const QString& param7, const QString& builtInTestServer);

// A step that resets one kind of data component to the new broker: true when the component
// was of its kind (the later steps are then not tried on it). Steps run in their order value,
// lowest first; data cores take 10, client queries 20, connections are 30.
using ComponentReset = std::function<bool(QObject* component, TSimpleObjectBroker* broker)>;
void registerComponentReset(int order, const QString& name, ComponentReset step);

// Resets every component under the roots (at any depth, not the roots themselves) by the
// first step that takes it.
void resetComponents(const QList<QObject*>& roots, TSimpleObjectBroker* broker);

}  // namespace serverlist

// Builds the list; when it is empty nothing is created or touched and nullptr is returned.
// Otherwise creates the broker "SOB" (LoadBalanced, one enabled server per item) owned by the
// window, resets the components under the roots, and returns the broker. Raises no errors of
// its own; a missing or unreadable file reads as an empty one.
TSimpleObjectBroker* LoadAPServers(QObject* window, const QString& param1, const QString& param3,
                                   const QString& param7, const QList<QObject*>& roots,
                                   const QString& builtInTestServer);
