// Local stream sockets as the window messages use them, on the operating system's own calls
// (no network library is loaded for them): every descriptor non-blocking and closed on exec,
// every wait bounded by a deadline, interrupted calls resumed.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

namespace localsock {

// A descriptor connected to the socket at path, or -1 when nothing listens there (no file, a
// stale socket, a path too long) or the listener did not take the connection by the deadline.
int connectTo(const QString& path, QDeadlineTimer deadline);

// Writes all of bytes by the deadline; false when the peer went away or time ran out. A peer
// that has gone never raises SIGPIPE.
bool writeAll(int fd, const QByteArray& bytes, QDeadlineTimer deadline);

enum class ReadResult { Data, End, Timeout };
// Reads at most max bytes into *out, waiting for some until the deadline (a zero deadline only
// takes what is there). End: the peer hung up or the connection failed.
ReadResult readSome(int fd, qsizetype max, QByteArray* out, QDeadlineTimer deadline);

// A new listening socket bound at path (mode 0600) with a backlog; -1 with *error set.
// *errorNumber gets errno (EADDRINUSE when the name is taken).
int listenAt(const QString& path, QString* error, int* errorNumber = nullptr);

// The next waiting connection of a listening descriptor, non-blocking and closed on exec; -1
// when none waits.
int acceptNext(int listener);

void closeFd(int fd);

}  // namespace localsock
