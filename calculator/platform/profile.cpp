#include "profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// Another writer holds the lock for one small file's write; a lock held longer than this
// belongs to a stuck process, and the write fails rather than freezing the dialog.
constexpr int kLockWaitMs = 5000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

QByteArrayView Trimmed(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}

unsigned char FoldCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Latin-1 capitals: A-Z and À-Þ except the multiplication sign.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<unsigned char>(u + 0x20);
    }
    return u;
}

bool SameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

enum class LineKind { Other, Section, Key };

struct Line {
    LineKind kind = LineKind::Other;
    QByteArrayView name;
    QByteArrayView value;
};

// `text` is one line without its '\n'.
Line ParseLine(QByteArrayView text) {
    const QByteArrayView t = Trimmed(text);
    Line line;
    if (t.isEmpty() || t[0] == ';') return line;
    if (t[0] == '[') {
        const qsizetype close = t.indexOf(']');
        line.kind = LineKind::Section;
        line.name = Trimmed(t.sliced(1, (close < 0 ? t.size() : close) - 1));
        return line;
    }
    const qsizetype equals = t.indexOf('=');
    if (equals < 0) return line;
    line.kind = LineKind::Key;
    line.name = Trimmed(t.first(equals));
    line.value = Trimmed(t.sliced(equals + 1));
    return line;
}

// `value` comes trimmed.
int32_t LeadingInteger(QByteArrayView value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // One past INT32_MAX is the magnitude of INT32_MIN; anything beyond stays there.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        if (magnitude < kLimit) magnitude = magnitude * 10 + (value[i] - '0');
    }
    if (magnitude > kLimit) magnitude = kLimit;
    if (negative) return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(magnitude == kLimit ? kLimit - 1 : magnitude);
}

QByteArray NameBytes(const QString& name) { return Trimmed(name.toLatin1()).toByteArray(); }

bool CanStore(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    const auto hasLineBreak = [](const QByteArray& text) {
        return text.contains('\n') || text.contains('\r');
    };
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    if (section.contains(']')) return false;
    return !key.isEmpty() && !key.contains('=') && key[0] != ';' && key[0] != '[';
}

