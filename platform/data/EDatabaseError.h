// The error the data side raises from data-set operations: a message for the user (Traditional
// Chinese), with the engine's own code and text kept beside it when an engine refused.
// The data side's convention: data sets, fields, client data sets, the framework's queries and
// cores raise it (or EVclError's kin for the framework's own refusals, such as EUserRole); the
// server objects beneath them answer TServerStatus instead, which the client data set turns
// into this error. A caller that shows it, or hands it on as text, words it with
// FailureMessage (framework/data/FailureText.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(QString message, QString nativeCode = {}, QString nativeText = {});
    const QString& message() const { return message_; }
    const QString& nativeCode() const { return nativeCode_; }
    const QString& nativeText() const { return nativeText_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString nativeCode_;
    QString nativeText_;
    QByteArray utf8_;
};

// Raises the message as an EDatabaseError.
[[noreturn]] void DatabaseError(const QString& message);
