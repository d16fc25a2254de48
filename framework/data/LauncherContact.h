// The contact with the program launcher while a connection looks for a server: the launcher's
// shared memory "Tavilo Execute Program Shared Mem" (256 bytes) and its window of class
// "TVemraMenuDesktopForm". Telling it a computer name writes the name (Big5, ended by a zero
// byte) to the start of the memory and sends the window WM_SETMENU (wParam 2, lParam 1),
// waiting a bounded time until the launcher has taken it. Without a launcher, or when the
// memory cannot be had, nothing is written and nothing is sent; the connection goes on all
// the same.
#pragma once

#include <QString>

#include <memory>

class TSharedMemory;

class TLauncherContact {
public:
    static constexpr int kSharedMemorySize = 256;
    static QString launcherClassName() { return QStringLiteral("TVemraMenuDesktopForm"); }
    static QString messageName() { return QStringLiteral("WM_SETMENU"); }
    // The name of the shared memory (a setting, so that tests can hold their own block).
    static QString sharedMemoryName();
    static void setSharedMemoryName(const QString& name);

    // Looks for the launcher's window and, when there is one, opens the shared memory.
    explicit TLauncherContact(int timeoutMs);
    ~TLauncherContact();

    bool launcherFound() const { return m_found; }

    // What became of one name.
    enum Outcome {
        Told,         // written and the launcher took the message
        NoLauncher,   // no launcher window, or no shared memory
        NameTooLong,  // more than 255 bytes in Big5: the launcher is not told
        NotBig5,      // a character Big5 cannot hold: the launcher is not told
        NoAnswer      // the message could not be handed over in time
    };
    // Tells the launcher the computer now tried. A name that does not fit the memory with its
    // zero byte, or that Big5 cannot hold, is not cut or changed: the launcher is not told of
    // it (and the memory keeps what it had), so that it never shows a wrong name.
    Outcome tell(const QString& computerName);

private:
    std::unique_ptr<TSharedMemory> m_memory;
    bool m_found = false;
    int m_timeoutMs;
};
