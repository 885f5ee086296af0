#include "program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace platform {

namespace {

QString g_programDirectoryOverride;

}  // namespace

QVersionNumber ProgramVersion() {
    return QVersionNumber::fromString(QStringLiteral(TESSEL_VERSION));
}

namespace {

// File names become text through UTF-8; a folder name that is not UTF-8 comes back as another
// name, of no folder or of a look-alike one. Such a folder is held open and named through this
// process's open files, a name every use reaches (other processes of the user's too).
QString ExecutableDirectory() {
#ifdef Q_OS_LINUX
    QByteArray executable(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", executable.data(), executable.size());
    if (length > 0 && length < executable.size()) {
        executable.truncate(length);
        QByteArray folder = executable.left(executable.lastIndexOf('/'));
        if (folder.isEmpty()) folder = "/";
        if (QFile::encodeName(QFile::decodeName(folder)) != folder) {
            const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd);
        }
    }
#endif
    return QCoreApplication::applicationDirPath();
}

}  // namespace

QString ProgramDirectory() {
    if (!g_programDirectoryOverride.isEmpty()) {
        return QDir::toNativeSeparators(QDir::cleanPath(g_programDirectoryOverride));
    }
    static const QString s_executableDirectory = ExecutableDirectory();
    return QDir::toNativeSeparators(QDir::cleanPath(s_executableDirectory));
}

bool DirectoryIsWritable(const QString& directory) {
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral(".tessel-write-probe-XXXXXX")));
    return probe.open();
}

namespace {

// An environment variable's absolute path; a relative or empty one is no path at all.
QString AbsolutePathFromEnvironment(const char* name) {
    const QString value = QFile::decodeName(qgetenv(name));
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

bool OwnFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// `directory`, when it is or can be made a folder of this user's: missing folders are created
// (mode 0700) only inside one the user owns, never in another user's or the system's.
bool MakeOwnFolder(const QString& directory) {
    QString existing = directory;
    QStringList missing;
    struct stat st {};
    while (::stat(QFile::encodeName(existing).constData(), &st) != 0) {
        if (errno != ENOENT) return false;
        const QString parent = QFileInfo(existing).path();
        if (parent == existing) return false;
        missing.prepend(existing);
        existing = parent;
    }
    if (!OwnFolder(QFile::encodeName(existing))) return false;
    for (const QString& folder : missing) {
        const bool made = ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0;
        if (!made && errno != EEXIST) return false;
    }
    return OwnFolder(QFile::encodeName(directory));
}

}  // namespace

bool IsInstalledCopy(const QString& directory) {
    return QFileInfo(QDir(directory).filePath(QString::fromLatin1(kInstalledMarkerName))).isFile();
}

QString UserConfigDirectory() {
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) return {};
    const QString organization = QCoreApplication::organizationName();
    if (!organization.isEmpty()) name = organization + QLatin1Char('/') + name;
    // The base-directory rules: $XDG_CONFIG_HOME when absolute and usable, else ~/.config; no
    // home folder, no configuration folder.
    QStringList bases;
    bases << AbsolutePathFromEnvironment("XDG_CONFIG_HOME");
    const QString home = AbsolutePathFromEnvironment("HOME");
    if (!home.isEmpty() && QFileInfo(home).isDir()) {
        bases << QDir(home).filePath(QStringLiteral(".config"));
    }
    for (const QString& base : bases) {
        if (base.isEmpty()) continue;
        const QString directory = QDir(base).filePath(name);
        if (MakeOwnFolder(directory)) return QDir::toNativeSeparators(directory);
    }
    return {};
}

void SetProgramDirectoryForTesting(const QString& directory) {
    g_programDirectoryOverride = directory;
}

}  // namespace platform
