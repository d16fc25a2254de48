// The errors the GUI library raises: a C++ exception carrying the message the user sees.
// Event handlers never let them cross Qt's event loop; they catch them at their boundary and
// hand them to the application's error display.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class EVclError : public std::exception {
public:
    explicit EVclError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An object of one class was assigned to a property or object of another.
class EConvertError : public EVclError {
public:
    using EVclError::EVclError;
    // "無法將 <source> 指定給 <target>" for the two class names (source may be none).
    static EConvertError assign(const char* sourceClass, const char* targetClass);
};

// A class cast that does not hold.
class EInvalidCast : public EVclError {
public:
    EInvalidCast();
};

// The silent abort: stops an operation without any message; handlers pass it on or drop it.
class EAbort : public EVclError {
public:
    EAbort();
};

[[noreturn]] void Abort();
