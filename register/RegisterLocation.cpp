/*
 * Turns the text that says where the register lives, or the settings of QVTACFG.ini when no text
 * is given, into a Location; no connection is made here. parseWhere sorts the text by its prefix
 * and hands a connection URI to parseUri, which reads each host with parseHost and pairs the
 * Patroni endpoints with the hosts by position. defaultLocation uses the same parseHost but is
 * lenient: it passes over an unreadable host and keeps the default for a wait out of range, where
 * parseWhere answers with a failure.
 */
#include "register/RegisterLocation.h"

#include "platform/os/SystemDir.h"
#include "register/LeaderProbe.h"
#include "platform/text/IniFile.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterMessages.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace rpt::reg {
namespace {

// Connection options a URI may carry through; anything else (password, passfile pointing
// elsewhere, host overrides hidden in options) is refused rather than guessed at.
constexpr const char* kAllowedOptions[] = {"sslmode",          "sslrootcert", "sslcert",
                                           "sslkey",           "sslcrl",      "connect_timeout",
                                           "application_name", "gssencmode",  "krbsrvname",
                                           "channel_binding",  "keepalives",  "keepalives_idle"};

// Limits a value to characters that need no quoting in a key=value pair: a space, a quote, a
// backslash or an equals sign fails it. An empty value passes, so a caller that needs one tests
// for it.
bool plainValue(const QString& v) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_./:~+-]*$"));
    return re.match(v).hasMatch();
}

QString bad(const QString& where) {
    return QString::fromUtf16(msg::kBadUri).arg(where);
}

// Splits one entry into host and port, leaving the port 0 when none is written. An IPv6 address
// must stand in brackets, because without them the text after the last colon is taken as the port.
// The host may come back empty; both callers test for that.
std::optional<PgHost> parseHost(const QString& text) {
    PgHost h;
    QString t = text;
    // [v6]:port or host:port
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close < 0) return std::nullopt;
        // In [::1]:5433 the bracket closes at index 4, so three characters from index 1 give ::1,
        // and the remaining :5433 loses its colon below.
        h.host = t.mid(1, close - 1);
        t = t.mid(close + 1);
        if (!t.isEmpty() && !t.startsWith(u':')) return std::nullopt;
        t = t.mid(1);
    } else {
        const qsizetype colon = t.lastIndexOf(u':');
        h.host = colon < 0 ? t : t.left(colon);
        t = colon < 0 ? QString() : t.mid(colon + 1);
    }
    // Decoded only after the split, so that an encoded colon is not taken for the port's
    // separator; plainValue then sees the decoded name.
    h.host = QUrl::fromPercentEncoding(h.host.toUtf8());
    if (!t.isEmpty()) {
        bool ok = false;
        h.port = t.toInt(&ok);
        // A written port of 0 is refused too, since 0 in PgHost means that none was given.
        if (!ok || h.port <= 0 || h.port > 65535) return std::nullopt;
    }
    if (!plainValue(h.host)) return std::nullopt;
    return h;
}

std::optional<Location> parseUri(const QString& where, QString* error) {
    const qsizetype scheme = where.indexOf(QLatin1String("://"));
    QString rest = where.mid(scheme + 3);
    Location loc;
    loc.engine = Engine::Postgres;
    QString query;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    QString path;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        path = rest.mid(slash + 1);
        rest = rest.left(slash);
    }
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = rest.left(at);
        rest = rest.mid(at + 1);
        // A bare colon marks a password part, even an empty one as in ann:@h1.
        if (userInfo.contains(u':')) {
            *error = QString::fromUtf16(msg::kPasswordInUri);
            return std::nullopt;
        }
        loc.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
    }
    if (!rest.isEmpty()) {
        for (const QString& part : rest.split(u',')) {
            const std::optional<PgHost> h = parseHost(part);
            if (!h || h->host.isEmpty()) {
                *error = bad(where);
                return std::nullopt;
            }
            loc.hosts.append(*h);
        }
    }
    loc.database = QUrl::fromPercentEncoding(path.toUtf8());
    const QUrlQuery params(query);
    QStringList endpoints;
    for (const auto& [key, rawValue] : params.queryItems(QUrl::FullyDecoded)) {
        const QString k = key.toLower();
        if (k == QLatin1String("password") || k == QLatin1String("passfile")) {
            *error = QString::fromUtf16(msg::kPasswordInUri);
            return std::nullopt;
        }
        if (k == QLatin1String("user")) {
            loc.user = rawValue;
            continue;
        }
        if (k == QLatin1String("dbname")) {
            loc.database = rawValue;
            continue;
        }
        if (k == QLatin1String("target_session_attrs")) continue;  // the walk checks itself
        if (k == QLatin1String("patroni")) {
            // Empty parts are kept, so h1:8008,,h3:8008 still counts three and the second host
            // simply has no endpoint.
            endpoints = rawValue.split(u',');
            continue;
        }
        if (k == QLatin1String("leader_wait")) {
            bool ok = false;
            loc.leaderWaitSeconds = rawValue.toInt(&ok);
            if (!ok || loc.leaderWaitSeconds < 0 || loc.leaderWaitSeconds > 3600) {
                *error = bad(where);
                return std::nullopt;
            }
            continue;
        }
        bool allowed = false;
        for (const char* a : kAllowedOptions) allowed = allowed || k == QLatin1String(a);
        // The key was lowered before the comparison and is stored that way: SSLMode=require is
        // kept as sslmode=require.
        if (!allowed || !plainValue(rawValue)) {
            *error = bad(where);
            return std::nullopt;
        }
        loc.options.append(k + u'=' + rawValue);
    }
    // Checked after the loop because the parameters user and dbname replace what stood before the
    // @ and after the slash.
    if (!plainValue(loc.user) || !plainValue(loc.database)) {
        *error = bad(where);
        return std::nullopt;
    }
    if (loc.hosts.isEmpty()) loc.hosts.append(PgHost{});
    // One endpoint per host, each well formed (an empty one: that host has none).
    if (!endpoints.isEmpty()) {
        if (endpoints.size() != loc.hosts.size()) {
            *error = QString::fromUtf16(msg::kRestCount)
                         .arg(endpoints.size())
                         .arg(loc.hosts.size());
            return std::nullopt;
        }
        for (qsizetype i = 0; i < endpoints.size(); ++i) {
            const QString r = endpoints[i].trimmed();
            if (!r.isEmpty() && !validRestEndpoint(r)) {
                *error = bad(where);
                return std::nullopt;
            }
            loc.hosts[i].rest = r;
        }
    }
    return loc;
}

}  // namespace

