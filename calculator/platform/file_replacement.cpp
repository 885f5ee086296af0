// Replacing a file whole through a copy and a rename, and clearing the copies left behind.
#include "file_replacement.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Closes the descriptor when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closing is where some file systems report a failed write.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

QString Shown(const QByteArray& name) { return QFile::decodeName(name); }

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A writer's copy of `target`: "." + target + "." + eight hex digits.
QByteArray ScratchName(const QByteArray& target, quint32 tag) {
    return '.' + target + '.' + QByteArray::number(tag, 16).rightJustified(8, '0');
}

bool IsScratchName(const QByteArray& entry, const QByteArray& target) {
    const QByteArray start = '.' + target + '.';
    if (entry.size() != start.size() + 8 || !entry.startsWith(start)) return false;
    for (qsizetype i = start.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::optional<QByteArray> ReadUpTo(int fd, qint64 limit) {
    QByteArray bytes(static_cast<qsizetype>(limit), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// Each writer locks its copy while it makes it (see ReplaceFile): the lock tells a copy in the
// making from one left behind.
void RemoveStaleCopies(int folder, const QByteArray& target) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (IsScratchName(name, target)) names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        Descriptor copy(
            ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held {};
        if (copy.get() < 0 || ::fstat(copy.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            held.st_uid != ::geteuid() || ::flock(copy.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        struct stat now {};
        if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
            ::unlinkat(folder, name.constData(), 0);
        }
    }
}

bool ReplaceFile(int folder, const QByteArray& target, const QByteArray& contents,
                 const std::optional<Ownership>& kept, QString* failure) {
    QByteArray scratch;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        scratch = ScratchName(target, QRandomGenerator::global()->generate());
        // A new file gets what 0644 less the user's umask leaves: no one else may write it. A
        // replacement starts private.
        fd = ::openat(folder, scratch.constData(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kept ? 0600 : 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *failure = QStringLiteral("无法在文件夹中创建文件：%1").arg(SystemError(errno));
        return false;
    }
    Descriptor file(fd);
    // Marks the copy as in the making for a writer that looks for stale ones.
    ::flock(fd, LOCK_EX | LOCK_NB);
    int error = 0;
    const auto check = [&error](bool ok) {
        if (!ok && error == 0) error = errno != 0 ? errno : EIO;
        return ok;
    };
    errno = 0;
    bool ready = check(WriteAll(fd, contents)) && check(::fsync(fd) == 0);
    if (ready) {
        const std::optional<QByteArray> back = ReadUpTo(fd, contents.size() + 1);
        ready = back && *back == contents;
        if (!ready && error == 0) error = EIO;
    }
    if (ready && kept) {
        struct stat st {};
        ready = check(::fstat(fd, &st) == 0);
        if (ready && (st.st_uid != kept->owner || st.st_gid != kept->group)) {
            ready = ::fchown(fd, kept->owner, kept->group) == 0;
            // The user's own file in a group the user is not in (as `chown user` after an
            // administrator's run leaves it): only root could give the copy that group, and
            // refusing would lose every save. The owner stays; the group becomes the user's.
            if (!ready && errno == EPERM && kept->owner == st.st_uid) ready = true;
            check(ready);
        }
        if (ready) ready = check(::fchmod(fd, kept->mode & 07777) == 0);
    }
    ready = check(file.close()) && ready;
    if (ready)
        ready = check(::renameat(folder, scratch.constData(), folder, target.constData()) == 0);
    if (!ready) {
        ::unlinkat(folder, scratch.constData(), 0);
        *failure = QStringLiteral("写入 %1 失败：%2").arg(Shown(target), SystemError(error));
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int dir = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform
