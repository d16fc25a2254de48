// The test cluster's script (scripts/ha_cluster.sh) as the failover tests call it: its path, a
// run of one of its commands, and the node that leads now.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace hascript {

inline QString path() {
    return QStringLiteral(RPT_SOURCE_DIR "/scripts/ha_cluster.sh");
}

// Runs the script with args; true when it ended in time with exit 0. *out: what it printed.
inline bool run(const QStringList& args, QString* out = nullptr, int timeoutMs = 120000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path(), args);
    const bool ok = p.waitForFinished(timeoutMs) && p.exitCode() == 0;
    if (out) *out = QString::fromUtf8(p.readAll()).trimmed();
    return ok;
}

// The node number of the cluster in dir that leads now (0 when none answers).
inline int leader(const QString& dir) {
    QString out;
    run({QStringLiteral("leader"), dir}, &out);
    return out.toInt();
}

}  // namespace hascript
