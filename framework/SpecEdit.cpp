/*
 * Ties a date edit's mask to its mode and tests the text on exit or when a command asks. Both
 * tests obey DateCheck and ErrorSkip, but the exit postpones its message while CheckDate reports
 * at once.
 */
#include "framework/SpecEdit.h"

#include "framework/MessageBoxes.h"
#include "framework/QelUtils.h"

#include <QPointer>
#include <QTimer>

THDateEdit::THDateEdit(QWidget* parent) : THCustomMaskEdit(parent) {
    applyEditMask(rocdate::maskOf(m_maskMode));
}

QString THDateEdit::DateErrorMessage() {
    return QStringLiteral("日期輸入錯誤！");
}

void THDateEdit::setMaskMode(TDateMaskMode mode) {
    if (mode == m_maskMode) return;
    m_maskMode = mode;
    setEditMask(rocdate::maskOf(mode));
}

void THDateEdit::setEditMask(const QString& mask) {
    if (mask == EditMask()) return;
    // The argument merely triggers the reset; the mask comes from m_maskMode, which setMaskMode
    // therefore updates before calling here.
    applyEditMask(rocdate::maskOf(m_maskMode));
}

bool THDateEdit::DateIsValid() const {
    return rocdate::isValid(Text(), m_maskMode);
}

bool THDateEdit::ReportDateErrorOnExit(QWidget* edit, bool errorSkip) {
    // A modal box opened in the middle of the focus change would leave the focus in the wrong
    // place.
    if (!errorSkip) {
        // The edit is the timer's context, so the message is dropped if the edit is destroyed
        // first.
        QTimer::singleShot(0, edit, [edit] { ReportRaisedError(edit, DateErrorMessage()); });
        return false;
    }
    QTimer::singleShot(0, edit, [] { ErrorMsg(DateErrorMessage()); });
    return true;
}

bool THDateEdit::DoValid() {
    if (m_dateCheck && !DateIsValid() && !ReportDateErrorOnExit(this, m_errorSkip)) return false;
    return THCustomMaskEdit::DoValid();
}

bool THDateEdit::CheckDate() {
    if (!m_dateCheck || DateIsValid()) return true;
    if (m_errorSkip) {
        ErrorMsg(DateErrorMessage());
        return true;
    }
    setFocus(Qt::OtherFocusReason);
    ReportRaisedError(this, DateErrorMessage());
    return false;
}
