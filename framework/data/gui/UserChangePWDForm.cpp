/*
 * Builds a fixed-size dialog with two password entries and hands both to the logon, which decides
 * whether they are accepted; the dialog closes as accepted only after that succeeds.
 */
#include "framework/data/gui/UserChangePWDForm.h"

#include "framework/MessageBoxes.h"
#include "framework/THEdit.h"
#include "framework/data/UserLogon.h"
#include "framework/data/gui/UserDialogFrame.h"
#include "framework/data/gui/UserPasswordEdit.h"

#include <QLabel>
#include <QPushButton>

// The logon is kept as a plain pointer and used on each click of btnOK, so it must be non-null and
// still alive then.
TUserChangePWDForm::TUserChangePWDForm(TUserLogon* logon, QWidget* parent)
    : QDialog(parent), m_logon(logon) {
    setObjectName(QStringLiteral("UserChangePWDForm"));
    setWindowTitle(QStringLiteral("變更密碼"));
    SetUpUserDialog(this, 300, 140);
    auto* l1 = new QLabel(QStringLiteral("新密碼"), this);
    l1->setGeometry(20, 20, 80, 24);
    edtP1 = NewPasswordEdit(this, "edtP1");
    edtP1->setGeometry(110, 18, 170, 26);
    auto* l2 = new QLabel(QStringLiteral("確認密碼"), this);
    l2->setGeometry(20, 56, 80, 24);
    edtP2 = NewPasswordEdit(this, "edtP2");
    edtP2->setGeometry(110, 54, 170, 26);
    btnOK = NewDialogButton(this, QStringLiteral("確定"), "btnOK", QRect(70, 96, 75, 30));
    btnOK->setDefault(true);
    btnClose = NewDialogButton(this, QStringLiteral("結束"), "btnClose", QRect(160, 96, 75, 30));
    connect(btnOK, &QPushButton::clicked, this, &TUserChangePWDForm::okClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TUserChangePWDForm::okClicked() {
    const TLogonResult r = m_logon->ChangePassword(edtP1->Text(), edtP2->Text());
    if (!r.ok) {
        ErrorMsg(r.message);
        // Only the confirmation is emptied; the new password stays for another try.
        edtP2->clear();
        edtP2->setFocus();
        return;
    }
    // accept() by itself hides the dialog without destroying it, so the entries are emptied first.
    edtP1->clear();
    edtP2->clear();
    InfoMsg(QStringLiteral("密碼已變更！"));
    accept();
}
