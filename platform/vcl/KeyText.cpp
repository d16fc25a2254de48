/*
 * Turns Qt key events into shortcut values and shortcut values into display text. For an event,
 * the Qt key becomes a virtual key code and the modifiers become shift-state flags, and the two
 * are combined into one value. For display, the key code is separated from the modifier flags
 * again and named. A key without a mapping gives zero in the first direction and an empty text in
 * the second.
 */
#include "platform/vcl/KeyText.h"

#include <QKeyEvent>

namespace {

QString keyName(quint16 key) {
    // These key codes equal the character codes, so the code is its own name.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return QString(QChar(key));
    if (key >= vk::F1 && key <= vk::F1 + 23) return QStringLiteral("F%1").arg(key - vk::F1 + 1);
    switch (key) {
        case vk::Back:
            return QStringLiteral("BkSp");
        case vk::Tab:
            return QStringLiteral("Tab");
        case vk::Escape:
            return QStringLiteral("Esc");
        case vk::Return:
            return QStringLiteral("Enter");
        case vk::Space:
            return QStringLiteral("Space");
        case vk::Prior:
            return QStringLiteral("PgUp");
        case vk::Next:
            return QStringLiteral("PgDn");
        case vk::End:
            return QStringLiteral("End");
        case vk::Home:
            return QStringLiteral("Home");
        case vk::Left:
            return QStringLiteral("Left");
        case vk::Up:
            return QStringLiteral("Up");
        case vk::Right:
            return QStringLiteral("Right");
        case vk::Down:
            return QStringLiteral("Down");
        case vk::Insert:
            return QStringLiteral("Ins");
        case vk::Delete:
            return QStringLiteral("Del");
        default:
            return {};
    }
}

}  // namespace

QString ShortCutToText(TShortCut shortcut) {
    const QString name = keyName(shortcut & 0x1FFF);
    // Without a key name there is no text at all, even when modifier flags are set.
    if (name.isEmpty()) return {};
    QString text;
    // The prefixes have a fixed order: Ctrl, Shift and S together read "Shift+Ctrl+S".
    if (shortcut & scShift) text += QStringLiteral("Shift+");
    if (shortcut & scCtrl) text += QStringLiteral("Ctrl+");
    if (shortcut & scAlt) text += QStringLiteral("Alt+");
    return text + name;
}

quint16 VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return quint16(qtKey);
    // Works by offset, as both sets number their function keys consecutively: Key_F5 gives vk::F1
    // + 4, which keyName shows as "F5".
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return quint16(vk::F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
        case Qt::Key_Backspace:
            return vk::Back;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Key_Backtab; it maps to plain Tab because the Shift arrives
        // separately through the modifiers.
        case Qt::Key_Backtab:
            return vk::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vk::Return;
        case Qt::Key_Escape:
            return vk::Escape;
        case Qt::Key_Space:
            return vk::Space;
        case Qt::Key_PageUp:
            return vk::Prior;
        case Qt::Key_PageDown:
            return vk::Next;
        case Qt::Key_End:
            return vk::End;
        case Qt::Key_Home:
            return vk::Home;
        case Qt::Key_Left:
            return vk::Left;
        case Qt::Key_Up:
            return vk::Up;
        case Qt::Key_Right:
            return vk::Right;
        case Qt::Key_Down:
            return vk::Down;
        case Qt::Key_Insert:
            return vk::Insert;
        case Qt::Key_Delete:
            return vk::Delete;
        default:
            return 0;
    }
}

// Other modifiers, such as Meta or the keypad flag, are dropped.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    return s;
}

TShortCut ShortCutOf(const QKeyEvent& event) {
    const quint16 key = VirtualKeyOf(event.key());
    // Pressing Ctrl alone has no mapped key, so it gives 0 rather than a shortcut made of
    // modifiers only.
    return key ? ShortCut(key, ShiftStateOf(event.modifiers())) : TShortCut(0);
}
