// The immutable flag stops writes even for root, who ignores permission bits; the tests use it for
// files and folders that must refuse a write.
#ifndef TESTS_SUPPORT_IMMUTABLE_FLAG_H
#define TESTS_SUPPORT_IMMUTABLE_FLAG_H

#include <QFile>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

inline bool SetImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Clears the flags again so that the scratch folders can be removed.
struct ImmutableGuard {
    QStringList paths;
    ~ImmutableGuard() {
        for (const QString& path : paths) SetImmutable(path, false);
    }
};

#endif
