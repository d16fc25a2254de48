/*
 * Signs a clerk on through a RegisterSession, using one dialog of its own and the framework's
 * logon form with its buttons rewired. SignOn has a supervisor made when the session finds no
 * clerks, then runs the logon form, whose clicks end in session.Logon. The session must be
 * prepared beforehand and must outlive both forms, which keep references to it.
 */
#include "register/gui/RegisterLogon.h"

#include "framework/MessageBoxes.h"
#include "framework/THEdit.h"
#include "framework/data/SecretText.h"
#include "framework/data/UserLogon.h"
#include "framework/data/gui/UserChangePWDForm.h"
#include "framework/data/gui/UserDialogFrame.h"
#include "framework/data/gui/UserLogonForm.h"
#include "framework/data/gui/UserPasswordEdit.h"
#include "register/gui/RegisterSession.h"

#include <QLabel>
#include <QPushButton>

namespace rpt::reg {

TFirstSupervisorForm::TFirstSupervisorForm(RegisterSession& session, QWidget* parent)
    : QDialog(parent), m_session(session) {
    setObjectName(QStringLiteral("FirstSupervisorForm"));
    setWindowTitle(QStringLiteral("建立主管帳號"));
    SetUpUserDialog(this, 380, 220);
    auto* note = new QLabel(QStringLiteral("登記資料庫尚無使用者，請建立第一位主管："), this);
    note->setGeometry(20, 12, 340, 24);
    auto row = [&](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(20, y + 2, 100, 24);
    };
    row(QStringLiteral("使用者名稱"), 44);
    edtID = new THEdit(this);
    edtID->setObjectName(QStringLiteral("edtID"));
    edtID->setGeometry(130, 44, 220, 26);
    row(QStringLiteral("密碼"), 80);
    edtP1 = NewPasswordEdit(this, "edtP1");
    edtP1->setGeometry(130, 80, 220, 26);
    row(QStringLiteral("確認密碼"), 116);
    edtP2 = NewPasswordEdit(this, "edtP2");
    edtP2->setGeometry(130, 116, 220, 26);
    btnOK = NewDialogButton(this, QStringLiteral("確定"), "btnOK", QRect(90, 166, 90, 30));
    btnOK->setDefault(true);
    btnClose = NewDialogButton(this, QStringLiteral("結束"), "btnClose", QRect(200, 166, 90, 30));
    connect(btnOK, &QPushButton::clicked, this, &TFirstSupervisorForm::okClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFirstSupervisorForm::okClicked() {
    QString error;
    const bool ok =
        m_session.createFirstSupervisor(edtID->Text(), edtP1->Text(), edtP2->Text(), &error);
    // Both fields are emptied whatever the outcome, so a refused attempt keeps the name but needs
    // both passwords typed again.
    edtP1->clear();
    edtP2->clear();
    if (!ok) {
        ErrorMsg(error);
        edtP1->setFocus();
        return;
    }
    accept();
}

void AttachLogonForm(TUserLogonForm& form, RegisterSession& session) {
    // Cuts every connection from these clicks to the form, its own logon included. It must come
    // before the connects below: they also use the form as receiver, and would be cut with the
    // rest.
    QObject::disconnect(form.btnLogon, &QPushButton::clicked, &form, nullptr);
    QObject::disconnect(form.btnModify, &QPushButton::clicked, &form, nullptr);
    auto signOn = [&form, &session]() {
        for (QPushButton* b : {form.btnLogon, form.btnModify, form.btnClose}) b->setEnabled(false);
        const TLogonResult r = session.Logon(form.edtID->Text(), form.edtPWD->Text());
        for (QPushButton* b : {form.btnLogon, form.btnModify, form.btnClose}) b->setEnabled(true);
        form.edtPWD->clear();
        if (!r.ok) {
            ErrorMsg(r.message);
            form.edtPWD->setFocus();
        }
        return r.ok;
    };
    QObject::connect(form.btnLogon, &QPushButton::clicked, &form, [&form, signOn] {
        if (signOn()) form.accept();
    });
    QObject::connect(form.btnModify, &QPushButton::clicked, &form, [&form, &session, signOn] {
        if (!signOn()) return;
        TUserChangePWDForm change(session.logon(), &form);
        QObject::disconnect(change.btnOK, &QPushButton::clicked, &change, nullptr);
        // The text is copied before okClicked runs and reaches the session only if the dialog was
        // accepted, so a refused change leaves the session's password as it was. The copy is wiped
        // either way.
        QObject::connect(change.btnOK, &QPushButton::clicked, &change, [&change, &session] {
            QString typed = change.edtP1->Text();
            change.okClicked();
            if (change.result() == QDialog::Accepted) session.passwordChanged(typed);
            SecretText::wipe(typed);
        });
        change.exec();
        // The clerk is signed on already, so the form closes as accepted even when the password
        // change was cancelled.
        form.accept();
    });
}

bool SignOn(RegisterSession& session, QWidget* parent) {
    if (session.needsFirstSupervisor()) {
        TFirstSupervisorForm first(session, parent);
        if (first.exec() != QDialog::Accepted) return false;
        // Trimmed as createFirstSupervisor trims it, so the logon starts with the name as it was
        // stored.
        session.user()->setID(first.edtID->Text().trimmed());
    }
    TUserLogonForm form(session.user(), session.logon(), parent);
    AttachLogonForm(form, session);
    return form.exec() == QDialog::Accepted && session.signedOn();
}

}  // namespace rpt::reg
