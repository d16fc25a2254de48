// Shortcuts in the GUI library's 16-bit encoding (virtual-key code, plus 8192 for Shift, 16384
// for Ctrl, 32768 for Alt; 0 for none), their texts ("F9", "Shift+F7", "Ctrl+A"), the shift
// state of a key event, and the translation of Qt keys into virtual-key codes.
#pragma once

#include <QString>
#include <QtGlobal>

class QKeyEvent;

using TShortCut = quint16;

// The shift state of a key or mouse event, one bit per key.
enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

namespace vk {
constexpr quint16 Back = 0x08, Tab = 0x09, Return = 0x0D, Escape = 0x1B, Space = 0x20, Prior = 0x21,
                  Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
                  Down = 0x28, Insert = 0x2D, Delete = 0x2E, F1 = 0x70, F2 = 0x71, F3 = 0x72,
                  F4 = 0x73, F5 = 0x74, F6 = 0x75, F7 = 0x76, F8 = 0x77, F9 = 0x78, F10 = 0x79,
                  F11 = 0x7A, F12 = 0x7B;
}  // namespace vk

constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// The shortcut of a key with the Shift, Ctrl and Alt parts of a shift state.
constexpr TShortCut ShortCut(quint16 key, TShiftState shift) {
    TShortCut s = TShortCut(key & 0x1FFF);
    if (shift & ssShift) s |= scShift;
    if (shift & ssCtrl) s |= scCtrl;
    if (shift & ssAlt) s |= scAlt;
    return s;
}

// "Shift+", "Ctrl+", "Alt+" in that order before the key's name; empty for 0 or a key
// without a name.
QString ShortCutToText(TShortCut shortcut);

// The virtual-key code of a Qt key (0 when it has none) and the shift state of Qt modifiers.
quint16 VirtualKeyOf(int qtKey);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
// Both of a key event together: its shortcut value.
TShortCut ShortCutOf(const QKeyEvent& event);
