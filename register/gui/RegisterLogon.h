// The register program's sign-on: on an empty register file the first supervisor (主管) is made
// with a password chosen then; then the "使用者登入" dialog signs the clerk on through the
// session (on PostgreSQL as the clerk's database user), its "變更密碼" changing the password.
#pragma once

#include <QDialog>

class THEdit;
class QPushButton;
class TUserLogonForm;

namespace rpt::reg {

class RegisterSession;

// "建立主管帳號": the first clerk of a register file, with the role 主管.
class TFirstSupervisorForm : public QDialog {
    Q_OBJECT
public:
    TFirstSupervisorForm(RegisterSession& session, QWidget* parent = nullptr);
    THEdit* edtID;
    THEdit* edtP1;
    THEdit* edtP2;
    QPushButton* btnOK;
    QPushButton* btnClose;
public slots:
    void okClicked();

private:
    RegisterSession& m_session;
};

// Wires the logon form's buttons to the session (instead of the form's own logon).
void AttachLogonForm(TUserLogonForm& form, RegisterSession& session);

// Runs the sign-on; false when the clerk gave up (or no supervisor was made).
bool SignOn(RegisterSession& session, QWidget* parent = nullptr);

}  // namespace rpt::reg
