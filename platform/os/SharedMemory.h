// A named block of memory shared between the processes of one user, created on first open and
// opened by every later holder of the same name. The name is the system's own ("Tavilo Execute
// Program Shared Mem"); the block behind it is private to the user (a file in the user's
// private folder that no other user can create) and goes away when its last holder closes it
// or ends by SIGTERM or SIGINT.
#pragma once

#include "platform/os/VclErrors.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// Raised when the block cannot be created, mapped, unmapped or closed.
class ESharedMemoryError : public EVclError {
public:
    using EVclError::EVclError;
};

class TSharedMemory {
public:
    // Creates the block, or opens it when one of that name exists, and maps all of it for
    // reading and writing. Raises ESharedMemoryError "Shared Memory Create File Mapping Error."
    // when the block cannot be created or opened, "File Mapping Map View Error" when it cannot
    // be mapped.
    TSharedMemory(const QString& name, qint32 size);
    // Closes quietly; use close() to learn about a failure.
    ~TSharedMemory();

    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;

    // Unmaps the view ("TFilemapping Unmapviewoffile error" on failure), then closes the
    // block ("TFileMapping close handle error"); the last holder's close removes the name.
    // Closing twice does nothing.
    void close();

    void* memory() const;
    qint32 size() const;
    const QString& name() const;

    // Where the block of that name lives for the current user; empty when the user has no
    // private folder.
    static QString systemName(const QString& name);

    class Impl;

private:
    QString name_;
    qint32 size_;
    std::unique_ptr<Impl> impl_;
};
