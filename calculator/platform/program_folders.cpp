#include "program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "trusted_path.h"

namespace platform {

namespace {

QByteArray g_programFolderOverride;

// Slashes doubled or at the end and "." steps taken out; ".." stays for the walk to judge.
QByteArray CleanedPath(const QByteArray& path) {
    QByteArray cleaned;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        cleaned += '/' + part;
    }
    if (cleaned.isEmpty()) return path.startsWith('/') ? QByteArray("/") : QByteArray(".");
    return path.startsWith('/') ? cleaned : cleaned.mid(1);
}

QByteArray ExecutableFolder() {
#ifdef Q_OS_LINUX
    QByteArray executable(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", executable.data(), executable.size());
    if (length > 0 && length < executable.size()) {
        executable.truncate(length);
        const qsizetype slash = executable.lastIndexOf('/');
        if (slash >= 0) return CleanedPath(slash == 0 ? QByteArray("/") : executable.left(slash));
    }
#endif
    return CleanedPath(QFile::encodeName(QCoreApplication::applicationDirPath()));
}

}  // namespace

QVersionNumber ProgramVersion() {
    return QVersionNumber::fromString(QStringLiteral(TESSEL_VERSION));
}

QByteArray JoinedPath(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray ProgramFolder() {
    if (!g_programFolderOverride.isEmpty()) return g_programFolderOverride;
    static const QByteArray s_folder = ExecutableFolder();
    return s_folder;
}

QString ProgramDirectory() {
    const QByteArray folder = ProgramFolder();
    QString text = QFile::decodeName(folder);
#ifdef Q_OS_LINUX
    // Text that does not give the bytes back names another folder: such a folder is held open
    // and named through this process's open files, a name every use reaches (other processes
    // of the user's too).
    if (QFile::encodeName(text) != folder) {
        static QByteArray s_heldFor;
        static QString s_heldName;
        if (s_heldFor != folder) {
            const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                s_heldFor = folder;
                s_heldName = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd);
            }
        }
        if (s_heldFor == folder) text = s_heldName;
    }
#endif
    return QDir::toNativeSeparators(QDir::cleanPath(text));
}

bool FolderIsTrustedAndWritable(const QByteArray& folder) {
    QString refusal;
    const FileDescriptor held = OpenTrustedFolder(folder, &refusal);
    if (!held.valid()) return false;
    // A file without a name goes with its descriptor and leaves nothing behind.
    int probe = ::openat(held.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        ::close(probe);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    // File systems without unnamed files: a hidden one, gone at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = ".tessel-write-probe-" + QByteArray::number(::getpid()) + '-' +
                                QByteArray::number(attempt);
        probe = ::openat(held.get(), name.constData(),
                         O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (probe >= 0) {
            ::close(probe);
            ::unlinkat(held.get(), name.constData(), 0);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool EntryExists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

bool IsInstalledCopy(const QByteArray& folder) {
    struct stat st {};
    return ::stat(JoinedPath(folder, kInstalledMarkerName).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

namespace {

// An environment variable's absolute path, as bytes; a relative or empty one is no path at all.
QByteArray AbsolutePathFromEnvironment(const char* name) {
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? CleanedPath(value) : QByteArray();
}

bool OwnedByUser(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `directory`, when it is or can be made a trusted folder of this user's: missing folders are
// created (mode 0700) only inside one the user owns and alone can change, never in another
// user's or the system's; each is made and entered through the folder held before it.
bool MakeOwnFolder(const QByteArray& directory) {
    QByteArray existing = directory;
    QList<QByteArray> missing;
    struct stat st {};
    while (::stat(existing.constData(), &st) != 0) {
        if (errno != ENOENT) return false;
        const qsizetype slash = existing.lastIndexOf('/');
        if (slash <= 0) return false;
        const QByteArray name = existing.mid(slash + 1);
        if (name == "..") return false;
        missing.prepend(name);
        existing = existing.left(slash);
    }
    QString refusal;
    FileDescriptor held = OpenTrustedFolder(existing, &refusal);
    if (!held.valid() || !OwnedByUser(held.get())) return false;
    for (const QByteArray& name : missing) {
        if (::mkdirat(held.get(), name.constData(), 0700) != 0 && errno != EEXIST) return false;
        FileDescriptor next(
            ::openat(held.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid() || !OwnedByUser(next.get())) return false;
        held = std::move(next);
    }
    return true;
}

}  // namespace

QByteArray UserConfigFolder() {
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) return {};
    const QString organization = QCoreApplication::organizationName();
    if (!organization.isEmpty()) name = organization + QLatin1Char('/') + name;
    const QByteArray nameBytes = QFile::encodeName(name);
    // The base-directory rules: $XDG_CONFIG_HOME when absolute and usable, else ~/.config; no
    // home folder, no configuration folder.
    QList<QByteArray> bases;
    bases << AbsolutePathFromEnvironment("XDG_CONFIG_HOME");
    const QByteArray home = AbsolutePathFromEnvironment("HOME");
    struct stat st {};
    if (!home.isEmpty() && ::stat(home.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        bases << JoinedPath(home, ".config");
    }
    for (const QByteArray& base : bases) {
        if (base.isEmpty()) continue;
        const QByteArray directory = JoinedPath(base, nameBytes);
        if (MakeOwnFolder(directory)) return directory;
    }
    return {};
}

void SetProgramDirectoryForTesting(const QString& directory) {
    SetProgramFolderForTesting(directory.isEmpty() ? QByteArray()
                                                   : CleanedPath(QFile::encodeName(directory)));
}

void SetProgramFolderForTesting(const QByteArray& folder) {
    g_programFolderOverride = folder;
}

}  // namespace platform
