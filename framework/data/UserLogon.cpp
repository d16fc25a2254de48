/*
 * Signs a user on and changes the signed-on user's password, on either of two kinds of engine.
 * Logon holds back a repeated try, raises OnLogon and hands the trimmed identifier and upper-cased
 * password to check, which picks checkPostgres or checkSqlite; both take the user's rights from
 * readUser. Success replaces m_signedOn, m_id and m_connection together, and ChangePassword works
 * from these, so it needs a successful Logon first. A refused try leaves an earlier sign-on as it
 * was. The failure counts live in the object and end with it.
 */
#include "framework/data/UserLogon.h"

#include "framework/data/QelUSER.h"
#include "framework/data/SecretText.h"

#include <QDateTime>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include "platform/data/PgApi.h"
#include "platform/data/SqlEngine.h"
#include <sodium.h>

namespace {

// With these three values failures 1 and 2 cost nothing, failures 3 to 7 cost 1000, 2000, 4000,
// 8000 and 16000 ms, and from the eighth on the cap of 30000 holds.
constexpr qint64 kFirstDelayMs = 1000;
constexpr qint64 kMaxDelayMs = 30000;
constexpr int kFreeFailures = 2;

// Users are the server's login roles where the engine has them, else rows of the users table.
bool signsOnAsRole(const QSqlDatabase& db) {
    return TSqlEngine(db).hasLoginRoles();
}

// sodium_init gives 0 on success, 1 when already initialised and -1 on failure, hence the test for
// >= 0. The answer is kept for the life of the process, so a failure is not tried again.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A hash of a password nobody has, verified for an unknown identifier so that it takes as long
// as a known one.
const QByteArray& dummyHash() {
    // Made once from a random UUID and reused: a fresh hash per call would add the cost of hashing
    // to the check it imitates.
    static const QByteArray h = TUserLogon::HashPassword(QUuid::createUuid().toString()).toUtf8();
    return h;
}

// Whether the server of the connection settings answers at all (no credentials needed): tells a
// refused logon from a server that is not there.
bool serverAnswers(const QSqlDatabase& db) {
    // These arrays own the bytes that the pointers in values refer to, so they must live until
    // PQpingParams returns.
    QByteArray host = db.hostName().toUtf8(), port = QByteArray::number(db.port()),
               name = db.databaseName().toUtf8();
    const char* keys[] = {"host", "port", "dbname", "connect_timeout", nullptr};
    // libpq falls back to its default for a null value, so an unset host, port or database is
    // passed as null. The entries must stay in the order of keys, and both arrays end with
    // nullptr.
    const char* values[] = {host.isEmpty() ? nullptr : host.constData(),
                            db.port() > 0 ? port.constData() : nullptr,
                            name.isEmpty() ? nullptr : name.constData(), "5", nullptr};
    // Only PQPING_OK counts: a server that is still starting up and rejects connections, or a
    // client library that does not load, reads as no server.
    return pq::load() && pq::PQpingParams(keys, values, 0) == PQPING_OK;
}

}  // namespace

qint64 TLogonClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

