/*
 * Walks a path from the root one name at a time through held folder descriptors, and refuses it
 * when the owner or write bits of an entry on it let another user change it. ResolveTrustedPath
 * does the walk and hands back the last folder, still open, with the entry's name.
 * OpenTrustedFolder builds on it, and OpenTrustedFile takes such a folder and name and checks the
 * file it opened. The two toolkit functions apply the same walk to the program's folder and what
 * lies in it. An empty refusal text means no objection.
 */
#include "trusted_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <climits>

namespace platform {

// A released or moved-from object holds -1, so a descriptor handed on is closed once, by its last
// owner.
FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Moving an object onto itself would otherwise close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

QByteArray DescriptorPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

void OpenMissingStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        // Only EBADF means the stream is closed; with any other outcome it is left as it is.
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, as the streams below it are open by now.
        const int null = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // Another number comes back if an earlier stream could not be filled; dup2 then puts
        // /dev/null where it belongs. Close-on-exec is not set either way, so programs started
        // from here inherit the stream.
        if (null >= 0 && null != stream) {
            ::dup2(null, stream);
            ::close(null);
        }
    }
}

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit for one lookup

// For messages only: decoding can lose bytes that are not valid text, so lookups keep to the
// QByteArray.
QString Shown(const QByteArray& path) {
    return QFile::decodeName(path);
}

