#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {
namespace {

qint64 megabytesSetting(const char* name, qint64 fallbackMb) {
    bool ok = false;
    const qint64 mb = qEnvironmentVariable(name).toLongLong(&ok);
    return (ok && mb > 0 ? mb : fallbackMb) * 1024 * 1024;
}

QString kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return QString::fromUtf16(u"連結");
    if (S_ISDIR(mode)) return QString::fromUtf16(u"資料夾");
    if (S_ISFIFO(mode)) return QString::fromUtf16(u"具名管道");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QString::fromUtf16(u"裝置");
    if (S_ISSOCK(mode)) return QString::fromUtf16(u"通訊端");
    return QString::fromUtf16(u"特殊檔案");
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Whether a link may be followed: not one that someone else put in a folder others may write
// into (the link in /tmp that points at the user's own files), as the kernel's
// protected_symlinks has it for sticky folders, which not every system turns on.
bool followable(const QString& link, const struct stat& st) {
    if (st.st_uid == ::geteuid()) return true;
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(link).absolutePath()).constData(), &folder) != 0)
        return false;
    return !(folder.st_mode & (S_IWGRP | S_IWOTH)) || st.st_uid == folder.st_uid;
}

// The file a path names once its final links are followed, as an editor saving through a link
// writes the file behind it; nothing when a link on the way may not be followed.
std::optional<QString> resolveLinks(const QString& path) {
    QString p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        if (!followable(p, st)) return std::nullopt;
        const QString target = QFileInfo(p).symLinkTarget();
        if (target.isEmpty()) return p;
        p = target;
    }
    return p;
}

