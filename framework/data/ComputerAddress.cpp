/*
 * Splits a computer name into host and port. The first character, or else the number of colons,
 * picks one form, and a name that does not fit its form is refused without trying another.
 */
#include "framework/data/ComputerAddress.h"

#include <QRegularExpression>

namespace {

bool takePort(const QString& text, int* port) {
    bool ok = false;
    const int p = text.toInt(&ok);
    // The patterns admit up to five digits, so 0 and 99999 get this far and are turned down here.
    if (!ok || p < 1 || p > 65535 || text.startsWith(QLatin1Char('+'))) return false;
    *port = p;
    return true;
}

}  // namespace

TComputerAddress TComputerAddress::parse(const QString& computerName) {
    TComputerAddress a;
    const QString name = computerName.trimmed();
    auto refuse = [&] {
        // The host may already be filled when the port proves wrong, so both are reset.
        a.host.clear();
        a.port = 0;
        a.error = QStringLiteral("伺服器位址「%1」不正確").arg(name);
        return a;
    };
    if (name.isEmpty()) return a;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char(',') || c.unicode() == 0x7F) return refuse();

    if (name.startsWith(QLatin1Char('/'))) {
        // "/tmp/a:5432" splits into folder and port, "/tmp/a:b" stays whole as a folder, and
        // "/tmp/a:99999" is refused.
        static const QRegularExpression withPort(QStringLiteral("^(/.*):([0-9]{1,5})$"));
        const auto m = withPort.match(name);
        a.host = name;
        if (m.hasMatch()) {
            a.host = m.captured(1);
            if (!takePort(m.captured(2), &a.port)) return refuse();
        }
        return a;
    }
    if (name.startsWith(QLatin1Char('['))) {
        static const QRegularExpression v6(
            QStringLiteral("^\\[([0-9A-Fa-f:.]+)\\](?::([0-9]{1,5}))?$"));
        const auto m = v6.match(name);
        if (!m.hasMatch()) return refuse();
        a.host = m.captured(1);
        if (m.hasCaptured(2) && !takePort(m.captured(2), &a.port)) return refuse();
        return a;
    }
    // With several colons a port could not be told from the address, so "::1:5432" is taken
    // entirely as host.
    if (name.count(QLatin1Char(':')) > 1) {
        static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
        if (!v6.match(name).hasMatch()) return refuse();
        a.host = name;
        return a;
    }
    static const QRegularExpression host(
        QStringLiteral("^([A-Za-z0-9_](?:[A-Za-z0-9_.-]{0,252}))(?::([0-9]{1,5}))?$"));
    const auto m = host.match(name);
    if (!m.hasMatch()) return refuse();
    a.host = m.captured(1);
    if (m.hasCaptured(2) && !takePort(m.captured(2), &a.port)) return refuse();
    return a;
}
