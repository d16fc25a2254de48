// The error the data side raises from data-set operations: a message for the user (Traditional
// Chinese), with the engine's own code and text kept beside it when an engine refused.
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
