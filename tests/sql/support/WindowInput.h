// Driving a window under test as a user does: text typed key by key into the focused control
// (ASCII as key clicks, other characters as the key events an input method sends), and the
// texts the scripted message service showed since the last look.
#pragma once

#include "framework/MessageBoxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

namespace wintest {

inline QStringList shownTexts() {
    QStringList texts;
    for (const ShownMessage& m : MessageService::takeShown()) texts << m.text;
    return texts;
}

inline void type(QWidget* w, const QString& text) {
    w->setFocus(Qt::MouseFocusReason);
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
}

// Types over the whole text of an edit.
inline void retype(QLineEdit* e, const QString& text) {
    e->setFocus(Qt::MouseFocusReason);
    e->selectAll();
    type(e, text);
}

}  // namespace wintest
