// The application's error handling. Errors of the framework are EQelError (a message for the
// user). Qt does not carry exceptions through its event loop, so every handler of our own
// runs its body through guarded(), which hands an escaping error to HandleException(); as a
// last line, TApplication::notify() does the same for anything that still escapes an event.
// HandleException() gives the error to the installed handler (AppException in logged runs),
// else to the standard error box; a silent abort (EAbort) is dropped, and an error already
// shown (EShownError) is given to the installed handler (which logs it without a box) or else
// dropped. The program goes on.
#pragma once

#include "platform/os/ExceptionInfo.h"
#include "platform/os/VclErrors.h"

#include <QApplication>
#include <QObject>

#include <exception>
#include <functional>

class EQelError : public EVclError {
public:
    using EVclError::EVclError;
};

// An error the user has already been told in a box of its own: it ends the operation as an
// error (the failure paths of its handlers run, a transaction rolls back), and the
// application's handling shows nothing more, so that one failure is one message.
class EShownError : public EQelError {
public:
    using EQelError::EQelError;
};

// The application's exception event: what receives an error no handler caught.
using TExceptionEvent = std::function<void(const QObject* sender, const std::exception& e)>;

// Installs the handler (an empty one restores the standard display alone).
void SetOnException(TExceptionEvent handler);
bool HasOnException();
// Hands an error that escaped a handler of the sender to the application's handling.
void HandleException(const QObject* sender, const std::exception& e);
// Runs body; an error escaping it is handed to HandleException() with the sender. Returns
// whether body ran to its end.
bool guarded(const QObject* sender, const std::function<void()>& body);

// The message shown for an error that is not one of ours and carries nothing to show.
QString unknownErrorMessage();

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