bool TrustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// Why an entry owned by `owner`, found in a folder with `folderStat`, could be changed by
// someone else through that folder; empty when it cannot.
QString FolderRefusal(const struct stat& folderStat, uid_t owner, const QByteArray& folderPath) {
    // Running as uid 1000: a folder of mode 0755 passes here at once; in one of mode 1777 an entry
    // of uid 1000 passes and one of root's is refused; mode 0775 is refused whoever owns the
    // entry.
    if ((folderStat.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
    // Others may add to a sticky folder but not replace what this user owns there.
    if ((folderStat.st_mode & S_ISVTX) != 0 && owner == ::geteuid()) return {};
    return QStringLiteral("文件夹 %1 可被其他用户写入").arg(Shown(folderPath));
}

QString EntryRefusal(const struct stat& entry, const QByteArray& path) {
    if (!TrustedOwner(entry.st_uid)) {
        return QStringLiteral("%1 不属于当前用户或 root").arg(Shown(path));
    }
    // The mode bits of a link mean nothing on Linux (they read 0777), so for a link only the owner
    // counts. A sticky folder passes here although others may write to it; FolderRefusal then
    // judges the entries found in it by their owner.
    if (!S_ISLNK(entry.st_mode) && (entry.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        !(S_ISDIR(entry.st_mode) && (entry.st_mode & S_ISVTX) != 0)) {
        return QStringLiteral("%1 可被其他用户写入").arg(Shown(path));
    }
    return {};
}

// "/usr//lib/./x" gives usr, lib, x. A ".." is kept, because after a link it leads to the parent
// of the link's target, which the text alone cannot tell.
QList<QByteArray> Components(const QByteArray& path) {
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty() && part != ".") parts.append(part);
    }
    return parts;
}

struct Folder {
    FileDescriptor fd;
    struct stat st {};
    QByteArray path;  // as reached, for messages
};

bool OpenRoot(Folder* folder, QString* refusal) {
    // O_PATH is enough for lookups and fstat and needs no read permission on the folder. Assigning
    // here also closes the folder held before, when a link sends the walk back to the root.
    folder->fd = FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    folder->path = "/";
    if (!folder->fd.valid() || ::fstat(folder->fd.get(), &folder->st) != 0) {
        *refusal = QStringLiteral("无法打开根文件夹");
        return false;
    }
    *refusal = EntryRefusal(folder->st, folder->path);
    return refusal->isEmpty();
}

QByteArray Joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

TrustedPlace ResolveTrustedPath(const QByteArray& path) {
    TrustedPlace place;
    if (!path.startsWith('/')) {
        place.refusal = QStringLiteral("%1 不是绝对路径").arg(Shown(path));
        return place;
    }
    Folder folder;
    if (!OpenRoot(&folder, &place.refusal)) return place;
    QList<QByteArray> rest = Components(path);
    int links = 0;
    // At the top of each round `folder` is the open folder reached so far and `rest` the names
    // still to follow below it. Lookups go through the descriptor, so renaming a folder higher up
    // cannot redirect them.
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeFirst();
        const QByteArray reached = Joined(folder.path, name);
        struct stat entry {};
        if (::fstatat(folder.fd.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only a missing last name is let through, with `exists` left false, so that a caller
            // can create it. A missing folder on the way, or another error such as EACCES, is a
            // refusal.
            if (errno == ENOENT && rest.isEmpty() && name != "..") {
                place.folder = std::move(folder.fd);
                place.name = name;
                return place;
            }
            place.refusal = QStringLiteral("无法访问 %1").arg(Shown(reached));
            return place;
        }
        if (name != "..") {
            // The entry's own owner first: in a sticky folder it is what the refusal is about.
            place.refusal = EntryRefusal(entry, reached);
            if (place.refusal.isEmpty())
                place.refusal = FolderRefusal(folder.st, entry.st_uid, folder.path);
            if (!place.refusal.isEmpty()) return place;
        }
        if (S_ISLNK(entry.st_mode)) {
            // Counted over the whole walk, not per name, so a link that leads to itself ends here
            // at the 41st step.
            if (++links > kMostLinks) {
                place.refusal = QStringLiteral("%1 的链接太多").arg(Shown(path));
                return place;
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length =
                ::readlinkat(folder.fd.get(), name.constData(), target.data(), target.size());
            // readlinkat cuts a long target without an error, so a full buffer may hold only part
            // of it and is refused.
            if (length <= 0 || length >= target.size()) {
                place.refusal = QStringLiteral("无法读取链接 %1").arg(Shown(reached));
                return place;
            }
            target.truncate(length);
            if (target.startsWith('/') && !OpenRoot(&folder, &place.refusal)) return place;
            // A relative target starts in the folder holding the link, which is still `folder`.
            // For /a/l/c with l pointing to ../b, `rest` becomes "..", "b", "c", looked up from
            // /a; an absolute target has just moved `folder` to the root.
            rest = Components(target) + rest;
            continue;
        }
        if (rest.isEmpty()) {
            place.folder = std::move(folder.fd);
            place.name = name;
            place.exists = true;
            return place;
        }
        if (!S_ISDIR(entry.st_mode)) {
            place.refusal = QStringLiteral("%1 不是文件夹").arg(Shown(reached));
            return place;
        }
        Folder next;
        next.fd = FileDescriptor(::openat(folder.fd.get(), name.constData(),
                                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Checked again on what was opened: the entry may have changed since it was looked at,
        // only by this user or root, but what counts is the folder held.
        if (!next.fd.valid() || ::fstat(next.fd.get(), &next.st) != 0 ||
            next.st.st_ino != entry.st_ino || next.st.st_dev != entry.st_dev) {
            place.refusal = QStringLiteral("无法访问 %1").arg(Shown(reached));
            return place;
        }
        if (name == "..") {
            // A folder above one reached through a link has not been seen on the way.
            place.refusal = EntryRefusal(next.st, reached);
            if (!place.refusal.isEmpty()) return place;
            // The parent's name is cut from the text, for messages: "/usr/lib" gives "/usr", and
            // "/usr" gives "/".
            const qsizetype slash = folder.path.lastIndexOf('/');
            next.path = slash <= 0 ? QByteArray("/") : folder.path.left(slash);
        } else {
            next.path = reached;
        }
        // The move closes the previous folder's descriptor, so the walk holds one folder between
        // rounds however deep the path is.
        folder = std::move(next);
    }
    // The path names a root.
    place.folder = std::move(folder.fd);
    // No names were left to look up, as with "/" or a link to it; "." lets callers use `folder`
    // and `name` as for any other entry.
    place.name = ".";
    place.exists = true;
    return place;
}

FileDescriptor OpenTrustedFile(int folder, const QByteArray& name, int flags, QString* refusal) {
    // O_NOFOLLOW makes the open fail if the last name is a link. The checks below use fstat on the
    // descriptor, so they describe the file that is returned, whatever the name leads to later.
    FileDescriptor file(::openat(folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0) {
        *refusal = QStringLiteral("无法打开 %1").arg(Shown(name));
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        *refusal = QStringLiteral("%1 不是普通文件").arg(Shown(name));
        return {};
    }
    *refusal = EntryRefusal(st, name);
    if (!refusal->isEmpty()) return {};
    return file;
}

bool ToolkitFolderTrusted(QByteArray* folder) {
    // As the toolkit finds it: the executable's canonical path, as text; where that names no
    // file, it takes the current folder instead.
    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // A folder name that does not survive decoding gives a text that names no file. Clearing it
    // leaves no slash to find, which selects the current folder below.
    if (!executable.isEmpty() && !QFileInfo::exists(executable)) executable.clear();
    const qsizetype slash = executable.lastIndexOf(QLatin1Char('/'));
    *folder = QFile::encodeName(slash < 0 ? QDir::current().canonicalPath()
                                          : executable.left(qMax<qsizetype>(slash, 1)));
    // The same path again as raw bytes, read from the kernel's link and never decoded, to compare
    // with the toolkit's version.
    QByteArray real(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", real.data(), real.size());
    if (folder->isEmpty() || length <= 0 || length >= real.size()) return false;
    real.truncate(length);
    // "/opt/calc/bin" becomes "/opt/calc"; for "/bin" the slash is at 0, and the minimum of 1
    // keeps "/".
    real.truncate(qMax<qsizetype>(real.lastIndexOf('/'), 1));
    if (real != *folder) return false;
    QString refusal;
    return OpenTrustedFolder(real, &refusal).valid();
}

QByteArray UntrustedToolkitEntry(const QByteArray& folder) {
    if (!folder.startsWith('/')) return {};
    // Its configuration file, and the plugin types it may look for while it starts.
    static const char* const kEntries[] = {
        "qt.conf", "qt6.conf", "platforms", "platformthemes", "platforminputcontexts", "styles",
        "xcbglintegrations", "egldeviceintegrations", "generic", "iconengines", "imageformats",
        "accessible", "accessiblebridge", "wayland-shell-integration", "wayland-decoration-client",
        "wayland-graphics-integration-client", "networkinformation", "tls", "printsupport"};
    const QByteArray base = folder.endsWith('/') ? folder : folder + '/';
    for (const char* name : kEntries) {
        const QByteArray path = base + name;
        struct stat entry {};
        // An absent entry is skipped before the walk. Any other lstat failure goes on to
        // ResolveTrustedPath, which decides.
        if (::lstat(path.constData(), &entry) != 0 && errno == ENOENT) continue;
        const TrustedPlace place = ResolveTrustedPath(path);
        if (!place.trusted()) return name;
        if (!place.exists) continue;
        // The place found may lie elsewhere if the entry is a link, so its type is read there, not
        // at `path`.
        if (::fstatat(place.folder.get(), place.name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            return name;
        }
        if (!S_ISDIR(entry.st_mode)) continue;
        // A plugin folder: each plugin in it too.
        const int fd = ::openat(place.folder.get(), place.name.constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // On success the listing owns the descriptor and closedir closes it; on failure it is
        // still ours and is closed below.
        DIR* const listing = fd < 0 ? nullptr : ::fdopendir(fd);
        if (listing == nullptr) {
            if (fd >= 0) ::close(fd);
            return name;
        }
        QByteArray untrusted;
        while (const dirent* plugin = ::readdir(listing)) {
            const QByteArray pluginName(plugin->d_name);
            if (pluginName == "." || pluginName == "..") continue;
            // Walks the full path again for each plugin, so one that is a link has its target
            // checked too. Folders inside a plugin folder are not listed.
            if (!ResolveTrustedPath(path + '/' + pluginName).trusted()) {
                untrusted = QByteArray(name) + '/' + pluginName;
                break;
            }
        }
        ::closedir(listing);
        if (!untrusted.isEmpty()) return untrusted;
    }
    return {};
}

FileDescriptor OpenTrustedFolder(const QByteArray& path, QString* refusal) {
    TrustedPlace place = ResolveTrustedPath(path);
    if (!place.trusted()) {
        *refusal = place.refusal;
        return {};
    }
    if (!place.exists) {
        *refusal = QStringLiteral("文件夹 %1 不存在").arg(Shown(path));
        return {};
    }
    // Stricter than the walk: a sticky folder such as /tmp passes ResolveTrustedPath but is
    // refused below by its write bits. The checks are made on the descriptor that is returned.
    FileDescriptor folder(::openat(place.folder.get(), place.name.constData(),
                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0) {
        *refusal = QStringLiteral("%1 不是文件夹").arg(Shown(path));
        return {};
    }
    // A folder whose entries others can replace is no place for this user's files.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *refusal = QStringLiteral("文件夹 %1 可被其他用户写入").arg(Shown(path));
        return {};
    }
    if (!TrustedOwner(st.st_uid)) {
        *refusal = QStringLiteral("%1 不属于当前用户或 root").arg(Shown(path));
        return {};
    }
    // Clears what the caller's text may still hold from an earlier call, so empty goes with a
    // valid descriptor.
    refusal->clear();
    return folder;
}

}  // namespace platform
