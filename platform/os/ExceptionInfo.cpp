/*
 * Turns an exception into its run-time class name and its message, for logging or display.
 */
#include "platform/os/ExceptionInfo.h"

#include "platform/os/VclErrors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

QString exceptionClassName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle() allocates with malloc, hence free(). When it fails, the mangled name is
    // returned.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

QString exceptionMessage(const std::exception& e) {
    if (const auto* own = dynamic_cast<const EVclError*>(&e)) return own->message();
    return QString::fromUtf8(e.what());
}