bool writeAll(int fd, const char* p, qint64 n, int* err) {
    while (n > 0) {
        const ssize_t done = ::write(fd, p, size_t(std::min<qint64>(n, 1 << 30)));
        if (done < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        if (done == 0) {
            *err = ENOSPC;
            return false;
        }
        p += done;
        n -= done;
    }
    return true;
}

// A large buffer about to be filled is asked for in huge pages where the system gives them on
// request: a file of 30 MB then costs some fifteen page faults instead of seven thousand.
// Only whole huge pages inside the buffer are asked for; a refusal changes nothing.
void preferHugePages(char* p, qint64 n) {
#ifdef MADV_HUGEPAGE
    constexpr quintptr kHuge = 2 * 1024 * 1024;
    if (n < qint64(4 * kHuge)) return;
    const quintptr b = (quintptr(p) + kHuge - 1) & ~(kHuge - 1);
    const quintptr e = (quintptr(p) + quintptr(n)) & ~(kHuge - 1);
    if (e > b) (void)::madvise(reinterpret_cast<void*>(b), size_t(e - b), MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

mode_t currentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

}  // namespace

qint64 maxFileBytes() {
    return megabytesSetting("RPT1106_MAX_FILE_MB", 256);
}

qint64 maxHistoryBytes() {
    return megabytesSetting("RPT1106_MAX_HISTORY_MB", 64);
}

QString notRegularText() {
    return QString::fromUtf16(u"不是一般檔案");
}

QString causeText(int e) {
    switch (e) {
        case 0:
            return {};
        case ENOSPC:
        case EDQUOT:
            return QString::fromUtf16(u"磁碟已滿");
        case EROFS:
            return QString::fromUtf16(u"資料夾或磁碟唯讀");
        case EACCES:
        case EPERM:
            return QString::fromUtf16(u"沒有權限");
        case ENOENT:
        case ENOTDIR:
            return QString::fromUtf16(u"資料夾不存在");
        case EISDIR:
            return QString::fromUtf16(u"是資料夾");
        case ELOOP:
            return QString::fromUtf16(u"是連結");
        case EIO:
            return QString::fromUtf16(u"磁碟讀寫錯誤");
        default:
            return QString::fromLocal8Bit(std::strerror(e));
    }
}

QString folderWriteCause(const QString& folder) {
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.probe.XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return causeText(errno);
    int err = 0;
    const char bytes[16] = {};
    if (!writeAll(fd, bytes, sizeof bytes, &err) || ::fsync(fd) != 0) {
        if (err == 0) err = errno;
    }
    ::close(fd);
    ::unlink(name.constData());
    return causeText(err);
}

ReadStatus readRegular(const QString& path, QByteArray* bytes, QString* error,
                       const ReadOptions& options) {
    bytes->clear();
    const qint64 limit = options.maxBytes >= 0 ? options.maxBytes : maxFileBytes();
    auto fail = [&](ReadStatus s, const QString& why) {
        if (error) *error = why;
        return s;
    };
    auto unreadable = [&](int e) {
        return fail(ReadStatus::Failed,
                    QString::fromUtf16(u"無法讀取 %1：%2").arg(shown(path), causeText(e)));
    };
    auto notRegular = [&](mode_t mode) {
        return fail(
            ReadStatus::NotRegular,
            QString::fromUtf16(u"%1 是%2，不是一般檔案，不讀取").arg(shown(path), kindOf(mode)));
    };
    // Links are followed here, one at a time, so that each can be judged; the file itself is
    // then opened without following one.
    QString real = path;
    if (options.links == Links::Follow) {
        const std::optional<QString> resolved = resolveLinks(path);
        if (!resolved) return notRegular(S_IFLNK);
        real = *resolved;
    }
    const QByteArray name = QFile::encodeName(real);
    struct stat st {};
    // Looked at before opening: opening some devices does something of its own.
    const int statted = ::lstat(name.constData(), &st);
    if (statted != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            struct stat link {};
            // A link to nothing is not a missing file.
            if (::lstat(QFile::encodeName(path).constData(), &link) == 0)
                return notRegular(link.st_mode);
            return ReadStatus::Missing;
        }
        return unreadable(errno);
    }
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);

    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
        if (errno == ELOOP) return notRegular(S_IFLNK);
        return unreadable(errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // What was opened may not be what was looked at: the check that counts is on the handle.
    if (::fstat(fd, &st) != 0) return unreadable(errno);
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    auto tooLarge = [&] {
        return fail(ReadStatus::TooLarge, QString::fromUtf16(u"%1 超過 %2 MB 的上限，不讀取")
                                              .arg(shown(path))
                                              .arg(limit / (1024 * 1024)));
    };
    if (st.st_size > limit) return tooLarge();

    QByteArray out;
    out.resize(qsizetype(std::max<qint64>(st.st_size, 0)) + 1);
    preferHugePages(out.data(), out.size());
    qint64 used = 0;
    for (;;) {
        if (used == out.size()) {
            if (used > limit) return tooLarge();
            out.resize(qsizetype(std::min<qint64>(used * 2 + 4096, limit + 1)));
        }
        const ssize_t n = ::read(fd, out.data() + used, size_t(out.size() - used));
        if (n < 0) {
            if (errno == EINTR) continue;
            return unreadable(errno);
        }
        if (n == 0) break;
        used += n;
        if (used > limit) return tooLarge();
    }
    out.truncate(qsizetype(used));
    *bytes = std::move(out);
    return ReadStatus::Ok;
}

struct DurableFile::Impl {
    QString path;
    WriteOptions options;
    QString target;
    QByteArray tempName;
    int fd = -1;
    int err = 0;  // errno of the first failure
    bool notRegular = false;
    QByteArray stage;
    qint64 written = 0;

    static constexpr qsizetype kStage = 64 * 1024;

    bool failWith(int e) {
        if (err == 0 && !notRegular) err = e;
        return false;
    }
    bool drain() {
        if (stage.isEmpty()) return err == 0;
        if (err != 0 || !writeAll(fd, stage.constData(), stage.size(), &err)) {
            stage.clear();
            return false;
        }
        written += stage.size();
        stage.clear();
        return true;
    }
    void discard() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!tempName.isEmpty()) ::unlink(tempName.constData());
        tempName.clear();
        stage.clear();
    }
};

DurableFile::DurableFile(const QString& path, const WriteOptions& options)
    : d(std::make_unique<Impl>()) {
    d->path = path;
    d->options = options;
}

DurableFile::~DurableFile() {
    cancel();
}

