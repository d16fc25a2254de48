// A stand-in for the program launcher: listens under its window class on a thread of its own,
// checks that the sender runs as the same user, and on each message reads the computer name
// from the shared memory, records it and answers. It can also be told never to answer.
#pragma once

#include <QMutex>
#include <QStringList>
#include <QThread>

class FakeLauncher : public QThread {
public:
    explicit FakeLauncher(bool answer = true);
    ~FakeLauncher() override;

    // Starts listening; returns once the listener is up.
    bool startListening();

    QStringList names() const;     // the names read, in order
    QStringList messages() const;  // the message lines, in order

protected:
    void run() override;

private:
    bool m_answer;
    mutable QMutex m_mutex;
    QStringList m_names;
    QStringList m_messages;
    QAtomicInt m_ready{0};
};
