// The dialog "變更密碼": a new password and its confirmation; "確定" changes the signed-on
// user's password through the logon (both entries must match), "結束" cancels.
#pragma once

#include <QDialog>

class THEdit;
class QPushButton;
class TUserLogon;

class TUserChangePWDForm : public QDialog {
    Q_OBJECT
public:
    TUserChangePWDForm(TUserLogon* logon, QWidget* parent = nullptr);

    THEdit* edtP1;
    THEdit* edtP2;
    QPushButton* btnOK;
    QPushButton* btnClose;

public slots:
    // Shows the logon's message when the change is refused (the dialog stays open), else
    // confirms the change and closes.
    void okClicked();

private:
    TUserLogon* m_logon;
};
