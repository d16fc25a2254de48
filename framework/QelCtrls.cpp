/*
 * Adds keyboard movement, automatic skipping and a checked exit to the mask edit. Key and
 * input-method events note whether the field is full, let the base class change the text, and then
 * decide whether to move the focus. Losing the focus pads the text, asks DoValid and then DoExit,
 * and takes the focus back if either refuses.
 */
#include "framework/QelCtrls.h"

#include "framework/QelUtils.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

THCustomMaskEdit::THCustomMaskEdit(QWidget* parent) : TCustomMaskEdit(parent) {}

THCustomMaskEdit::~THCustomMaskEdit() {
    // A focus-out handled from here on goes straight to the base class, without padding or leave
    // checks.
    m_destroying = true;
}

void THCustomMaskEdit::Loaded() {
    if (!m_useDefaultIme) return;
    setImeMode(imChinese);
    setImeName(DefaultImeName());
}

bool THCustomMaskEdit::DoValid() {
    bool canLeave = true;
    if (OnValid) OnValid(this, canLeave);
    return canLeave;
}

// Full: the selection ends at MaxLength and there is text.
bool THCustomMaskEdit::fieldFull() const {
    int start = 0, end = 0;
    GetSelection(start, end);
    return end == MaxLength() && !Text().isEmpty();
}

// wasFull is the state before the input. With MaxLength 5, the fifth character finds the field not
// yet full and the focus stays; one more keystroke finds it full and moves on. When
// SkipsWhenFilled is true, having text is enough, so the fifth character itself moves on.
void THCustomMaskEdit::skipIfFullAgain(bool wasFull) {
    if (SkipsWhenFilled()) wasFull = !Text().isEmpty();
    // A MaxLength of 0 has no last position, so it must not count as full.
    if (!wasFull || hasSelectedText() || MaxLength() <= 0) return;
    int start = 0, end = 0;
    GetSelection(start, end);
    if (end == MaxLength()) FocusNextControl(this, false);
}

void THCustomMaskEdit::keyPressEvent(QKeyEvent* event) {
    if (m_tabOnEnter) {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ControlModifier)) {
            FocusNextControl(this, false);
            event->accept();
            return;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            FocusNextControl(this, key == Qt::Key_Up);
            event->accept();
            return;
        }
    }
    // Backspace and similar keys carry unprintable text and so do not trigger a skip.
    const bool character = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (m_autoSkip && character) {
        // Must be read before the base class handles the key and changes text and caret.
        const bool wasFull = fieldFull();
        TCustomMaskEdit::keyPressEvent(event);
        skipIfFullAgain(wasFull);
        return;
    }
    TCustomMaskEdit::keyPressEvent(event);
}

void THCustomMaskEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Events that just update the composition have an empty commit string and go straight to the
    // base class.
    if (m_autoSkip && !event->commitString().isEmpty()) {
        const bool wasFull = fieldFull();
        TCustomMaskEdit::inputMethodEvent(event);
        skipIfFullAgain(wasFull);
        return;
    }
    TCustomMaskEdit::inputMethodEvent(event);
}

void THCustomMaskEdit::focusOutEvent(QFocusEvent* event) {
    // Switching windows or opening a popup is not leaving the field.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || m_inExit ||
        m_destroying) {
        TCustomMaskEdit::focusOutEvent(event);
        return;
    }
    // A validation handler may move the focus, for instance by opening a box. The flag sends such
    // a nested focus-out to the base class instead of starting the checks again.
    m_inExit = true;
    const QString text = Text();
    // Padding comes before the checks, so they see the final text. An empty field stays empty.
    if (!text.isEmpty() && !isReadOnly() && !m_addChar.isNull() && MaxLength() != 0) {
        const QString padded = PadLeft(text, m_addChar, MaxLength());
        if (padded != text) setText(padded);
    }
    // DoExit runs just when DoValid agreed, so refused text does not reach it.
    const bool leave = DoValid() && DoExit();
    m_inExit = false;
    if (leave)
        TCustomMaskEdit::focusOutEvent(event);
    else
        setFocus(Qt::OtherFocusReason);
}
