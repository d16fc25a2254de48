// libFuzzer harness for the server list (QVTACFG.ini) and the computer names in it. The first
// byte picks the run's parameters (a test run, a '*' parameter 7, a built-in test server); the
// rest is the file. Besides crashes it checks the list's rules for any file: at most 30 servers
// of the chosen section (and the built-in one first in a test run), none empty or padded; and
// that a computer name taken as a database host is either refused with a reason or gives a host
// with no list separator or control character (nor a blank, but in a socket folder) and a port
// in range.
#include "framework/data/ComputerAddress.h"
#include "framework/data/ServerList.h"
#include "platform/text/IniFile.h"

#include "tests/fuzz/FuzzRequire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    IniFile ini;
    ini.parse(QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    const QString param1 = (pick & 1) ? QStringLiteral("TEST") : QString();
    const QString param3 = (pick & 2) ? QStringLiteral("測試") : QStringLiteral("正式");
    const QString param7 = (pick & 4) ? QStringLiteral("*title") : QStringLiteral("title");
    const QString builtIn = (pick & 8) ? QStringLiteral(" localhost ") : QString();
    const QStringList list = serverlist::servers(ini, param1, param3, param7, builtIn);

    const bool test = serverlist::testMode(param1, param3);
    require(test == ((pick & 3) != 0));
    const bool withBuiltIn = test && !builtIn.isEmpty();
    require(list.size() <= serverlist::kMaxKeys + (withBuiltIn ? 1 : 0));
    if (withBuiltIn) require(list.value(0) == QStringLiteral("localhost"));
    for (const QString& server : list) {
        require(!server.isEmpty() && server == server.trimmed());
        const TComputerAddress a = TComputerAddress::parse(server);
        if (!a.valid()) continue;
        require(a.port >= 0 && a.port <= 65535);
        require(!a.host.isEmpty());
        const bool folder = a.host.startsWith(QLatin1Char('/'));  // a socket folder may hold blanks
        for (QChar c : a.host)
            require(c != QLatin1Char(',') && c.unicode() >= 0x20 && c.unicode() != 0x7F &&
                    (folder || !c.isSpace()));
    }
    return 0;
}
