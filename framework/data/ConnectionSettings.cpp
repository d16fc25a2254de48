#include "framework/data/ConnectionSettings.h"

#include "platform/data/SqlEngine.h"
#include "platform/os/SystemDir.h"
#include "platform/text/IniFile.h"
#include "platform/text/ProfileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QByteArray kSection = QByteArrayLiteral("Database");

QString text(const IniFile& ini, const char* key, const QString& def = {}) {
    if (!ini.contains(kSection, key)) return def;
    return QString::fromUtf8(ini.value(kSection, key));
}

int number(const IniFile& ini, const char* key, int def, int low, int high) {
    bool ok = false;
    const int v = text(ini, key).toInt(&ok);
    return ok ? qBound(low, v, high) : def;
}

// libpq's quoting of a value in a connection string: single quotes, with backslash and quote
// escaped. QtSql turns every ';' of the options into a blank, so a value holding one is left
// out rather than changed.
QString quoted(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Any key of any section (a second section of a name too) that names a password.
// A sink of the profile reader that sees every section and every key line, repeated ones too,
// and notes whether any key names a password.
struct PasswordKeys {
    qint64 ids = 0;
    bool found = false;
    bool stop() const { return found; }
    qint64 section(QByteArrayView) { return ids++; }
    void enter(qint64) {}
    qint64 key(QByteArrayView name) {
        const QByteArray k = name.toByteArray().toLower();
        if (k.contains("password") || k.contains("passwd") || k == "pwd") found = true;
        return -1;
    }
    void value(qint64, QByteArrayView) {}
    void leave() {}
};

bool holdsPassword(QByteArrayView text) {
    PasswordKeys sink;
    profile::read(text, sink);
    return sink.found;
}

}  // namespace

QStringList TConnectionSettings::searchPath() {
    QStringList files;
    const QString env = qEnvironmentVariable("RPT1106_DATA_SETTINGS");
    if (!env.isEmpty()) return {env};
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty()) files << config + QStringLiteral("/rpt1106/data.ini");
    files << systemdir::file(QStringLiteral("RPT1106DB.ini"));
    return files;
}

TConnectionSettings TConnectionSettings::load(const QString& file) {
    TConnectionSettings s;
    QString path = file;
    if (path.isEmpty())
        for (const QString& candidate : searchPath())
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
    if (path.isEmpty()) return s;
    const QString where = QDir::toNativeSeparators(path);
    // A file that cannot be taken as written is refused whole: no connection is made on a
    // guess (another engine, a weaker SSL mode, an option dropped).
    auto refuse = [&](const QString& why) {
        TConnectionSettings refused;
        refused.sourceFile = path;
        refused.problem = QStringLiteral("連線設定檔「%1」%2，設定檔未採用").arg(where, why);
        refused.refused = true;
        return refused;
    };
    // The file is read once: the password check and the settings see the same bytes.
    QByteArray bytes;
    if (!IniFile::readFile(path, &bytes)) return refuse(QStringLiteral("無法讀取"));
    s.sourceFile = path;
    if (holdsPassword(bytes))
        return refuse(QStringLiteral("不可存放密碼，請改用密碼檔 (PassFile) 或服務檔 (Service)"));
    IniFile ini;
    ini.parse(bytes);
    const QString driver = text(ini, "Driver", s.driver).toUpper();
    if (driver != QStringLiteral("QPSQL") && driver != QStringLiteral("QSQLITE"))
        return refuse(QStringLiteral("的資料庫種類「%1」不正確").arg(driver));
    s.driver = driver;
    s.databaseName = text(ini, "DatabaseName");
    s.userName = text(ini, "UserName");
    s.service = text(ini, "Service");
    s.passFile = text(ini, "PassFile");
    s.sslMode = text(ini, "SslMode").toLower();
    // QtSql turns every ';' of libpq's options into a blank: the value would reach libpq
    // changed.
    for (const auto& [key, value] :
         {std::pair{"Service", s.service}, std::pair{"PassFile", s.passFile},
          std::pair{"SslMode", s.sslMode}})
        if (value.contains(QLatin1Char(';')))
            return refuse(QStringLiteral("的 %1 不可含有分號").arg(QLatin1String(key)));
    static const QStringList sslModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!s.sslMode.isEmpty() && !sslModes.contains(s.sslMode))
        return refuse(QStringLiteral("的 SslMode「%1」不正確").arg(s.sslMode));
    s.connectTimeoutSeconds = number(ini, "ConnectTimeout", s.connectTimeoutSeconds, 2, 600);
    s.launcherTimeoutMs = number(ini, "LauncherTimeoutMs", s.launcherTimeoutMs, 100, 60000);
    const QString test = QString::fromUtf8(ini.value("Servers", "TestServer")).trimmed();
    if (ini.contains("Servers", "TestServer")) s.testServer = test;
    return s;
}

QString TConnectionSettings::connectOptions() const {
    QStringList options;
    options << QStringLiteral("connect_timeout=%1").arg(qMax(2, connectTimeoutSeconds));
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty() && !value.contains(QLatin1Char(';')))
            options << QLatin1String(key) + QLatin1Char('=') + quoted(value);
    };
    add("service", service);
    add("passfile", passFile);
    add("sslmode", sslMode);
    return options.join(QLatin1Char(';'));
}

bool TConnectionSettings::onServer() const {
    return TSqlEngine(TSqlEngine::kindOf(driver)).runsOnServer();
}
