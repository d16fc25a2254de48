/*
 * Holds one clerk's sign-on to the register and hands the window the data servers it works on.
 * prepare comes first and picks one of two ways: where clerks are rows of the register, one open
 * connection is shared by the logon and the windows; where they are server roles, an unopened
 * template connection serves the logon, and each data server gets a connection of its own under
 * the clerk's name and kept password. Logon then fixes the clerk, on whom openConnection and
 * createServer depend. Transactions started through a data server run under a LeaderGuard.
 */
#include "register/gui/RegisterSession.h"

#include "platform/data/TSqlAppServer.h"
#include "register/RegisterMessages.h"
#include "register/RegisterSchema.h"
#include "register/RegisterStatus.h"
#include "register/RegisterTables.h"
#include "register/RegisterUsers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

namespace rpt::reg {
namespace {

// The connection outlives the server object that works on it: a base made first, gone last.
struct ConnectionHolder {
    explicit ConnectionHolder(std::shared_ptr<Connection> c) : connection(std::move(c)) {}
    std::shared_ptr<Connection> connection;
};

// The window's transactions, held under the same guard as the command-line tool's writes from
// their start to their commit or rollback: a commit that a former leader holds is cut, and the
// save fails as a lost connection (its outcome read again on the new leader).
class GuardedDataBase : public IDataBase {
public:
    GuardedDataBase(IDataBase& inner, Connection& c) : inner_(inner), c_(c) {}
    TServerStatus StartTransaction() override {
        // The guard is taken before the transaction starts; a further start while one is held
        // keeps the same guard.
        if (!guard_) guard_.emplace(c_);
        return ended(inner_.StartTransaction());
    }
    TServerStatus Commit() override { return ended(inner_.Commit()); }
    TServerStatus Rollback() override { return ended(inner_.Rollback()); }
    bool InTransaction() const override { return inner_.InTransaction(); }

private:
    // Drops the guard as soon as the inner database is out of its transaction, whatever the call
    // returned. A start that fails lets go at once, while a commit that fails with the transaction
    // still open keeps the guard until the rollback.
    TServerStatus ended(TServerStatus st) {
        if (!inner_.InTransaction()) guard_.reset();
        return st;
    }
    IDataBase& inner_;
    Connection& c_;
    std::optional<LeaderGuard> guard_;
};

class RegisterAppServer : private ConnectionHolder, public TSqlAppServer {
public:
    // The second base reads the connection member, not the parameter c, which has been moved from
    // by then.
    explicit RegisterAppServer(std::shared_ptr<Connection> c,
                               std::shared_ptr<TSelectStatements> selects = nullptr)
        : ConnectionHolder(std::move(c)), TSqlAppServer(connection->db()) {
        ShareSelects(std::move(selects));
        server_ = connection->serverName();
        // Each provider names its table and the key columns that identify a row: the application
        // by its number, its detail rows by number and position, the history by an id of its own.
        RegisterProvider(RegisterSession::applicationProvider(), QStringLiteral("application"),
                         {QStringLiteral("regnum")});
        RegisterProvider(RegisterSession::factoriesProvider(), QStringLiteral("factories"),
                         {QStringLiteral("regnum"), QStringLiteral("pos")});
        RegisterProvider(RegisterSession::seriesProvider(), QStringLiteral("series_models"),
                         {QStringLiteral("regnum"), QStringLiteral("pos")});
        RegisterProvider(RegisterSession::codesProvider(), QStringLiteral("classification_codes"),
                         {QStringLiteral("regnum"), QStringLiteral("pos")});
        RegisterProvider(RegisterSession::reportsProvider(), QStringLiteral("test_reports"),
                         {QStringLiteral("regnum"), QStringLiteral("pos")});
        RegisterProvider(RegisterSession::certificatesProvider(), QStringLiteral("certificates"),
                         {QStringLiteral("regnum"), QStringLiteral("pos")});
        RegisterProvider(RegisterSession::historyProvider(), QStringLiteral("status_history"),
                         {QStringLiteral("id")});
    }
    // The host and port actually reached (the broker may have passed over the first host).
    QString GetServerName() const override { return server_; }
    // Returns the guarded wrapper in place of the base's database, so that callers starting a
    // transaction here take the guard without knowing of it.
    IDataBase* dataBase() override { return &guarded_; }

private:
    QString server_;
    // The qualified call reaches the base's own database. An unqualified one would pick the
    // override above and make the wrapper wrap itself.
    GuardedDataBase guarded_{*TSqlAppServer::dataBase(), *connection};
};

}  // namespace

RegisterSession::RegisterSession(Location location) : location_(std::move(location)) {
    configureUser();
}

// The logon goes first, as it works on main_ or the template by connection name. Resetting main_
// gives up only the session's share: a data server still alive keeps that connection open.
RegisterSession::~RegisterSession() {
    logon_.reset();
    mainSelects_.reset();  // its statements go before the connection they run on
    main_.reset();
    password_.reset();
    if (!templateName_.isEmpty()) QSqlDatabase::removeDatabase(templateName_);
}

void RegisterSession::configureUser() {
    user_.setTableName(QStringLiteral("clerk"));
    user_.setID_FIELD(QStringLiteral("name"));
    // With server roles no password column is named, as the database server checks the password
    // itself.
    if (!engine().clerksAreServerRoles()) user_.setPASSWORD_FIELD(QStringLiteral("password"));
    user_.setROLE_FIELD(QStringLiteral("role"));
    user_.setRoleTableName(QStringLiteral("clerk_role"));
    user_.setROLE_ID_FIELD(QStringLiteral("role"));
    user_.setRIGHTS_FIELD(QStringLiteral("rights"));
    user_.setLoginPrompt(true);
    user_.setErrorHalt(false);
    user_.setRights(0);  // nothing until signed on
}

QString RegisterSession::applicationProvider() {
    return QStringLiteral("APPLICATION");
}
QString RegisterSession::factoriesProvider() {
    return QStringLiteral("FACTORIES");
}
QString RegisterSession::codesProvider() {
    return QStringLiteral("CODES");
}
QString RegisterSession::reportsProvider() {
    return QStringLiteral("REPORTS");
}
QString RegisterSession::certificatesProvider() {
    return QStringLiteral("CERTIFICATES");
}
QString RegisterSession::historyProvider() {
    return QStringLiteral("HISTORY");
}
QString RegisterSession::seriesProvider() {
    return QStringLiteral("SERIES");
}

// Must succeed before Logon can work: on failure logon_ stays unset, and Logon then answers with
// the no-server text.
bool RegisterSession::prepare(QString* error) {
    if (!notDumpable_) notDumpable_.emplace();
    if (!engine().clerksAreServerRoles()) {
        main_ = std::make_shared<Connection>();
        mainSelects_ = std::make_shared<TSelectStatements>();
        if (!main_->open(location_, Purpose::Write)) {
            *error = main_->error();
            main_.reset();
            return false;
        }
        // The file is the clerk's own (or the office's): it is made and kept up to date here.
        if (const Result<> r = ensureSchema(*main_, true); !r) {
            *error = r.message();
            main_.reset();
            return false;
        }
        logon_ = std::make_unique<TUserLogon>(&user_, main_->db().connectionName());
        return true;
    }
    // This connection is only registered here, not opened. The random part of its name keeps two
    // sessions in one program from sharing, and overwriting, each other's settings.
    templateName_ = QStringLiteral("rpt1106-register-logon-") + QUuid::createUuid().toString();
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), templateName_);
    setTemplateHost(location_.hosts.isEmpty() ? nullptr : &location_.hosts.first());
    logon_ = std::make_unique<TUserLogon>(&user_, templateName_);
    return true;
}

