/*
 * Converts between the 32-bit colour numbers and QColor. A negative number is a system colour: its
 * low byte picks a group and role in roleOf, and the palette supplies the colour. Other numbers
 * are unpacked byte by byte, apart from the two special values that give no colour.
 */
#include "platform/vcl/VclColors.h"

#include <QGuiApplication>

namespace vcl {
namespace {

struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// What each system colour index stands for in a Qt palette.
SystemRole roleOf(int index) {
    using P = QPalette;
    // The cases follow the index numbers of the constants in the header and have to change
    // together with them. Several indexes share one role, so a role cannot be turned back into an
    // index.
    switch (index) {
        case 0:
            return {P::Active, P::Button};  // clScrollBar
        case 1:
            return {P::Active, P::Dark};  // clBackground (desktop)
        case 2:
            return {P::Active, P::Highlight};  // clActiveCaption
        case 3:
            return {P::Inactive, P::Highlight};  // clInactiveCaption
        case 4:
            return {P::Active, P::Window};  // clMenu
        case 5:
            return {P::Active, P::Base};  // clWindow
        case 6:
            return {P::Active, P::Shadow};  // clWindowFrame
        case 7:
            return {P::Active, P::WindowText};  // clMenuText
        case 8:
            return {P::Active, P::Text};  // clWindowText
        case 9:
            return {P::Active, P::HighlightedText};  // clCaptionText
        case 10:
            return {P::Active, P::Button};  // clActiveBorder
        case 11:
            return {P::Inactive, P::Button};  // clInactiveBorder
        case 12:
            return {P::Active, P::Mid};  // clAppWorkSpace
        case 13:
            return {P::Active, P::Highlight};  // clHighlight
        case 14:
            return {P::Active, P::HighlightedText};  // clHighlightText
        case 15:
            return {P::Active, P::Button};  // clBtnFace
        case 16:
            return {P::Active, P::Dark};  // clBtnShadow
        case 17:
            return {P::Disabled, P::Text};  // clGrayText
        case 18:
            return {P::Active, P::ButtonText};  // clBtnText
        case 19:
            return {P::Inactive, P::HighlightedText};  // clInactiveCaptionText
        case 20:
            return {P::Active, P::Light};  // clBtnHighlight
        case 21:
            return {P::Active, P::Shadow};  // cl3DDkShadow
        case 22:
            return {P::Active, P::Midlight};  // cl3DLight
        case 23:
            return {P::Active, P::ToolTipText};  // clInfoText
        case 24:
            return {P::Active, P::ToolTipBase};  // clInfoBk
        // Indexes above 24 have no constant and take the window background.
        default:
            return {P::Active, P::Window};
    }
}

}  // namespace

QColor toQColor(TColor c) {
    // The application's palette is asked for only when there is an application; before that a
    // default palette serves.
    if (isSystemColor(c) && qGuiApp) return toQColor(c, QGuiApplication::palette());
    return toQColor(c, QPalette());
}

QColor toQColor(TColor c, const QPalette& palette) {
    // Both values are positive and would otherwise be unpacked as plain colours: clNone,
    // 0x1FFFFFFF, would turn out white and clDefault, 0x20000000, black.
    if (c == clNone || c == clDefault) return {};
    if (isSystemColor(c)) {
        // clWindow is 0xFF000005, so the index is 5 and the colour is the active Base.
        const SystemRole r = roleOf(int(quint32(c) & 0xFFu));
        return palette.color(r.group, r.role);
    }
    // Red is in the low byte: clNavy, 0x00800000, gives red 0, green 0 and blue 128.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor fromQColor(const QColor& c) {
    // The result is a plain number, so a system colour that was resolved to a QColor does not
    // become a system colour again.
    return rgb(c.red(), c.green(), c.blue());
}

}  // namespace vcl