QByteArray LineEndOf(const QByteArray& contents) {
    const qsizetype newline = contents.indexOf('\n');
    if (newline > 0 && contents[newline - 1] == '\r') return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

QByteArray WithValue(QByteArray contents, const QByteArray& section, const QByteArray& key,
                     const QByteArray& value) {
    const qsizetype bodyStart = contents.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const QByteArray lineEnd = LineEndOf(contents);
    bool inSection = false;
    qsizetype insertAt = -1;  // just past the last non-blank line of the section
    for (qsizetype pos = bodyStart; pos < contents.size();) {
        const qsizetype newline = contents.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? contents.size() : newline;
        const qsizetype next = newline < 0 ? contents.size() : newline + 1;
        const QByteArrayView text(contents.constData() + pos, end - pos);
        const Line line = ParseLine(text);
        if (line.kind == LineKind::Section) {
            if (inSection) break;
            inSection = SameName(line.name, section);
            if (inSection) insertAt = next;
        } else if (inSection && line.kind == LineKind::Key && SameName(line.name, key)) {
            const qsizetype textEnd = (end > pos && contents[end - 1] == '\r') ? end - 1 : end;
            const QByteArray replacement = line.name.toByteArray() + '=' + value;
            contents.replace(pos, textEnd - pos, replacement);
            return contents;
        } else if (inSection && !Trimmed(text).isEmpty()) {
            insertAt = next;
        }
        pos = next;
    }
    const bool unterminated = contents.size() > bodyStart && !contents.endsWith('\n');
    if (insertAt >= 0) {
        QByteArray added = key + '=' + value + lineEnd;
        if (insertAt == contents.size() && unterminated) added.prepend(lineEnd);
        contents.insert(insertAt, added);
        return contents;
    }
    if (unterminated) contents += lineEnd;
    contents += '[' + section + ']' + lineEnd + key + '=' + value + lineEnd;
    return contents;
}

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
    void release() { fd_ = -1; }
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

// Reads at most `limit` bytes from the start; nullopt on a read error.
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

// The part of the file that counts: its first kProfileReadLimit bytes, without a last line the
// bound cuts off; nothing when the file cannot be read.
std::optional<QByteArray> ReadPrefix(int fd) {
    std::optional<QByteArray> bytes = ReadUpTo(fd, kProfileReadLimit + 1);
    if (bytes && bytes->size() > kProfileReadLimit) {
        bytes->truncate(kProfileReadLimit);
        bytes->truncate(bytes->lastIndexOf('\n') + 1);
    }
    return bytes;
}

// The writers' lock: a lock (flock) on the file `path`, which the holder removes when it is
// done. The system drops the lock with its holder, so a lock file a crash leaves behind holds
// nothing and is taken over, whoever owns it: reading it is enough to lock it. A writer that
// keeps coming back could starve another if the waits grew; short, even steps share the file
// fairly.
class WriterLock {
public:
    WriterLock() = default;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock() {
        if (fd_ < 0) return;
        // Removed while still held: a writer waiting on this file finds it gone and tries anew.
        ::unlink(path_.constData());
        ::close(fd_);
    }

    bool take(const QString& path) {
        path_ = QFile::encodeName(path);
        const QDeadlineTimer deadline(kLockWaitMs);
        for (;;) {
            int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EACCES) {
                fd = ::open(path_.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (fd < 0) return false;
            Descriptor file(fd);
            struct stat held {};
            if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) return false;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat now {};
                // The holder before us may have removed the file we opened as it let go.
                if (::lstat(path_.constData(), &now) == 0 && now.st_dev == held.st_dev &&
                    now.st_ino == held.st_ino) {
                    fd_ = fd;
                    file.release();
                    return true;
                }
            } else if (errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
            if (deadline.hasExpired()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    QByteArray path_;
    int fd_ = -1;
};

// What the file being replaced has and its replacement must keep.
struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

// Writes `contents` to a new file beside `target` and renames it over `target`. The new file
// holds every byte, on the disk, before the rename; until then the old file is untouched. A
// copy that a crash leaves behind is a hidden file, never the settings file.
bool ReplaceFile(const QString& target, const QByteArray& contents,
                 const std::optional<Ownership>& kept) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    QString scratch;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        scratch = QDir(folder).filePath(
            QStringLiteral(".%1.%2")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // A new file gets the mode the user's umask gives; a replacement starts private.
        fd = ::open(QFile::encodeName(scratch).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                    kept ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    Descriptor file(fd);
    const QByteArray scratchName = QFile::encodeName(scratch);
    bool ready = WriteAll(fd, contents) && ::fsync(fd) == 0;
    if (ready) {
        const std::optional<QByteArray> back = ReadUpTo(fd, contents.size() + 1);
        ready = back && *back == contents;
    }
    if (ready && kept) {
        struct stat st {};
        ready = ::fstat(fd, &st) == 0;
        if (ready && (st.st_uid != kept->owner || st.st_gid != kept->group)) {
            ready = ::fchown(fd, kept->owner, kept->group) == 0;
            // The user's own file in a group the user is not in (as `chown user` after an
            // administrator's run leaves it): only root could give the copy that group, and
            // refusing would lose every save. The owner stays; the group becomes the user's.
            if (!ready && errno == EPERM && kept->owner == st.st_uid) ready = true;
        }
        if (ready) ready = ::fchmod(fd, kept->mode & 07777) == 0;
    }
    ready = file.close() && ready;
    if (!ready || ::rename(scratchName.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(scratchName.constData());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

int32_t GetPrivateProfileIntA(const QString& section, const QString& key, int32_t defaultValue,
                              const QString& path) {
    try {
        const QByteArray wantedSection = NameBytes(section);
        const QByteArray wantedKey = NameBytes(key);
        // Only regular files: opening a pipe or a device could block or never end. Some regular
        // files block too (the kernel log in /proc waits for news): the read must not wait.
        if (wantedKey.isEmpty() || !QFileInfo(path).isFile()) return defaultValue;
        Descriptor file(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return defaultValue;
        }
        const std::optional<QByteArray> contents = ReadPrefix(file.get());
        if (!contents) return defaultValue;
        QByteArrayView rest(*contents);
        if (rest.startsWith(kByteOrderMark)) rest = rest.sliced(kByteOrderMark.size());
        bool inSection = false;
        while (!rest.isEmpty()) {
            const qsizetype newline = rest.indexOf('\n');
            const QByteArrayView text = newline < 0 ? rest : rest.first(newline);
            rest = newline < 0 ? QByteArrayView() : rest.sliced(newline + 1);
            const Line line = ParseLine(text);
            if (line.kind == LineKind::Section) {
                if (inSection) break;
                inSection = SameName(line.name, wantedSection);
            } else if (inSection && line.kind == LineKind::Key && SameName(line.name, wantedKey)) {
                return LeadingInteger(line.value);
            }
        }
        return defaultValue;
    } catch (const std::bad_alloc&) {
        // The start-up's guard knows run-time errors only; a file we cannot read is missing.
        return defaultValue;
    }
}

bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& path) {
    try {
        const QByteArray sectionBytes = NameBytes(section);
        const QByteArray keyBytes = NameBytes(key);
        const QByteArray valueBytes = value.toLatin1();
        if (path.isEmpty() || !CanStore(sectionBytes, keyBytes, valueBytes)) return false;

        QString target = path;
        QFileInfo info(path);
        if (info.isSymLink()) {
            target = info.canonicalFilePath();  // empty for a broken link
            if (target.isEmpty()) return false;
            info = QFileInfo(target);
            // A link to itself resolves to itself; writing would replace the link by a file.
            if (info.isSymLink() || !info.exists()) return false;
        }
        if (info.exists() && (!info.isFile() || !info.isWritable())) return false;

        // Held from the read to the rename: a write between them would be lost.
        WriterLock lock;
        if (!lock.take(target + QStringLiteral(".lock"))) return false;

        const QByteArray native = QFile::encodeName(target);
        QByteArray contents;
        std::optional<Ownership> kept;
        Descriptor current(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (current.get() >= 0) {
            struct stat st {};
            if (::fstat(current.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
            if (st.st_size > kProfileReadLimit) return false;
            kept = Ownership{st.st_uid, st.st_gid, st.st_mode};
            const std::optional<QByteArray> read = ReadUpTo(current.get(), kProfileReadLimit + 1);
            if (!read || read->size() > kProfileReadLimit) return false;
            contents = *read;
        } else if (errno != ENOENT) {
            return false;
        }
        const QByteArray updated = WithValue(contents, sectionBytes, keyBytes, valueBytes);
        if (updated.size() > kProfileReadLimit) return false;
        if (kept && updated == contents) return true;
        return ReplaceFile(target, updated, kept);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace platform