bool DurableFile::open(OpenMode mode) {
    if (isOpen() || !(mode & WriteOnly) || (mode & ReadOnly) || (mode & Append)) return false;
    d->err = 0;
    d->notRegular = false;
    d->written = 0;
    if (d->options.links == Links::Follow) {
        const std::optional<QString> resolved = resolveLinks(d->path);
        if (!resolved) {
            d->notRegular = true;
            setErrorString(notRegularText());
            return false;
        }
        d->target = *resolved;
    } else {
        d->target = d->path;
    }
    const QByteArray target = QFile::encodeName(d->target);
    struct stat st {};
    mode_t newMode = 0666 & ~currentUmask();
    gid_t oldGroup = gid_t(-1);
    if (::lstat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            d->notRegular = true;
            setErrorString(notRegularText());
            return false;
        }
        // The permissions and the group of the file replaced; never its set-id bits.
        newMode = st.st_mode & 0777;
        oldGroup = st.st_gid;
    } else if (errno != ENOENT) {
        d->failWith(errno);
        setErrorString(cause());
        return false;
    }
    if (d->options.mode >= 0) newMode = mode_t(d->options.mode);

    const QFileInfo info(d->target);
    d->tempName = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                    QStringLiteral(".XXXXXX"));
    d->fd = ::mkostemp(d->tempName.data(), O_CLOEXEC);
    if (d->fd < 0) {
        d->failWith(errno);
        d->tempName.clear();
        setErrorString(cause());
        return false;
    }
    // The group and the mode go on the new file itself, before anyone can find it under the
    // target's name. A group the user is not in stays the folder's: the mode still holds.
    if (oldGroup != gid_t(-1)) (void)::fchown(d->fd, uid_t(-1), oldGroup);
    if (::fchmod(d->fd, newMode) != 0) {
        d->failWith(errno);
        d->discard();
        setErrorString(cause());
        return false;
    }
    d->stage.reserve(Impl::kStage);
    return QIODevice::open(mode | Unbuffered);
}

qint64 DurableFile::writeData(const char* data, qint64 len) {
    if (d->fd < 0 || d->err != 0) return -1;
    if (d->stage.size() + len > Impl::kStage && !d->drain()) {
        setErrorString(cause());
        return -1;
    }
    if (len >= Impl::kStage) {
        if (!writeAll(d->fd, data, len, &d->err)) {
            setErrorString(cause());
            return -1;
        }
        d->written += len;
        return len;
    }
    d->stage.append(data, qsizetype(len));
    return len;
}

bool DurableFile::commit() {
    if (!isOpen() || d->fd < 0) return false;
    QIODevice::close();
    bool ok = d->drain();
    struct stat st {};
    while (ok && ::fsync(d->fd) != 0) {
        if (errno != EINTR) ok = d->failWith(errno);
    }
    // Every byte handed over must be in the file, whatever the writes said.
    if (ok && (::fstat(d->fd, &st) != 0 || qint64(st.st_size) != d->written))
        ok = d->failWith(errno != 0 ? errno : EIO);
    if (ok) {
        const int fd = std::exchange(d->fd, -1);
        if (::close(fd) != 0) ok = d->failWith(errno);
    }
    if (ok) {
        // The target is looked at again: what took its place since open() is not replaced.
        const QByteArray target = QFile::encodeName(d->target);
        if (::lstat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            d->notRegular = true;
            ok = false;
        } else if (::rename(d->tempName.constData(), target.constData()) != 0) {
            ok = d->failWith(errno);
        }
    }
    if (!ok) {
        d->discard();
        setErrorString(cause());
        return false;
    }
    d->tempName.clear();
    // The rename itself is made durable with the folder; a folder that cannot be synced (some
    // network filesystems) does not undo a replace that has happened.
    const int dir = ::open(QFile::encodeName(QFileInfo(d->target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void DurableFile::cancel() {
    if (isOpen()) QIODevice::close();
    d->discard();
}

QString DurableFile::cause() const {
    if (d->notRegular) return notRegularText();
    return causeText(d->err);
}

}  // namespace safefile
