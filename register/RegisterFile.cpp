#include "register/RegisterFile.h"

#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rpt::reg {
namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString cannotMake(const QString& path, int e) {
    return QString::fromUtf16(u"無法建立登記資料庫 %1：%2").arg(shown(path), safefile::causeText(e));
}

// The group's id.
Result<gid_t> groupId(const QString& name) {
    const group* g = ::getgrnam(name.toLocal8Bit().constData());
    if (!g) return failed(QString::fromUtf16(u"找不到群組：%1").arg(name));
    return g->gr_gid;
}

// Gives a path the group and the mode (on a folder that is the user's own only).
bool share(const QByteArray& path, gid_t gid, mode_t mode, int* err) {
    if (::chown(path.constData(), uid_t(-1), gid) != 0 || ::chmod(path.constData(), mode) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

// The file's folder: made 0700 (2770 for a group) when missing; an existing folder that is the
// user's own is given to the group when one is named, made 0700 when it is the program's own
// folder (which others may have made 0755) and the register is new; any other is left as it is.
Result<> prepareFolder(const QString& path, gid_t gid, bool ownFolder) {
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent) || (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST))
            return failed(cannotMake(path, errno == 0 ? ENOENT : errno));
        // mkdir's mode is cut by the umask, and knows no set-group-id bit.
        int err = 0;
        if (gid == gid_t(-1) ? ::chmod(name.constData(), 0700) != 0
                             : !share(name, gid, 02770, &err))
            return failed(cannotMake(path, err ? err : errno));
        return {};
    }
    if (st.st_uid != ::geteuid()) return {};
    int err = 0;
    if (gid != gid_t(-1) ? !share(name, gid, 02770, &err)
                         : ownFolder && ::chmod(name.constData(), 0700) != 0)
        return failed(cannotMake(path, err ? err : errno));
    return {};
}

Result<> createFile(const QString& path, gid_t gid) {
    const QByteArray name = QFile::encodeName(path);
    const mode_t mode = gid == gid_t(-1) ? 0600 : 0660;
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST) return {};  // made meanwhile: judged as any existing file
        return failed(cannotMake(path, errno));
    }
    bool ok = gid == gid_t(-1) || ::fchown(fd, uid_t(-1), gid) == 0;
    ok = ok && ::fchmod(fd, mode) == 0;  // the umask does not cut the register's mode
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(name.constData());
        return failed(cannotMake(path, err));
    }
    return {};
}

}  // namespace

Result<> prepareRegisterFile(const QString& path, const RegisterFileRules& rules,
                             QStringList* warnings) {
    gid_t gid = gid_t(-1);
    if (!rules.group.isEmpty()) {
        const Result<gid_t> group = groupId(rules.group);
        if (!group) return group.failure();
        gid = *group;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (const int e = errno; e != ENOENT)
            return failed(QString::fromUtf16(u"無法開啟登記資料庫 %1：%2")
                              .arg(shown(path), safefile::causeText(e)));
        if (!rules.create)
            return failed(
                QString::fromUtf16(u"登記資料庫不存在：%1，請先執行 rpt1106-cli register init")
                    .arg(shown(path)));
        if (Result<> made = prepareFolder(path, gid, rules.ownFolder); !made) return made;
        if (Result<> made = createFile(path, gid); !made) return made;
        if (::stat(name.constData(), &st) != 0) return failed(cannotMake(path, errno));
    }
    if (!S_ISREG(st.st_mode))
        return failed(QString::fromUtf16(u"登記資料庫 %1 不是一般檔案，不開啟").arg(shown(path)));
    if (gid != gid_t(-1)) {
        // A register made before, now shared: the file, its journals and its folder.
        int err = 0;
        if (Result<> shared = prepareFolder(path, gid, false); !shared) return shared;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QByteArray f = name + suffix;
            if ((suffix[0] == 0 || ::access(f.constData(), F_OK) == 0) &&
                !share(f, gid, 0660, &err))
                return failed(cannotMake(path, err));
        }
        st.st_mode = (st.st_mode & ~07777) | 0660;
    }
    if (st.st_mode & (S_IROTH | S_IWOTH)) {
        // What matters first, the path last: the message panel may show only the beginning.
        const QString what = (st.st_mode & S_IWOTH) ? QString::fromUtf16(u"讀取與寫入")
                                                    : QString::fromUtf16(u"讀取");
        warnings->append(QString::fromUtf16(u"警告：登記資料庫的權限為 %1，本機其他使用者都能%2"
                                            u"；請執行 chmod 600 %3")
                             .arg(st.st_mode & 07777, 4, 8, QChar(u'0'))
                             .arg(what, shown(path)));
    }
    return {};
}

QString sqliteFileName(const QString& path) {
    return path.startsWith(QLatin1String("file:")) ? QStringLiteral("./") + path : path;
}

}  // namespace rpt::reg
