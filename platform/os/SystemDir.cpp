#include "platform/os/SystemDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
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

QString writableFile(const QString& name, QString* notice) {
    const QString dir = path();
    const bool existed = QFileInfo(dir).isDir();
    if (existed || QDir().mkpath(dir)) {
        // A folder made here is shared like the one the installer makes: every local user may
        // create and replace files in it, and there is no sticky bit, so that one user's
        // atomic replace of another user's file works.
        if (!existed) {
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        }
        if (notice) notice->clear();
        return dir + QLatin1Char('/') + name;
    }
    const QString refuge = userDataPath();
    QDir().mkpath(refuge);
    if (notice) {
        *notice = QString::fromUtf16(u"無法建立共用資料夾 %1，%2 暫存於 %3")
                      .arg(QDir::toNativeSeparators(dir), name, QDir::toNativeSeparators(refuge));
    }
    return refuge + QLatin1Char('/') + name;
}

}  // namespace systemdir
