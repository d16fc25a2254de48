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
        // An installed handler hears an error already shown too (the action log records it);
        // the standard display shows it no second time.
        if (const TExceptionEvent& handler = onException()) {
            handler(sender, e);
            return;
        }
        if (dynamic_cast<const EShownError*>(&e)) return;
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

namespace {

// The windows run Qt's own event loop rather than GLib's: every widget made posts a polish
// request, and GLib's loop pays a wake-up write and more per posted event (about 1.7 ms of a
// window's start). Not when the user asked for the loop or runs a GTK platform theme, whose
// native dialogs need GLib's. The setting is only read while the application object is made;
// it is taken away again so that programs started from the window do not inherit it.
bool chooseEventLoop() {
    if (qEnvironmentVariableIsSet("QT_NO_GLIB")) return false;
    if (qEnvironmentVariable("QT_QPA_PLATFORMTHEME").contains(QLatin1String("gtk"),
                                                              Qt::CaseInsensitive))
        return false;
    qputenv("QT_NO_GLIB", "1");
    return true;
}

bool loopChosen = false;

int& beforeApplication(int& argc) {
    loopChosen = chooseEventLoop();
    return argc;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(beforeApplication(argc), argv) {
    if (std::exchange(loopChosen, false)) qunsetenv("QT_NO_GLIB");
}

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
