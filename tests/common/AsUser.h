// Runs a piece of a test as a second local user (nobody, outside every group), for the tests
// of what another user of the machine can and cannot do. Needs root.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testuser {

// Runs fn in a child process as nobody, with HOME set to home when it is given; fn's return
// value is the child's exit code. Gives that code, or -1 when the child did not end normally.
// The child is a copy of the test program: fn should keep to plain calls.
template <typename Fn>
int asNobody(Fn fn, const QString& home = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        if (!home.isEmpty()) qputenv("HOME", QFile::encodeName(home));
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            code = fn();
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace testuser
