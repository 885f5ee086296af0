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
#endif

namespace platform {

namespace {

constexpr int kInstanceSlots = 16;

}  // namespace

#ifdef Q_OS_LINUX
namespace {

enum class Mark { Taken, HeldByOther, Unusable };

// One lock file that every running instance holds shared. A start that can take it
// exclusively is alone, and then keeps it shared like the rest; the system drops a dead
// holder's lock, so a crash never leaves a false mark. The file itself stays.
Mark TakeMark(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return Mark::Unusable;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Mark::Unusable;
    // In a folder others can write to, only a file of our own counts.
    struct stat file {};
    if (::fstat(fd, &file) != 0 || file.st_uid != ::geteuid() || !S_ISREG(file.st_mode)) {
        ::close(fd);
        return Mark::Unusable;
    }
    const Mark mark = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? Mark::Taken
                      : errno == EWOULDBLOCK ? Mark::HeldByOther
                                             : Mark::Unusable;
    if (mark == Mark::Unusable) {
        ::close(fd);
        return mark;
    }
    // Kept open for the rest of the run. Another start holds it exclusively for a moment
    // only; one that keeps it longer is no instance of ours, and is not waited for.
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
    // The runtime folder first; when it cannot take the lock (read-only, full), the user's
    // cache, then the temporary folder, which every user shares.
    const QString places[][2] = {
        {QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
         QStringLiteral("tessel-instance.lock")},
        {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
         QStringLiteral("tessel-instance.lock")},
        {QDir::tempPath(), QStringLiteral("tessel-instance-%1.lock").arg(::geteuid())},
    };
    for (const auto& place : places) {
        const Mark mark = TakeMark(place[0], place[1]);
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
