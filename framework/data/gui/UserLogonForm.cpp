/*
 * Signs a user component on, either in a modal dialog or directly with the credentials it already
 * holds, and runs the halt step when that fails under ErrorHalt. Execute picks the route from
 * LoginPrompt and reports the outcome. In the dialog both action buttons go through signOn, and
 * the form is accepted only after that succeeds. The halt step is one function shared by the whole
 * process, so a replacement must be set before the Execute call it is meant for.
 */
#include "framework/data/gui/UserLogonForm.h"

#include "framework/MessageBoxes.h"
#include "framework/THEdit.h"
#include "framework/data/QelUSER.h"
#include "framework/data/UserLogon.h"
#include "framework/data/gui/UserChangePWDForm.h"
#include "framework/data/gui/UserDialogFrame.h"
#include "framework/data/gui/UserPasswordEdit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <cstdlib>

namespace {
// The step lives in a function-local static, so the default exists from the first call on,
// whichever of setHaltStep or Execute comes first.
std::function<void()>& haltStep() {
    static std::function<void()> step = [] {
        // A running event loop is only asked to return 1, so this call comes back and Execute
        // still returns false to its caller. Without a loop QCoreApplication::exit would have no
        // effect, so the process is ended directly.
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(1);
        else
            std::exit(1);
    };
    return step;
}
}  // namespace

TUserLogonForm::TUserLogonForm(TCustomUSER* user, TUserLogon* logon, QWidget* parent)
    : QDialog(parent), m_user(user), m_logon(logon) {
    setObjectName(QStringLiteral("UserLogonForm"));
    setWindowTitle(QStringLiteral("使用者登入"));
    SetUpUserDialog(this, 330, 140);
    auto* l1 = new QLabel(QStringLiteral("使用者名稱"), this);
    l1->setGeometry(20, 20, 90, 24);
    edtID = new THEdit(this);
    edtID->setObjectName(QStringLiteral("edtID"));
    edtID->setGeometry(120, 18, 190, 26);
    edtID->setText(user->ID());
    auto* l2 = new QLabel(QStringLiteral("使用者密碼"), this);
    l2->setGeometry(20, 56, 90, 24);
    edtPWD = NewPasswordEdit(this, "edtPWD");
    edtPWD->setGeometry(120, 54, 190, 26);
    btnLogon = NewDialogButton(this, QStringLiteral("登入"), "btnLogon", QRect(30, 96, 80, 30));
    btnLogon->setDefault(true);
    btnModify =
        NewDialogButton(this, QStringLiteral("變更密碼"), "btnModify", QRect(125, 96, 80, 30));
    btnClose = NewDialogButton(this, QStringLiteral("結束"), "btnClose", QRect(220, 96, 80, 30));
    connect(btnLogon, &QPushButton::clicked, this, &TUserLogonForm::logonClicked);
    connect(btnModify, &QPushButton::clicked, this, &TUserLogonForm::modifyClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    if (!user->ID().isEmpty()) edtPWD->setFocus();
}

bool TUserLogonForm::signOn() {
    // No second try can start while one is held back or checked.
    btnLogon->setEnabled(false);
    btnModify->setEnabled(false);
    btnClose->setEnabled(false);
    const TLogonResult r = m_logon->Logon(edtID->Text(), edtPWD->Text());
    btnLogon->setEnabled(true);
    btnModify->setEnabled(true);
    btnClose->setEnabled(true);
    // The password is wiped after a successful try too, because modifyClicked keeps this form
    // alive while the change dialog runs.
    edtPWD->clear();
    if (!r.ok) {
        ErrorMsg(r.message);
        edtPWD->setFocus();
        return false;
    }
    return true;
}

// A refused try leaves the dialog open with the identifier kept, so the user can type the password
// again.
void TUserLogonForm::logonClicked() {
    if (signOn()) accept();
}

void TUserLogonForm::modifyClicked() {
    if (!signOn()) return;
    TUserChangePWDForm change(m_logon, this);
    change.exec();
    // Signed on either way: the identity was proven before the change was offered.
    accept();
}

// An empty function turns halting off, since Execute tests the step before calling it.
void TUserLogonForm::setHaltStep(std::function<void()> step) {
    haltStep() = std::move(step);
}

bool TUserLogonForm::Execute(TCustomUSER* user, TUserLogon* logon, QWidget* parent) {
    bool ok = false;
    if (user->LoginPrompt()) {
        TUserLogonForm form(user, logon, parent);
        // Acceptance alone is not enough: the logon itself must also report the user as signed on.
        ok = form.exec() == QDialog::Accepted && logon->signedOn();
    } else {
        const TLogonResult r = logon->LogonAsSet();
        ok = r.ok;
        if (!ok) ErrorMsg(r.message);
    }
    if (!ok && user->ErrorHalt() && haltStep()) haltStep()();
    return ok;
}
