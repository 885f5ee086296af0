#include "instance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <chrono>
#include <memory>
#include <thread>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "trusted_path.h"
#endif

namespace platform {

namespace {

constexpr int kInstanceSlots = 16;

}  // namespace

#ifdef Q_OS_LINUX
namespace {

enum class Mark { Taken, HeldByOther, Unusable };

constexpr char kLockName[] = "tessel-instance.lock";

QByteArray WithoutTrailingSlashes(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}

// An absolute folder named by an environment variable, as bytes; empty when unset or relative.
QByteArray AbsoluteFromEnvironment(const char* name) {
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? WithoutTrailingSlashes(value) : QByteArray();
}

// The folder at `path` held open, made (0700) where it is missing, as mkpath would, but only
// inside folders that only this user or root can change; invalid otherwise. A folder someone
// else made first under that name is theirs, and refused.
FileDescriptor OwnFolder(const QByteArray& path) {
    TrustedPlace place = ResolveTrustedPath(path);
    if (!place.trusted()) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0 || path == "/") return {};
        const QByteArray parent = slash == 0 ? QByteArray("/") : path.left(slash);
        if (!OwnFolder(parent).valid()) return {};
        place = ResolveTrustedPath(path);
        if (!place.trusted()) return {};
    }
    if (!place.exists && ::mkdirat(place.folder.get(), place.name.constData(), 0700) != 0 &&
        errno != EEXIST) {
        return {};
    }
    QString refusal;
    return OpenTrustedFolder(path, &refusal);
}

// One lock file that every running instance holds shared. A start that can take it
// exclusively is alone, and then keeps it shared like the rest; the system drops a dead
// holder's lock, so a crash never leaves a false mark. The file itself stays.
Mark TakeMark(const QByteArray& folderPath) {
    if (folderPath.isEmpty()) return Mark::Unusable;
    const FileDescriptor folder = OwnFolder(folderPath);
    if (!folder.valid()) return Mark::Unusable;
    FileDescriptor lock(::openat(folder.get(), kLockName,
                                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!lock.valid()) return Mark::Unusable;
    // Only a file of our own counts, whoever else may have put one there.
    struct stat file {};
    if (::fstat(lock.get(), &file) != 0 || file.st_uid != ::geteuid() || !S_ISREG(file.st_mode)) {
        return Mark::Unusable;
    }
    const Mark mark = ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 ? Mark::Taken
                      : errno == EWOULDBLOCK                       ? Mark::HeldByOther
                                                                   : Mark::Unusable;
    if (mark == Mark::Unusable) return mark;
    // Kept open for the rest of the run. Another start holds it exclusively for a moment
    // only; one that keeps it longer is no instance of ours, and is not waited for.
    const int fd = lock.release();
    for (int attempt = 0; attempt < 1000 && ::flock(fd, LOCK_SH | LOCK_NB) != 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mark;
}

}  // namespace
#endif

bool PreviousInstance() {
    static int s_previous = -1;
    if (s_previous >= 0) return s_previous == 1;
    s_previous = 0;
#ifdef Q_OS_LINUX
    // The runtime folder first; when it cannot take the lock (missing, read-only, full,
    // another user's), the user's cache, then a folder of the user's own made for it in the
    // temporary folder. Where none of them can hold it, another instance may be running
    // unseen, and the user is asked.
    const QByteArray home = AbsoluteFromEnvironment("HOME");
    QByteArray cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    if (cache.isEmpty() && !home.isEmpty()) cache = (home == "/" ? QByteArray() : home) + "/.cache";
    QByteArray temp = AbsoluteFromEnvironment("TMPDIR");
    if (temp.isEmpty()) temp = "/tmp";
    const QByteArray places[] = {
        AbsoluteFromEnvironment("XDG_RUNTIME_DIR"),
        cache,
        (temp == "/" ? QByteArray() : temp) + "/tessel-" + QByteArray::number(::geteuid()),
    };
    s_previous = 1;
    for (const QByteArray& place : places) {
        const Mark mark = TakeMark(place);
        if (mark == Mark::Unusable) continue;
        s_previous = mark == Mark::HeldByOther ? 1 : 0;
        break;
    }
#else
    // Elsewhere one lock file per instance, in as many slots as instances may run.
    static std::unique_ptr<QLockFile> s_ownLock;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    for (int slot = 0; slot < kInstanceSlots; ++slot) {
        auto lock = std::make_unique<QLockFile>(
            QDir(folder).filePath(QStringLiteral("tessel-instance-%1.lock").arg(slot)));
        if (lock->tryLock(0)) {
            if (s_ownLock == nullptr) s_ownLock = std::move(lock);
        } else if (lock->error() == QLockFile::LockFailedError) {
            s_previous = 1;
        }
        if (s_ownLock != nullptr && s_previous == 1) break;
    }
#endif
    return s_previous == 1;
}

}  // namespace platform
