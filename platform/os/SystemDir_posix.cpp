#include "platform/os/SystemDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace systemdir {
namespace {

QString defaultPath() {
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(n)));
    return QStringLiteral("C:/Windows");
#else
    return QStringLiteral("/var/lib/rpt1106");
#endif
}

}  // namespace

QString path() {
    const QString configured = qEnvironmentVariable(kEnvVar);
    if (!configured.isEmpty()) return QDir::cleanPath(configured);
    return defaultPath();
}

QString file(const QString& name) {
    return path() + QLatin1Char('/') + name;
}

QString userDataPath() {
    // The generic location, not the application's: the window and the command-line tool must
    // find the same refuge whatever their application names.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/rpt1106");
}

namespace {

// Whether the folder can hold the shared files: *why is the reason when it cannot.
bool usable(const QString& dir, QString* why) {
    const QString shown = QDir::toNativeSeparators(dir);
#ifdef Q_OS_WIN
    if (QFileInfo(dir).isDir() || QDir().mkpath(dir)) return true;
    *why = QString::fromUtf16(u"無法建立共用資料夾 %1").arg(shown);
    return false;
#else
    const QByteArray native = QFile::encodeName(dir);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (!QDir().mkpath(dir) || ::stat(native.constData(), &st) != 0) {
            *why = QString::fromUtf16(u"無法建立共用資料夾 %1").arg(shown);
            return false;
        }
        // A folder made here is shared the way the installer shares it when the group exists
        // and this user is in it, and is the user's own otherwise.
        const struct group* g = ::getgrnam(kGroup);
        if (g && ::chown(native.constData(), uid_t(-1), g->gr_gid) == 0)
            ::chmod(native.constData(), 02775);
        else
            ::chmod(native.constData(), 0755);
        ::stat(native.constData(), &st);
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QString::fromUtf16(u"共用資料夾 %1 不是資料夾").arg(shown);
        return false;
    }
    if (st.st_mode & S_IWOTH) {
        *why = QString::fromUtf16(u"共用資料夾 %1 任何使用者都可寫入，不安全").arg(shown);
        return false;
    }
    if (::faccessat(AT_FDCWD, native.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        *why = QString::fromUtf16(u"您不是群組 %1 的成員，無法寫入共用資料夾 %2")
                   .arg(QLatin1String(kGroup), shown);
        return false;
    }
    return true;
#endif
}

}  // namespace

QString writableFile(const QString& name, QString* notice) {
    const QString dir = path();
    QString why;
    if (usable(dir, &why)) {
        if (notice) notice->clear();
        return dir + QLatin1Char('/') + name;
    }
    const QString refuge = userDataPath();
    QDir().mkpath(refuge);
    if (notice) {
        *notice = QString::fromUtf16(u"%1，%2 暫存於 %3")
                      .arg(why, name, QDir::toNativeSeparators(refuge));
    }
    return refuge + QLatin1Char('/') + name;
}

}  // namespace systemdir
