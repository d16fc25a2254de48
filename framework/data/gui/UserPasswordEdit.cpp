#include "framework/data/gui/UserPasswordEdit.h"

#include "framework/THEdit.h"

THEdit* NewPasswordEdit(QWidget* parent, const char* name) {
    auto* e = new THEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCharCase(ecUpperCase);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // A password is never offered to the clipboard or to an input method's history.
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    return e;
}
