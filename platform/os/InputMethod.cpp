/*
 * Passes a name to the replaceable function in one static; while that is empty, activate() returns
 * false.
 */
#include "platform/os/InputMethod.h"

namespace inputmethod {
namespace {
Switcher& switcher() {
    static Switcher s;
    return s;
}
}  // namespace

bool activate(const QString& name) {
    return switcher() ? switcher()(name) : false;
}

void setSwitcher(Switcher s) {
    switcher() = std::move(s);
}

}  // namespace inputmethod