bool Location::hasRestEndpoints() const {
    for (const PgHost& h : hosts)
        if (!h.rest.isEmpty()) return true;
    return false;
}

// The first setting that applies wins: path, then service, then hosts. A port of 0 is left out,
// giving for example h1:5433,h2/rpt1106_register.
QString Location::display() const {
    if (engine == Engine::Sqlite) return sqlitePath;
    if (!service.isEmpty()) return QStringLiteral("service=") + service;
    QStringList names;
    for (const PgHost& h : hosts)
        names.append(h.port ? QStringLiteral("%1:%2").arg(h.host).arg(h.port) : h.host);
    return names.join(u',') + u'/' + database;
}

QString defaultSqlitePath() {
    return systemdir::userDataPath() + QStringLiteral("/register.sqlite");
}

// Prefixes are matched in lower case only, and other non-empty text is taken as an SQLite path.
// sqliteCreate stays false for such a path.
Result<Location> parseWhere(const QString& where) {
    if (where.startsWith(QLatin1String("postgresql://")) ||
        where.startsWith(QLatin1String("postgres://"))) {
        QString error;
        std::optional<Location> loc = parseUri(where, &error);
        if (!loc) return failed(error);
        return *loc;
    }
    if (where.startsWith(QLatin1String("service="))) {
        Location loc;
        loc.engine = Engine::Postgres;
        // Skips the 8 characters of "service="; the pattern below needs at least one character, so
        // an empty name fails.
        loc.service = where.mid(8);
        static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.-]+$"));
        if (!re.match(loc.service).hasMatch()) return failed(bad(where));
        return loc;
    }
    if (where.isEmpty()) return failed(bad(where));
    Location loc;
    loc.sqlitePath = where;
    return loc;
}

Location defaultLocation() {
    IniFile ini;
    ini.load(systemdir::file(QStringLiteral("QVTACFG.ini")));
    Location loc;
    for (int i = 1; i <= 30; ++i) {
        // One key serves both sections, so a gap in the numbering or a skipped host does not shift
        // an endpoint to another host.
        const QByteArray key = "apserver" + QByteArray::number(i);
        const QString value = QString::fromLatin1(ini.value("APServer", key)).trimmed();
        if (value.isEmpty()) continue;
        if (std::optional<PgHost> h = parseHost(value); h && !h->host.isEmpty()) {
            const QString rest = QString::fromLatin1(ini.value("Patroni", key)).trimmed();
            // Kept as written even when malformed: the writer then finds no leader and refuses,
            // rather than writing to a host it cannot check.
            h->rest = rest;
            loc.hosts.append(*h);
        }
    }
    if (loc.hosts.isEmpty()) {
        loc.hosts.clear();
        loc.sqlitePath = defaultSqlitePath();
        loc.sqliteCreate = true;  // the user's own register is made on first use
        return loc;
    }
    loc.engine = Engine::Postgres;
    const QString db = QString::fromLatin1(ini.value("Register", "Database")).trimmed();
    // A missing name and one that plainValue refuses both give the default, so the database is not
    // left empty here as it may be from a URI.
    loc.database = db.isEmpty() || !plainValue(db) ? QString::fromLatin1(kDefaultPgDatabase) : db;
    // The clerk is each user's own (data.ini's UserName, else the login name): a machine-wide
    // "User" would make every clerk on the machine the same one, and is not read.
    bool ok = false;
    const int wait = QString::fromLatin1(ini.value("Register", "LeaderWait")).trimmed().toInt(&ok);
    // An absent or unreadable number, or one such as 4000, leaves the 40 seconds set in Location.
    if (ok && wait >= 0 && wait <= 3600) loc.leaderWaitSeconds = wait;
    return loc;
}

}  // namespace rpt::reg
