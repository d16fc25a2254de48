// Users and roles: a role carries four rights (add, modify, delete, query) and tells the objects
// registered with it when it changes; a user component names the signed-on person, the tables
// its logon reads, and owns its role. Passwords are kept upper-cased; CodePassword is the
// framework's reversible coding of a password (never used to store one: see TUserLogon).
#pragma once

#include "platform/os/VclErrors.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TDataSet;
class TUSERRole;

// A right the role does not grant.
class EUserRole : public EVclError {
public:
    using EVclError::EVclError;
};

// Role right bits.
enum TUserRight : quint8 { urAdd = 1, urModify = 2, urDelete = 4, urQuery = 8, urAll = 15 };

// Receives the changes of the roles it is attached to. Detaches itself when destroyed.
class TUSERRoleNotify {
public:
    using THandler = std::function<void(TUSERRole* role)>;
    explicit TUSERRoleNotify(THandler handler = {}) : OnRoleChange(std::move(handler)) {}
    ~TUSERRoleNotify();
    TUSERRoleNotify(const TUSERRoleNotify&) = delete;
    TUSERRoleNotify& operator=(const TUSERRoleNotify&) = delete;

    THandler OnRoleChange;
    // The role this notify is attached to, or nullptr.
    TUSERRole* role() const { return m_role; }

private:
    friend class TUSERRole;
    TUSERRole* m_role = nullptr;
};

class TUSERRole {
public:
    TUSERRole() = default;
    ~TUSERRole();
    TUSERRole(const TUSERRole&) = delete;
    TUSERRole& operator=(const TUSERRole&) = delete;

    // Bit flags of TUserRight; a new role has all four.
    quint8 Rights() const { return m_rights; }
    // Stores the rights (only the four right bits); the owner announces the change.
    void setRights(quint8 rights) { m_rights = rights & urAll; }
    bool Has(TUserRight right) const { return (m_rights & right) != 0; }

    // Adds the notify once (leaving any other role it was attached to) and calls it at once.
    void Attach(TUSERRoleNotify* notify);
    void Detach(TUSERRoleNotify* notify);
    // Calls every listener's handler, in registration order.
    void Notify();

private:
    quint8 m_rights = urAll;
    QList<TUSERRoleNotify*> m_listeners;
};

class TCustomUSER : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE setTableName)
    Q_PROPERTY(QString ID_FIELD READ ID_FIELD WRITE setID_FIELD)
    Q_PROPERTY(QString PASSWORD_FIELD READ PASSWORD_FIELD WRITE setPASSWORD_FIELD)
    Q_PROPERTY(QString ROLE_FIELD READ ROLE_FIELD WRITE setROLE_FIELD)
    Q_PROPERTY(QString RoleTableName READ RoleTableName WRITE setRoleTableName)
    Q_PROPERTY(QString ROLE_ID_FIELD READ ROLE_ID_FIELD WRITE setROLE_ID_FIELD)
    Q_PROPERTY(QString RIGHTS_FIELD READ RIGHTS_FIELD WRITE setRIGHTS_FIELD)
    Q_PROPERTY(QString ID READ ID WRITE setID)
    Q_PROPERTY(QString Password READ Password WRITE setPassword)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE setLoginPrompt)
    Q_PROPERTY(bool ErrorHalt READ ErrorHalt WRITE setErrorHalt)

public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    // (Sender, DataSet): the signed-on user's row of the user table.
    using TUserDataEvent = std::function<void(QObject* sender, TDataSet* dataSet)>;

    explicit TCustomUSER(QObject* owner = nullptr);
    ~TCustomUSER() override;

    // The user table: one row per user with its identifier, the role it plays and (on
    // SQLite) the password's salted hash.
    QString TableName() const { return m_tableName; }
    void setTableName(const QString& v) { m_tableName = v; }
    QString ID_FIELD() const { return m_idField; }
    void setID_FIELD(const QString& v) { m_idField = v; }
    QString PASSWORD_FIELD() const { return m_passwordField; }
    void setPASSWORD_FIELD(const QString& v) { m_passwordField = v; }
    // The user table's column naming the user's role ("ROLE_ID" unless set).
    QString ROLE_FIELD() const { return m_roleField; }
    void setROLE_FIELD(const QString& v) { m_roleField = v; }
    // The role table beside it: the role's key and its right bits ("ROLES", "ROLE_ID",
    // "RIGHTS" unless set).
    QString RoleTableName() const { return m_roleTable; }
    void setRoleTableName(const QString& v) { m_roleTable = v; }
    QString ROLE_ID_FIELD() const { return m_roleIdField; }
    void setROLE_ID_FIELD(const QString& v) { m_roleIdField = v; }
    QString RIGHTS_FIELD() const { return m_rightsField; }
    void setRIGHTS_FIELD(const QString& v) { m_rightsField = v; }

    QString ID() const { return m_id; }
    void setID(const QString& v) { m_id = v; }
    QString Password() const { return m_password; }
    // Stored upper-cased.
    void setPassword(const QString& v) { m_password = v.toUpper(); }

    // With LoginPrompt the logon asks in its dialog; without it, it signs on with ID and
    // Password as the program set them.
    bool LoginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    // With ErrorHalt a logon that is given up (the dialog's "結束", or a program logon that
    // fails) ends the program; without it the program goes on with no user signed on.
    bool ErrorHalt() const { return m_errorHalt; }
    void setErrorHalt(bool on) { m_errorHalt = on; }

    TUSERRole* Role() const { return m_role.get(); }
    // Sets the role's rights and announces the change (RoleChanged).
    void setRights(quint8 rights);

    // Raised before an identifier and password are checked.
    TNotifyEvent OnLogon;
    // Raised once the user is signed on, after the role took its rights.
    TNotifyEvent OnLogonSuccess;
    // Hands the program the signed-on user's row.
    TUserDataEvent OnUserData;

    // The framework's reversible password coding: each character xor a character of the key
    // (PasswordKey()), starting at key position 3 × length + 1 (wrapping past 37 to 1).
    virtual QString CodePassword(const QString& text) const;

    // The hooks the logon calls: before the check, after a success, and on the user's row;
    // RoleChanged notifies the role's listeners.
    virtual void DoLogon();
    virtual void DoLogonSuccess();
    virtual void DoUserData(TDataSet* dataSet);
    virtual void RoleChanged();

private:
    QString m_tableName, m_idField, m_passwordField;
    QString m_roleField = QStringLiteral("ROLE_ID");
    QString m_roleTable = QStringLiteral("ROLES");
    QString m_roleIdField = QStringLiteral("ROLE_ID");
    QString m_rightsField = QStringLiteral("RIGHTS");
    QString m_id, m_password;
    bool m_loginPrompt = false;
    bool m_errorHalt = true;
    std::unique_ptr<TUSERRole> m_role;
};

// The 37-character key of CodePassword: the settings store's "PASSWORD_KEY" under
// "\Software\Corvane" (local machine) when it holds exactly 37 characters, else the built-in one.
QString PasswordKey();
QString BuiltInPasswordKey();
