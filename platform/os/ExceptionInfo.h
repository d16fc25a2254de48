// What the log and the error box tell of an error: its class name and its message.
#pragma once

#include <QString>

#include <exception>

// The class name of an error as the log records it ("ESharedMemoryError", "std::bad_alloc").
QString exceptionClassName(const std::exception& e);
// The message of any error: message() for the GUI library's errors, what() read as UTF-8 for
// the others.
QString exceptionMessage(const std::exception& e);