// Points the template at one host without opening it. A missing port becomes -1, the driver's
// default, and the service leads the options: service "reg" with the option "connect_timeout=5"
// gives "service=reg;connect_timeout=5".
void RegisterSession::setTemplateHost(const PgHost* host) {
    QSqlDatabase db = QSqlDatabase::database(templateName_, false);
    QStringList options = location_.options;
    if (!location_.service.isEmpty())
        options.prepend(QStringLiteral("service=") + location_.service);
    db.setHostName(host ? host->host : QString());
    db.setPort(host && host->port ? host->port : -1);
    if (!location_.database.isEmpty()) db.setDatabaseName(location_.database);
    db.setConnectOptions(options.join(u';'));
}

// False also when there is no shared connection or the count cannot be read; the sign-on then goes
// straight to the logon form.
bool RegisterSession::needsFirstSupervisor() {
    if (!main_) return false;
    QSqlQuery q(main_->db());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM clerk")) && q.next() &&
           q.value(0).toInt() == 0;
}

bool RegisterSession::createFirstSupervisor(const QString& name, const QString& password,
                                            const QString& confirm, QString* error) {
    if (!main_) {
        *error = TUserLogon::NoServerText();
        return false;
    }
    if (password.isEmpty()) {
        *error = TUserLogon::EmptyPasswordText();
        return false;
    }
    // Compared without regard to case, so "Ab1" and "aB1" count as the same password.
    if (password.toUpper() != confirm.toUpper()) {
        *error = TUserLogon::PasswordsDifferText();
        return false;
    }
    const ClerkRole* chief = findClerkRole(QStringLiteral("主管"));
    const Result<> r = addClerk(*main_, name.trimmed(), *chief, password);
    if (!r) *error = r.message();
    return r.ok();
}

