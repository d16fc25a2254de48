// One clerk's session with the register: where it lives, the clerk's logon, and the
// application-server objects the window's data cores work through.
// - SQLite: the program's own connection to the file holds the clerks' table; an empty file
//   gets its schema and, before anyone can sign on, its first supervisor (主管) with a password
//   chosen then.
// - PostgreSQL: the clerk signs on as the clerk's own database user (the hosts walked in
//   order until one answers); every further connection is made as that user through the
//   register's connection, whose broker passes over a host that is down or read-only.
// The signed-on clerk's password stays in this object's locked memory only, for the
// reconnections after a lost connection; it is never written anywhere, and the process cannot
// be dumped while the session lives.
#pragma once

#include "framework/data/QelUSER.h"
#include "framework/data/SecretText.h"
#include "framework/data/ServerFactory.h"
#include "framework/data/UserLogon.h"
#include "register/RegisterConnection.h"
#include "register/RegisterEngine.h"
#include "register/RegisterLocation.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TSelectStatements;

namespace rpt::reg {

class RegisterSession : public IServerFactory {
public:
    explicit RegisterSession(Location location);
    ~RegisterSession() override;

    const Location& location() const { return location_; }
    RegisterEngine engine() const { return RegisterEngine(location_.engine); }

    // Opens what the logon needs (SQLite: the file, its schema made or brought up to date);
    // false with *error.
    bool prepare(QString* error);
    // What the clerk should know about the register opened (a file others may read).
    QStringList warnings() const { return main_ ? main_->warnings() : QStringList(); }

    // SQLite: no clerk yet, the first supervisor must be made before the logon.
    bool needsFirstSupervisor();
    bool createFirstSupervisor(const QString& name, const QString& password, const QString& confirm,
                               QString* error);

    // The user component the logon signs on (its tables are the register's clerks).
    TCustomUSER* user() { return &user_; }
    TUserLogon* logon() { return logon_.get(); }
    // Signs on; on PostgreSQL each host is tried until one answers.
    TLogonResult Logon(const QString& id, const QString& password);
    bool signedOn() const { return !clerk_.isEmpty(); }
    QString clerk() const { return clerk_; }
    // The signed-on clerk's register role (檢視, 承辦, 主管).
    QString role() const { return role_; }
    // The clerk changed the password (through the logon): reconnections use the new one.
    void passwordChanged(const QString& password);
    // Whether a password is held for reconnections (PostgreSQL, signed on).
    bool holdsPassword() const { return password_ && !password_->isEmpty(); }

    // A new connection to the register as the signed-on clerk; nullptr with *error.
    std::unique_ptr<Connection> openConnection(Purpose purpose, QString* error);
    // Told when a writer waits for a leader to be named (a failover under way).
    void setWaitingNotice(std::function<void(const QString&)> notice) {
        waitingNotice_ = std::move(notice);
    }

    // The application-server objects of the window's connection component.
    std::unique_ptr<IAppServer> createServer(const QString& computerName, const QString& classId,
                                             TServerStatus* status) override;

    // The provider names of the window's cores.
    static QString applicationProvider();
    static QString factoriesProvider();
    static QString seriesProvider();
    static QString codesProvider();
    static QString reportsProvider();
    static QString certificatesProvider();
    static QString historyProvider();

private:
    void configureUser();
    void keepPassword(const QString& password);
    // PostgreSQL: the logon's template connection (not opened) on the host.
    void setTemplateHost(const PgHost* host);

    Location location_;
    TCustomUSER user_;
    std::function<void(const QString&)> waitingNotice_;
    // Whether the window's server objects work on the program's own connection (SQLite).
    bool sharesConnection() const;

    std::shared_ptr<Connection> main_;  // SQLite: the program's own connection
    std::shared_ptr<TSelectStatements> mainSelects_;  // the window's selects kept on it
    QString templateName_;              // PostgreSQL: the logon's template connection
    std::unique_ptr<TUserLogon> logon_;
    QString clerk_;
    QString role_;
    // PostgreSQL: the signed-on clerk's, in its one locked place, for reconnections.
    std::shared_ptr<SecretText> password_;
    // From prepare() on the process cannot be dumped: the password typed at sign-on passes
    // through the dialog's widgets, whose copies are freed without being cleared.
    std::optional<SecretText::Guard> notDumpable_;
};

}  // namespace rpt::reg
