#include "platform/os/PrivateDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace privatedir {

static_assert(kMaxSocketPath == sizeof(sockaddr_un::sun_path));

namespace {

// Makes the folder (0700) when it is missing; never touches one that exists.
bool ensure(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST may stand for another user's folder or a plain file, so the check follows either
    // outcome of mkdir.
    return isPrivate(folder);
}

// Whether the window-message sockets' paths fit in a socket address under the folder: a
// folder too deep is passed over like an unfit one, by the same rule for every program.
bool roomForSockets(const QString& folder) {
    return QFile::encodeName(folder).size() + 1 + kMaxNameLength < kMaxSocketPath;
}

bool usable(const QString& folder) {
    return roomForSockets(folder) && ensure(folder);
}

}  // namespace

bool isPrivate(const QString& folder) {
    struct stat st {};
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0) return false;
    // lstat() keeps a final link from passing as a folder, and 07777 covers the set-id and sticky
    // bits: 01700 fails like 0750.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

QString path(QString* error) {
    // A runtime folder that is named but missing is made, as the session manager would.
    const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && runtime != QLatin1String(".") && usable(runtime)) return runtime;
    const QString uid = QString::number(::geteuid());
    const QString temp = QDir::tempPath() + QStringLiteral("/rpt1106-") + uid;
    if (usable(temp)) return temp;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/rpt1106");
    const QString own = cache + QStringLiteral("/run-") + uid;
    if (roomForSockets(own)) QDir().mkpath(cache);
    if (usable(own)) return own;
    if (error) {
        const bool deep = !roomForSockets(temp) && !roomForSockets(own);
        *error = deep ? QString::fromUtf16(u"找不到只屬於此使用者的資料夾：%1、%2 的路徑都太長，"
                                           u"通訊端路徑上限 %3 位元組")
                            .arg(QDir::toNativeSeparators(temp), QDir::toNativeSeparators(own))
                            .arg(kMaxSocketPath - 1)
                      : QString::fromUtf16(u"找不到只屬於此使用者的資料夾 (%1、%2 都不能用)")
                            .arg(QDir::toNativeSeparators(temp), QDir::toNativeSeparators(own));
    }
    return {};
}

bool peerIsUser(qintptr descriptor, qint64 uid, qint64* peerUid) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred)
        return false;
    if (peerUid) *peerUid = qint64(cred.uid);
    // A negative uid means this process's effective user.
    return qint64(cred.uid) == (uid < 0 ? qint64(::geteuid()) : uid);
}

}  // namespace privatedir