void TLogonClock::waitMs(qint64 ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Mouse and key events stay queued during the wait, so the user cannot start a second logon
    // from inside this loop, while painting and timers go on.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The user component and a given clock are borrowed, not owned, and must outlive this object; only
// the default clock belongs to it.
TUserLogon::TUserLogon(TCustomUSER* user, QString serverConnection, TLogonClock* clock)
    : m_user(user), m_server(std::move(serverConnection)), m_clock(clock) {
    if (!m_clock) {
        m_ownClock = std::make_unique<TLogonClock>();
        m_clock = m_ownClock.get();
    }
}

TUserLogon::~TUserLogon() {
    dropOwnConnection();
}

// Logon compares an answer's message with this text to decide whether the failure counts, so no
// refusal that should go uncounted may use the same text.
QString TUserLogon::WrongCredentialsText() {
    return QStringLiteral("使用者名稱或密碼錯誤，請重新輸入！");
}
QString TUserLogon::NoServerText() {
    return QStringLiteral("無法連線到資料庫伺服器，請洽系統管理員！");
}
QString TUserLogon::UserTableText() {
    return QStringLiteral("無法讀取使用者資料，請洽系統管理員！");
}
QString TUserLogon::PasswordsDifferText() {
    return QStringLiteral("新密碼與確認密碼不相同，請重新輸入！");
}
QString TUserLogon::EmptyPasswordText() {
    return QStringLiteral("新密碼不可空白！");
}
QString TUserLogon::NotSignedOnText() {
    return QStringLiteral("請先以使用者名稱及密碼登入！");
}
QString TUserLogon::ChangeFailedText() {
    return QStringLiteral("密碼變更失敗，請洽系統管理員！");
}

bool TUserLogon::IsPlainIdentifier(const QString& name) {
    // One optional dot is allowed: "users" and "app.users" pass, while "a.b.c", "1a", "user name"
    // and empty text do not.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

QString TUserLogon::HashPassword(const QString& password) {
    if (!sodiumReady()) return {};
    // VerifyPassword upper-cases in the same way, so "abc" and "ABC" are one password. Changing
    // this in one place alone would make stored hashes stop matching.
    const QByteArray pw = password.toUpper().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The library puts a random salt and the cost settings into the string, so hashing one
    // password twice gives two different texts and hashes cannot be compared with each other. It
    // fails when the memory cannot be had; the empty result is then treated as a failed change by
    // ChangePassword.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool TUserLogon::VerifyPassword(const QString& hash, const QString& password) {
    if (!sodiumReady()) return false;
    // crypto_pwhash_STRBYTES includes the ending zero, so a genuine hash string is shorter than
    // it; the size test below relies on that.
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = password.toUpper().toUtf8();
    // Anything but a hash string of the library (clear text, a coded password) never matches.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES || !h.startsWith("$argon2")) {
        // Takes as long as a real check, so the answer's time says nothing.
        [[maybe_unused]] const int same = crypto_pwhash_str_verify(
            dummyHash().constData(), pw.constData(), static_cast<unsigned long long>(pw.size()));
        return false;
    }
    // Salt and costs are read from the stored string, so hashes made with other cost settings
    // still verify after the constants in HashPassword change.
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

// Time already passed since the last failure is taken off the delay. With 5 failures the delay is
// 4000 ms; asked 1500 ms after the last one, the answer is 2500, and after 4000 ms or more it is
// 0.
qint64 TUserLogon::nextWaitMs(const QString& id) const {
    const Failures f = m_failures.value(id.trimmed());
    if (f.count <= kFreeFailures) return 0;
    qint64 delay = kFirstDelayMs;
    // Doubles once for each failure beyond the third and stops at the cap, so a large count cannot
    // overflow the delay.
    for (int i = kFreeFailures + 1; i < f.count && delay < kMaxDelayMs; ++i) delay *= 2;
    delay = qMin(delay, kMaxDelayMs);
    const qint64 since = m_clock->nowMs() - f.lastMs;
    return qMax<qint64>(0, delay - since);
}

// A successful Logon empties the component's password, so the program must set it again before
// calling this another time.
TLogonResult TUserLogon::LogonAsSet() {
    return Logon(m_user->ID(), m_user->Password());
}

TLogonResult TUserLogon::Logon(const QString& idTyped, const QString& password) {
    const QString id = idTyped.trimmed();
    // The identifier is trimmed before it becomes the key, so " amy" and "amy" share one count.
    const qint64 wait = nextWaitMs(id);
    if (wait > 0) m_clock->waitMs(wait);
    m_user->DoLogon();
    QString upper = password.toUpper();
    TLogonResult r = check(id, upper);
    SecretText::wipe(upper);
    r.waitedMs = wait;
    if (!r.ok) {
        // Only a refused identifier or password counts; a server that is away does not.
        if (r.message == WrongCredentialsText()) {
            // Creates the entry on the first failure. The time is taken after the check, so the
            // next delay runs from the refusal and not from the start of the try.
            Failures& f = m_failures[id];
            ++f.count;
            f.lastMs = m_clock->nowMs();
        }
        return r;
    }
    m_failures.remove(id);
    m_user->setID(id);
    // The secret is not kept once it has served.
    m_user->setPassword(QString());
    // Raised last, when the ID, the rights and the connection name are already in place for a
    // handler to use.
    m_user->DoLogonSuccess();
    return r;
}

TLogonResult TUserLogon::check(const QString& id, const QString& password) {
    TLogonResult r;
    // These names are put into SQL text, where they cannot be bound, so they are checked before a
    // statement is built. PASSWORD_FIELD is left to checkSqlite, since the role path does not read
    // that column.
    if (!IsPlainIdentifier(m_user->TableName()) || !IsPlainIdentifier(m_user->ID_FIELD()) ||
        !IsPlainIdentifier(m_user->ROLE_FIELD()) || !IsPlainIdentifier(m_user->RoleTableName()) ||
        !IsPlainIdentifier(m_user->ROLE_ID_FIELD()) || !IsPlainIdentifier(m_user->RIGHTS_FIELD())) {
        r.message = UserTableText();
        return r;
    }
    if (id.isEmpty()) {
        r.message = WrongCredentialsText();
        return r;
    }
    // The false only looks the connection up without opening it: on the role path it serves merely
    // as a template for the user's own connection.
    const QSqlDatabase db = QSqlDatabase::database(m_server, false);
    if (!db.isValid()) {
        r.message = NoServerText();
        return r;
    }
    return signsOnAsRole(db) ? checkPostgres(id, password) : checkSqlite(id, password);
}

// The row starts as Unreadable, so a failed prepare or exec is told apart from a query that ran
// and found no user.
TUserLogon::UserRow TUserLogon::readUser(const QSqlDatabase& db, const QString& id,
                                         bool withHash) const {
    UserRow row;
    // The names are the program's own constants, checked as plain identifiers; the identifier
    // typed by the user is a bound value.
    const QString sql =
        QStringLiteral("SELECT %1, r.%2 FROM %3 u LEFT JOIN %4 r ON r.%5 = u.%6 WHERE u.%7 = ?")
            .arg(
                withHash ? QStringLiteral("u.") + m_user->PASSWORD_FIELD() : QStringLiteral("NULL"),
                m_user->RIGHTS_FIELD(), m_user->TableName(), m_user->RoleTableName(),
                m_user->ROLE_ID_FIELD(), m_user->ROLE_FIELD(), m_user->ID_FIELD());
    QSqlQuery q(db);
    // Only the first row is read, so the driver need not keep rows for moving back.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) return row;
    q.addBindValue(id);
    if (!q.exec()) return row;
    if (!q.next()) {
        row.state = UserRow::NoSuchUser;
        return row;
    }
    row.state = UserRow::Found;
    row.hash = q.value(0).toString();
    // A user whose role is missing signs on with no rights.
    row.rights = q.value(1).isNull() ? 0 : static_cast<quint8>(q.value(1).toInt() & urAll);
    return row;
}

TLogonResult TUserLogon::checkSqlite(const QString& id, const QString& password) {
    TLogonResult r;
    if (!IsPlainIdentifier(m_user->PASSWORD_FIELD())) {
        r.message = UserTableText();
        return r;
    }
    // Unlike the lookup in check, this one opens the connection if it is closed; isOpen then tells
    // whether that worked.
    QSqlDatabase db = QSqlDatabase::database(m_server);
    if (!db.isOpen()) {
        r.message = NoServerText();
        return r;
    }
    const UserRow row = readUser(db, id, true);
    if (row.state == UserRow::Unreadable) {
        r.message = UserTableText();
        return r;
    }
    const bool found = row.state == UserRow::Found;
    // Runs for an unknown user too, with an empty hash that sends VerifyPassword to its dummy
    // check. Returning early for such a user would make the answer noticeably faster.
    const bool match = VerifyPassword(found ? row.hash : QString(), password);
    if (!found || !match) {
        r.message = WrongCredentialsText();
        return r;
    }
    // Must come before the assignments below, because it clears m_connection and m_signedOn.
    dropOwnConnection();
    m_signedOn = true;
    m_id = id;
    m_connection = m_server;
    m_user->setRights(row.rights);
    r.ok = true;
    r.connectionName = m_connection;
    return r;
}

TLogonResult TUserLogon::checkPostgres(const QString& id, const QString& password) {
    TLogonResult r;
    const QSqlDatabase tmpl = QSqlDatabase::database(m_server, false);
    // The random part keeps the name apart from that of an earlier sign-on, whose connection stays
    // usable until the new one has succeeded.
    const QString name = m_server + QStringLiteral(":user:") + QUuid::createUuid().toString();
    bool opened = false;
    UserRow row;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(tmpl, name);
        db.setUserName(id);
        QString options = db.connectOptions();
        // A timeout set by the program is kept; otherwise 5 seconds is added, after a semicolon
        // when other options exist. Options take effect only when the connection opens, so this
        // precedes openWith.
        if (!options.contains(QLatin1String("connect_timeout")))
            options += (options.isEmpty() ? QString() : QStringLiteral(";")) +
                       QStringLiteral("connect_timeout=5");
        db.setConnectOptions(options);
        // The password reaches libpq alone, from one locked place cleared when it goes.
        opened = SecretText(password).openWith(db);
        if (opened) {
            row = readUser(db, id, false);
        } else {
            r.message = serverAnswers(db) ? WrongCredentialsText() : NoServerText();
        }
    }
    if (opened && row.state == UserRow::Found) {
        dropOwnConnection();
        m_signedOn = true;
        m_id = id;
        m_connection = name;
        m_ownConnection = true;
        m_user->setRights(row.rights);
        r.ok = true;
        r.connectionName = name;
        return r;
    }
    // Reached when the open failed or no user row was found. The inner block has ended by now, so
    // no handle still uses the connection, which removeDatabase requires.
    QSqlDatabase::removeDatabase(name);
    // A database role that is not a user of the program is refused like a wrong password.
    if (opened)
        r.message = row.state == UserRow::Unreadable ? UserTableText() : WrongCredentialsText();
    return r;
}

// Closes and removes only a connection that checkPostgres opened; after a sign-on through the
// program's own connection that one is merely forgotten and stays open.
void TUserLogon::dropOwnConnection() {
    if (m_ownConnection) {
        {
            // The handle lives in its own block so that it is gone before removeDatabase, which
            // otherwise warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_ownConnection = false;
    m_connection.clear();
    m_signedOn = false;
}

TLogonResult TUserLogon::ChangePassword(const QString& p1, const QString& p2) {
    TLogonResult r;
    QString a = p1.toUpper(), b = p2.toUpper();
    // Clears both upper-cased copies on each way out, the early returns included.
    const auto wiped = qScopeGuard([&] {
        SecretText::wipe(a);
        SecretText::wipe(b);
    });
    // Compared after upper-casing, so "Abc" and "aBC" agree. Once they are equal, testing a alone
    // for emptiness covers both.
    if (a != b) {
        r.message = PasswordsDifferText();
        return r;
    }
    if (a.isEmpty()) {
        r.message = EmptyPasswordText();
        return r;
    }
    if (!m_signedOn) {
        r.message = NotSignedOnText();
        return r;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.isOpen()) {
        r.message = NoServerText();
        return r;
    }
    r.connectionName = m_connection;
    if (signsOnAsRole(db)) {
        // The handle belongs to db and is not to be closed here.
        PGconn* conn = TSqlEngine::postgresHandle(db);
        if (!conn || !pq::load()) {
            r.message = ChangeFailedText();
            return r;
        }
        // The role name goes into the verifier call as well as the statement, because some
        // password schemes mix it into the result. The null algorithm there makes libpq follow the
        // server's password_encryption setting.
        const QByteArray user = m_id.toUtf8();
        QByteArray pw = a.toUtf8();
        // The server's own verifier of the new password: the clear text never travels as SQL
        // text nor reaches the server's statement log.
        char* verifier = pq::PQencryptPasswordConn(conn, pw.constData(), user.constData(), nullptr);
        sodium_memzero(pw.data(), size_t(pw.size()));
        if (!verifier) {
            r.message = ChangeFailedText();
            return r;
        }
        // ALTER ROLE takes no bound parameters, so both values are put into the text. The results
        // already carry their quotes, and each is null on failure.
        char* lit = pq::PQescapeLiteral(conn, verifier, strlen(verifier));
        char* ident = pq::PQescapeIdentifier(conn, user.constData(), static_cast<size_t>(user.size()));
        pq::PQfreemem(verifier);
        bool done = false;
        if (lit && ident) {
            QSqlQuery q(db);
            done = q.exec(QStringLiteral("ALTER ROLE ") + QString::fromUtf8(ident) +
                          QStringLiteral(" PASSWORD ") + QString::fromUtf8(lit));
        }
        // Freed separately, since one of the two may have been made when the other failed.
        if (lit) pq::PQfreemem(lit);
        if (ident) pq::PQfreemem(ident);
        if (!done) r.message = ChangeFailedText();
        r.ok = done;
        return r;
    }
    const QString hash = HashPassword(a);
    QSqlQuery q(db);
    // The chain stops at the first failure. The values are bound in the order of the placeholders,
    // hash then identifier, and exactly one changed row counts as success: if the user's row has
    // gone, 0 rows change and the failure text is given.
    const bool done =
        !hash.isEmpty() && IsPlainIdentifier(m_user->PASSWORD_FIELD()) &&
        q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                      .arg(m_user->TableName(), m_user->PASSWORD_FIELD(), m_user->ID_FIELD())) &&
        (q.addBindValue(hash), q.addBindValue(m_id), q.exec()) && q.numRowsAffected() == 1;
    if (!done) r.message = ChangeFailedText();
    r.ok = done;
    return r;
}
