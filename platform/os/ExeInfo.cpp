#include "platform/os/ExeInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace exeinfo {

QString programPath() {
    return QCoreApplication::applicationFilePath();
}
QString programDir() {
    return QCoreApplication::applicationDirPath();
}
QString programFileName() {
    return QFileInfo(programPath()).fileName();
}

QString rocDateText(const QDateTime& local) {
    const QDate d = local.date();
    return QString::asprintf("%.3d/%.2d/%.2d", d.year() - 1911, d.month(), d.day());
}

QString fileRocDate(const QString& path) {
    // The time is taken from the open file, so a file that cannot be read gives no date even
    // when its folder entry is visible.
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return QString();
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    file.close();
    if (!written.isValid()) return QString();
    return rocDateText(written.toLocalTime());
}

QString GetExeDate() {
    return fileRocDate(programPath());
}

}  // namespace exeinfo
