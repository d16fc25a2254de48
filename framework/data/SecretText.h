// A password held in memory: in one place only, locked out of swap and cleared when it goes
// (libsodium's guarded allocation), and while any is held the process cannot be dumped (no
// core file, no ptrace by the same user), so the password never reaches a disk that way.
// A connection gets it through the environment of libpq alone, for the moment of the connect:
// no copy is handed to Qt's driver, which would keep and build strings of it that are freed
// without being cleared.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringView>

#include <cstddef>

class SecretText {
public:
    SecretText() = default;
    // Takes the text (as UTF-8); the caller then wipes its own copy (wipe below).
    explicit SecretText(QStringView text);
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    void assign(QStringView text);
    void clear();
    bool isEmpty() const { return size_ == 0; }
    // The UTF-8 bytes, NUL-terminated; valid until the next assign or clear.
    const char* data() const;
    std::size_t size() const { return size_; }

    // Opens db (QPSQL) with this password, then takes it away again: the password goes to
    // libpq as PGPASSWORD, pointing into this object's locked memory, and is out of the
    // environment before open() returns. An empty secret opens db as it is.
    bool openWith(QSqlDatabase& db) const;

    // Whether the process may be dumped now (false while a secret is held).
    static bool processDumpable();
    // Overwrites the characters of a string in place with zeros (when the string is the only
    // holder of its characters) and empties it, keeping the cleared room until it goes.
    static void wipe(QString& text);

    // While one lives the process is not dumpable, for a secret on its way in (a password
    // being typed or read from the terminal) before a SecretText holds it.
    class Guard {
    public:
        Guard();
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };

private:
    char* buf_ = nullptr;  // "PGPASSWORD=" and the text, NUL-terminated
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool guarded_ = false;
};