TLogonResult RegisterSession::Logon(const QString& id, const QString& password) {
    TLogonResult r;
    if (!logon_) {
        r.message = TUserLogon::NoServerText();
        return r;
    }
    if (location_.hosts.size() <= 1) {
        r = logon_->Logon(id, password);
    } else {
        // A host that does not answer is passed over; a refused password is final.
        for (const PgHost& h : location_.hosts) {
            setTemplateHost(&h);
            r = logon_->Logon(id, password);
            // Only the no-server text moves on to the next host. With hosts A, B and C, if A does
            // not answer and B refuses the password, B's refusal is the result and C is not asked.
            // If none answers, the last host's result stands.
            if (r.ok || r.message != TUserLogon::NoServerText()) break;
        }
    }
    if (r.ok) {
        clerk_ = id.trimmed();
        if (engine().clerksAreServerRoles()) keepPassword(password);
        // SQLite: the file's triggers record this clerk and ask this clerk's role.
        if (main_) {
            // A clerk the register does not accept is forgotten again, and the logon fails
            // although the password was right.
            if (const Result<> used = useRegisterUser(*main_, clerk_); !used) {
                clerk_.clear();
                r.ok = false;
                r.message = used.message();
                return r;
            }
        }
        // Read only after useRegisterUser has set the user on the connection. Without main_ the
        // role stays empty here, and openConnection looks it up.
        if (main_) role_ = main_->registerUser().role;
    }
    return r;
}

// Keeps the password in upper case ("Ab1" as "AB1") for the connections opened later, and wipes
// the working copy. A new object replaces the old one, so a holder of the old one sees no change.
void RegisterSession::keepPassword(const QString& password) {
    QString upper = password.toUpper();
    password_ = std::make_shared<SecretText>(upper);
    SecretText::wipe(upper);
}

void RegisterSession::passwordChanged(const QString& password) {
    if (engine().clerksAreServerRoles()) keepPassword(password);
}

// Opens a further connection as the signed-on clerk; null with *error set when any step fails. The
// user name goes into a copy of the location, leaving the session's own as configured.
std::unique_ptr<Connection> RegisterSession::openConnection(Purpose purpose, QString* error) {
    if (!signedOn()) {
        *error = TUserLogon::NotSignedOnText();
        return nullptr;
    }
    Location loc = location_;
    if (engine().clerksAreServerRoles()) loc.user = clerk_;
    auto c = std::make_unique<Connection>();
    c->setPassword(password_);
    c->setWaitingNotice(waitingNotice_);
    if (!c->open(loc, purpose)) {
        *error = c->error();
        // The hosts tried follow the error, one to a line.
        if (!c->tried().isEmpty()) *error += u'\n' + c->tried().join(u'\n');
        return nullptr;
    }
    if (const Result<> used = useRegisterUser(*c, clerk_); !used) {
        *error = used.message();
        return nullptr;
    }
    // Looked up on the first connection that finds the role empty; later connections reuse it.
    if (role_.isEmpty()) {
        const Result<QString> role = clerkRoleName(*c, clerk_);
        if (!role) {
            *error = role.message();
            return nullptr;
        }
        role_ = *role;
    }
    return c;
}

bool RegisterSession::sharesConnection() const {
    return main_ && signedOn();
}

std::unique_ptr<IAppServer> RegisterSession::createServer(const QString&, const QString&,
                                                          TServerStatus* status) {
    // SQLite: the window works on the program's own connection to the file, which is open
    // with its schema read already (a connection of its own would read the schema again).
    // Its selects stay prepared for the next window (or reconnection) on it.
    if (sharesConnection()) return std::make_unique<RegisterAppServer>(main_, mainSelects_);
    // Also reached with a shared connection when nobody is signed on; openConnection then refuses
    // with the not-signed-on text. The reason is passed on only if the caller gave a status.
    QString error;
    std::unique_ptr<Connection> c = openConnection(Purpose::Write, &error);
    if (!c) {
        if (status) *status = TServerStatus::failure(error);
        return nullptr;
    }
    // This server is the connection's sole owner, so the connection ends with it, and no prepared
    // selects are shared.
    return std::make_unique<RegisterAppServer>(std::move(c));
}

}  // namespace rpt::reg
