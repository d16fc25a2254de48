#include "framework/AppExceptions.h"

#include "framework/MessageBoxes.h"

#include <utility>

namespace {

TExceptionEvent& onException() {
    static TExceptionEvent handler;
    return handler;
}

// Stands for an error that is no std::exception at all.
class EUnknownError : public EVclError {
public:
    EUnknownError() : EVclError(unknownErrorMessage()) {}
};

}  // namespace

QString unknownErrorMessage() {
    return QStringLiteral("程式發生不明的錯誤");
}

void SetOnException(TExceptionEvent handler) {
    onException() = std::move(handler);
}
bool HasOnException() {
    return static_cast<bool>(onException());
}

void HandleException(const QObject* sender, const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;
    try {
        if (const TExceptionEvent& handler = onException()) {
            handler(sender, e);
            return;
        }
        ShowException(exceptionMessage(e));
    } catch (...) {
        // The error display itself failed; nothing more can be done for this error.
    }
}

bool guarded(const QObject* sender, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        HandleException(sender, e);
    } catch (...) {
        HandleException(sender, EUnknownError());
    }
    return false;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(receiver, e);
    } catch (...) {
        HandleException(receiver, EUnknownError());
    }
    return false;
}
