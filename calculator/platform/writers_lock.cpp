// The writers' lock: one save of the settings file at a time, across instances.
#include "writers_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "trusted_path.h"

namespace platform {

namespace {

// Another writer holds the lock for one small file's write; a lock held longer than this
// belongs to a stuck process, and the write fails rather than freezing the dialog.
constexpr int kLockWaitMs = 5000;

QString Shown(const QByteArray& name) { return QFile::decodeName(name); }

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

WriterLock::~WriterLock() {
    if (fd_ < 0) return;
    // Removed while still held: a writer waiting on this file finds it gone and tries anew.
    ::unlinkat(folder_, name_.constData(), 0);
    ::close(fd_);
}

bool WriterLock::take(int folder, const QByteArray& name, QString* failure) {
    folder_ = folder;
    name_ = name;
    const QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
        // Never waiting in the open: a pipe put at the name (in a folder others may add to,
        // or by root) would hold the dialog for good. No one else may open the lock, so one
        // that a crash leaves behind is no one else's to hold.
        int fd = ::openat(folder, name.constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EACCES) {
            fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0) {
            *failure = QStringLiteral("无法创建锁文件 %1：%2").arg(Shown(name), SystemError(errno));
            return false;
        }
        FileDescriptor file(fd);
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            *failure = QStringLiteral("锁文件 %1 不是普通文件").arg(Shown(name));
            return false;
        }
        // Another user's lock, which only a folder others may add to lets in, is theirs to
        // hold or to swap under a writer of ours.
        if (held.st_uid != ::geteuid() && held.st_uid != 0) {
            *failure = QStringLiteral("锁文件 %1 不属于当前用户或 root").arg(Shown(name));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now {};
            // The holder before us may have removed the file we opened as it let go.
            if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
                fd_ = file.release();
                return true;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            *failure = QStringLiteral("无法锁定 %1：%2").arg(Shown(name), SystemError(errno));
            return false;
        }
        if (deadline.hasExpired()) {
            *failure = QStringLiteral("设置文件正被另一个程序写入");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace platform
