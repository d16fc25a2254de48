// The dialog "使用者登入": identifier and password; "登入" signs on through the logon,
// "變更密碼" signs on and then changes the password, "結束" gives up. Execute() is how a
// program signs its user component on: in the dialog with LoginPrompt, else with the ID and
// Password it set; a logon given up with ErrorHalt ends the program (the halt step).
#pragma once

#include <QDialog>

#include <functional>

class THEdit;
class QPushButton;
class TCustomUSER;
class TUserLogon;

class TUserLogonForm : public QDialog {
    Q_OBJECT
public:
    TUserLogonForm(TCustomUSER* user, TUserLogon* logon, QWidget* parent = nullptr);

    THEdit* edtID;
    THEdit* edtPWD;
    QPushButton* btnLogon;
    QPushButton* btnModify;
    QPushButton* btnClose;

    // Signs the user on; true when signed on.
    static bool Execute(TCustomUSER* user, TUserLogon* logon, QWidget* parent = nullptr);
    // What ends the program when a logon is given up under ErrorHalt (replaceable for tests).
    static void setHaltStep(std::function<void()> step);

public slots:
    void logonClicked();
    void modifyClicked();

private:
    bool signOn();

    TCustomUSER* m_user;
    TUserLogon* m_logon;
};
