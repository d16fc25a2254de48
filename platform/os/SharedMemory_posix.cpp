// Shared memory as a memory-mapped file in the user's private folder (privatedir::path()):
// names in /dev/shm are machine-wide and another user could take a name first, while in the
// private folder only the user can create one. The file is made with mode 0600 and never
// opened through a link; one owned by someone else is refused rather than used. Every holder
// keeps a shared lock on the file; a holder that closes and can then take the lock exclusively
// is the last one and removes the name. A process ended by SIGTERM or SIGINT removes the names
// it was the last holder of on its way out.
#include "platform/os/SharedMemory.h"

#include "platform/os/PrivateDir.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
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

// The blocks this process holds, for the signal handler: plain slots, no allocation.
struct LiveBlock {
    std::atomic<int> fd{-1};
    char path[1024] = {};
};
constexpr int kLiveSlots = 32;
LiveBlock g_live[kLiveSlots];
struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGTERM, SIGINT};

void removeOnSignal(int sig) {
    for (LiveBlock& b : g_live) {
        const int fd = b.fd.load();
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(b.path);
    }
    for (int i = 0; i < 2; ++i)
        if (kSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
    ::raise(sig);
}

// Only where the signal would end the process anyway: a program that handles the signal
// itself closes its blocks on its own way out. Checked at every open rather than once, so a
// forked child that put the default back gets the handler again.
void installSignalHandlers() {
    static std::mutex lock;
    std::lock_guard guard(lock);
    for (int i = 0; i < 2; ++i) {
        struct sigaction now {};
        if (::sigaction(kSignals[i], nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) ||
            now.sa_handler != SIG_DFL)
            continue;
        g_previous[i] = now;
        struct sigaction mine {};
        mine.sa_handler = removeOnSignal;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_RESETHAND;
        ::sigaction(kSignals[i], &mine, nullptr);
    }
}

int registerLive(const QByteArray& path, int fd) {
    if (path.size() >= qsizetype(sizeof g_live[0].path)) return -1;
    static std::mutex lock;
    std::lock_guard guard(lock);
    for (int i = 0; i < kLiveSlots; ++i) {
        if (g_live[i].fd.load() >= 0) continue;
        std::memcpy(g_live[i].path, path.constData(), size_t(path.size()) + 1);
        g_live[i].fd.store(fd);
        return i;
    }
    return -1;
}

}  // namespace

class TSharedMemory::Impl {
public:
    QByteArray sysName;
    int fd = -1;
    int slot = -1;
    void* view = nullptr;
    size_t length = 0;

    // Opens (or creates) the block and takes the holder's shared lock. Returns false when the
    // block cannot be had.
    bool open(qint32 size) {
        // A holder that is removing the name between our open and our lock leaves us with a
        // block nobody else will find; then we start again with the name as it is now.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int f = ::open(sysName.constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
            if (f < 0) return false;
            struct stat st {};
            if (::fstat(f, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
                ::close(f);
                return false;
            }
            if ((st.st_mode & 077) != 0) ::fchmod(f, 0600);
            if (::flock(f, LOCK_SH) != 0) {
                ::close(f);
                return false;
            }
            const int check = ::open(sysName.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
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
            installSignalHandlers();
            slot = registerLive(sysName, f);
            return true;
        }
        return false;
    }

    // Drops the holder's lock and handle, removing the name when nobody else holds it.
    int release(int f) {
        if (slot >= 0) g_live[slot].fd.store(-1);
        slot = -1;
        if (::flock(f, LOCK_EX | LOCK_NB) == 0) ::unlink(sysName.constData());
        return ::close(f);
    }
};

TSharedMemory::TSharedMemory(const QString& name, qint32 size)
    : name_(name), size_(size), impl_(std::make_unique<Impl>()) {
    impl_->sysName = QFile::encodeName(systemName(name));
    if (size <= 0 || impl_->sysName.isEmpty() || !impl_->open(size))
        throw ESharedMemoryError(kCreateError);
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
    const QString dir = privatedir::path();
    if (dir.isEmpty()) return {};
    // Any name fits: the file is named by a digest of it.
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return dir + QStringLiteral("/shm-") + QString::fromLatin1(digest);
}
