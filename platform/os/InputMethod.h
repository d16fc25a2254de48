// The input method of the keyboard: its mode and, where the platform has named input methods,
// switching to one by name. Where the platform has no such input method nothing is switched.
#pragma once

#include <QString>

#include <functional>

enum TImeMode : quint8 {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel
};

namespace inputmethod {

// Switches to the named input method; false when the platform has none of that name.
bool activate(const QString& name);

// The platform's switcher. The default one knows no named input methods (Qt offers no way to
// pick an input method by name) and always returns false.
using Switcher = std::function<bool(const QString& name)>;
void setSwitcher(Switcher switcher);

}  // namespace inputmethod
