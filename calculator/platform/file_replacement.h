// Replacing a file whole: a complete new copy beside it, on the disk and read back before a
// rename puts it in the file's place, keeping the old file's owner and mode; and removing the
// copies that replacements cut short left behind.
#ifndef TESSEL_PLATFORM_FILE_REPLACEMENT_H
#define TESSEL_PLATFORM_FILE_REPLACEMENT_H

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace platform {

// What the file being replaced has and its replacement must keep.
struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

// Writes `contents` to a new file beside `target` in `folder` and renames it over `target`.
// The new file holds every byte, on the disk, before the rename; until then the old file is
// untouched. Without `kept` (no file to replace) the new file gets 0644 less the umask. A
// copy that a crash leaves behind is a hidden file ".target.XXXXXXXX", never `target`.
// Returns false, with nothing left beside `target` and `failure` set for the user to read,
// when any step fails.
bool ReplaceFile(int folder, const QByteArray& target, const QByteArray& contents,
                 const std::optional<Ownership>& kept, QString* failure);

// Removes the copies of `target` that this user's replacements left behind when they were cut
// short. Call it with the writers' lock held, so that no writer of this file is making one; a
// copy still locked belongs to a writer that has not let go, and is kept.
void RemoveStaleCopies(int folder, const QByteArray& target);

// Reads at most `limit` bytes from the start of the file open at `fd`; nothing on a read
// error.
std::optional<QByteArray> ReadUpTo(int fd, qint64 limit);

}  // namespace platform

#endif
