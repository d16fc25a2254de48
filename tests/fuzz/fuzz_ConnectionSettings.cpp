// libFuzzer harness for the connection settings file (RPT1106DB.ini, data.ini). Besides crashes
// it checks what the settings promise for any file: a refused file says why and leaves every
// setting at its default; an accepted one names a known engine and SSL mode, keeps its bounds,
// and gives libpq exactly the options it holds (connect_timeout, then service, passfile and
// sslmode when set), each quoted so that it reads back as the value: no option can be smuggled
// in through a value.
#include "framework/data/ConnectionSettings.h"

#include "tests/fuzz/FuzzRequire.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// libpq's reading of key='value' (backslash escapes the next character); false when the text is
// not one such option of the given key.
bool readOption(const QString& option, const QString& key, QString* value) {
    const QString head = key + QStringLiteral("='");
    if (!option.startsWith(head) || !option.endsWith(QLatin1Char('\'')) ||
        option.size() < head.size() + 1)
        return false;
    value->clear();
    for (qsizetype i = head.size(); i < option.size() - 1; ++i) {
        QChar c = option[i];
        if (c == QLatin1Char('\\')) {
            if (++i >= option.size() - 1) return false;
            c = option[i];
        } else if (c == QLatin1Char('\'')) {
            return false;  // an unescaped quote would end the value early
        }
        value->append(c);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/rpt1106-fuzz-%1-settings.ini").arg(::getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const TConnectionSettings s = TConnectionSettings::load(path);
    const TConnectionSettings defaults;
    if (s.refused) {
        require(!s.problem.isEmpty());
        require(s.driver == defaults.driver && s.databaseName.isEmpty() && s.service.isEmpty() &&
                s.passFile.isEmpty() && s.sslMode.isEmpty());
        return 0;
    }
    require(s.problem.isEmpty());
    require(s.driver == QStringLiteral("QSQLITE") || s.driver == QStringLiteral("QPSQL"));
    require(s.connectTimeoutSeconds >= 2 && s.connectTimeoutSeconds <= 600);
    require(s.launcherTimeoutMs >= 100 && s.launcherTimeoutMs <= 60000);
    static const QStringList sslModes{QStringLiteral(""),        QStringLiteral("disable"),
                                      QStringLiteral("allow"),   QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"),
                                      QStringLiteral("verify-full")};
    require(sslModes.contains(s.sslMode));

    // QtSql splits libpq's options at ';': one piece per option, in order.
    const QStringList options = s.connectOptions().split(QLatin1Char(';'));
    require(options.value(0) == QStringLiteral("connect_timeout=%1").arg(s.connectTimeoutSeconds));
    qsizetype at = 1;
    for (const auto& [key, expected] :
         {std::pair{QStringLiteral("service"), s.service},
          std::pair{QStringLiteral("passfile"), s.passFile},
          std::pair{QStringLiteral("sslmode"), s.sslMode}}) {
        if (expected.isEmpty()) continue;
        QString value;
        require(readOption(options.value(at++), key, &value));
        require(value == expected);
    }
    require(at == options.size());
    return 0;
}
