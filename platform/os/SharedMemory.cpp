// POSIX shared memory. Names in /dev/shm are machine-wide, while the block is meant for the
// programs of one user's session, so the user's id is part of the name and the block is
// created with mode 0600; a block of that name owned by someone else is refused rather than
// used. Every holder keeps a shared lock on the block; a holder that closes and can then take
// the lock exclusively is the last one and removes the name.
#include "platform/os/SharedMemory.h"

#include <QByteArray>

#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCreateError = QStringLiteral("Shared Memory Create File Mapping Error.");
const QString kMapError = QStringLiteral("File Mapping Map View Error");
const QString kUnmapError = QStringLiteral("TFilemapping Unmapviewoffile error");
const QString kCloseError = QStringLiteral("TFileMapping close handle error");

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

class TSharedMemory::Impl {
public:
    QByteArray sysName;
    int fd = -1;
    void* view = nullptr;
    size_t length = 0;

    // Opens (or creates) the block and takes the holder's shared lock. Returns false when the
    // block cannot be had.
    bool open(qint32 size) {
        // A holder that is removing the name between our open and our lock leaves us with a
        // block nobody else will find; then we start again with the name as it is now.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int f = ::shm_open(sysName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (f < 0) return false;
            struct stat st {};
            if (::fstat(f, &st) != 0 || st.st_uid != ::geteuid()) {
                ::close(f);
                return false;
            }
            if ((st.st_mode & 077) != 0) ::fchmod(f, 0600);
            if (::flock(f, LOCK_SH) != 0) {
                ::close(f);
                return false;
            }
            const int check = ::shm_open(sysName.constData(), O_RDWR | O_CLOEXEC, 0);
            struct stat now {};
            const bool current = check >= 0 && ::fstat(check, &now) == 0 && sameFile(st, now);
            if (check >= 0) ::close(check);
            if (!current) {
                ::close(f);
                continue;
            }
            if (::fstat(f, &st) != 0 ||
                (st.st_size < size && ::ftruncate(f, static_cast<off_t>(size)) != 0)) {
                release(f);
                return false;
            }
            fd = f;
            return true;
        }
        return false;
    }

    // Drops the holder's lock and handle, removing the name when nobody else holds it.
    int release(int f) {
        if (::flock(f, LOCK_EX | LOCK_NB) == 0) ::shm_unlink(sysName.constData());
        return ::close(f);
    }
};

TSharedMemory::TSharedMemory(const QString& name, qint32 size)
    : name_(name), size_(size), impl_(std::make_unique<Impl>()) {
    impl_->sysName = systemName(name).toUtf8();
    if (size <= 0 || !impl_->open(size)) throw ESharedMemoryError(kCreateError);
    void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                        impl_->fd, 0);
    if (view == MAP_FAILED) {
        impl_->release(impl_->fd);
        impl_->fd = -1;
        throw ESharedMemoryError(kMapError);
    }
    impl_->view = view;
    impl_->length = static_cast<size_t>(size);
}

TSharedMemory::~TSharedMemory() {
    try {
        close();
    } catch (const ESharedMemoryError&) {
        // A destructor must not raise; what could be released has been.
        if (impl_->fd >= 0) impl_->release(impl_->fd);
        impl_->fd = -1;
    }
}

void TSharedMemory::close() {
    if (impl_->view) {
        if (::munmap(impl_->view, impl_->length) != 0) throw ESharedMemoryError(kUnmapError);
        impl_->view = nullptr;
    }
    if (impl_->fd >= 0) {
        const int f = std::exchange(impl_->fd, -1);
        if (impl_->release(f) != 0) throw ESharedMemoryError(kCloseError);
    }
}

void* TSharedMemory::memory() const {
    return impl_->view;
}
qint32 TSharedMemory::size() const {
    return size_;
}
const QString& TSharedMemory::name() const {
    return name_;
}

QString TSharedMemory::systemName(const QString& name) {
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QLatin1Char('/') + safe + QLatin1Char('.') + QString::number(::geteuid());
}
