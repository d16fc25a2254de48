/*
 * Plays the launcher's side of the exchange on a worker thread: run() sets up the shared memory
 * and a local socket server, then handles incoming lines in its event loop. m_ready reports the
 * startup to startListening(): 0 pending, 1 listening, 2 failed. The recorded lists are shared
 * with the test's thread under m_mutex.
 */
#include "FakeLauncher.h"

#include "framework/data/LauncherContact.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/WindowMessage.h"
#include "platform/text/Cp950.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>

#include <sys/socket.h>
#include <unistd.h>

FakeLauncher::FakeLauncher(bool answer) : m_answer(answer) {}

FakeLauncher::~FakeLauncher() {
    // Ends exec() in run(); the wait keeps the members alive until the thread has stopped using
    // them.
    quit();
    wait();
}

bool FakeLauncher::startListening() {
    start();
    QDeadlineTimer deadline(5000);
    while (!m_ready.loadAcquire() && !deadline.hasExpired()) QThread::msleep(5);
    // False covers both a failed listen (2) and five seconds without a result (0).
    return m_ready.loadAcquire() == 1;
}

QStringList FakeLauncher::names() const {
    QMutexLocker lock(&m_mutex);
    return m_names;
}

QStringList FakeLauncher::messages() const {
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

void FakeLauncher::run() {
    TSharedMemory memory(TLauncherContact::sharedMemoryName(), TLauncherContact::kSharedMemorySize);
    QLocalServer server;
    const QString path = winmsg::socketPath(TLauncherContact::launcherClassName());
    // A socket file left by a run that crashed would make listen() fail.
    QLocalServer::removeServer(path);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(path)) {
        m_ready.storeRelease(2);
        return;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            struct ucred cred {};
            socklen_t len = sizeof cred;
            if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred,
                             &len) != 0 ||
                cred.uid != ::geteuid()) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
                // readyRead can arrive with part of a line; the rest triggers it again.
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine().trimmed();
                const char* start = static_cast<const char*>(memory.memory());
                // Bounded by the memory's size in case no terminating zero is there.
                const QByteArray name(start, qstrnlen(start, memory.size()));
                {
                    // Recorded before the answer is written, so a sender that has its reply can
                    // already find its entry in names() and messages().
                    QMutexLocker lock(&m_mutex);
                    m_messages << QString::fromLatin1(line);
                    m_names << cp950::decode(name);
                }
                if (m_answer) {
                    socket->write("0\n");
                    socket->flush();
                    socket->waitForBytesWritten(1000);
                    socket->disconnectFromServer();
                }
            });
        }
    });
    m_ready.storeRelease(1);
    exec();
    server.close();
}
