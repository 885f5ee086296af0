// The writers' lock of the settings file: instances saving at once take turns through a lock
// file beside it, so that no write is lost between another's read and its replacement.
#ifndef TESSEL_PLATFORM_WRITERS_LOCK_H
#define TESSEL_PLATFORM_WRITERS_LOCK_H

#include <QByteArray>
#include <QString>

namespace platform {

// A lock (flock) on the file `name` in `folder`, which the holder removes when it is done. The
// system drops the lock with its holder, so a lock file a crash leaves behind holds nothing and
// is taken over, whoever owns it: reading it is enough to lock it. A writer that keeps coming
// back could starve another if the waits grew; short, even steps share the file fairly.
class WriterLock {
public:
    WriterLock() = default;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();

    // Waits a few seconds at most. Sets `failure`, for the user to read, when the lock cannot
    // be had: held too long, or a lock file that is not a regular file of this user's or
    // root's (never waited on).
    bool take(int folder, const QByteArray& name, QString* failure);

private:
    int folder_ = -1;
    QByteArray name_;
    int fd_ = -1;
};

}  // namespace platform

#endif
