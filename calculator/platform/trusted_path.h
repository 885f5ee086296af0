// Which files and folders the program may write, follow a link to, or load code from.
//
// A path is trusted when the entry it names and every folder on its way, link targets
// included, belong to this user or to root and cannot be changed by anyone else: not writable
// by group or others, except a sticky folder (such as /tmp) for the entries this user owns.
// Paths stay bytes throughout: a folder name that is not UTF-8 names the same folder.
#ifndef TESSEL_PLATFORM_TRUSTED_PATH_H
#define TESSEL_PLATFORM_TRUSTED_PATH_H

#include <QByteArray>
#include <QString>

namespace platform {

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Where a trusted path leads once every link on it is followed: the folder that holds the
// final entry, held open, and the entry's name in it. Only this user or root can change that
// folder's entries, so opening `name` in `folder` later reaches what was checked.
struct TrustedPlace {
    FileDescriptor folder;  // O_PATH descriptor of the folder holding the entry
    QByteArray name;        // the entry's name within `folder`; "." when the path is a root
    bool exists = false;    // whether the entry is there (a missing last entry is allowed)
    QString refusal;        // empty when trusted; otherwise why not, for the user to read
    bool trusted() const { return refusal.isEmpty() && folder.valid(); }
};

// Follows `path` (absolute) from the root, checking each folder, link and the final entry.
// A missing final entry is trusted when its folder is; a missing folder is not.
TrustedPlace ResolveTrustedPath(const QByteArray& path);

// Opens `name` in the trusted `folder` without following a link (O_NOFOLLOW | O_CLOEXEC
// added to `flags`) and checks what it got: a regular file this user or root owns that no one
// else may write. Returns an invalid descriptor and sets `refusal` when it is not.
FileDescriptor OpenTrustedFile(int folder, const QByteArray& name, int flags, QString* refusal);

// A trusted folder held open (O_PATH | O_DIRECTORY), or invalid with `refusal` set.
FileDescriptor OpenTrustedFolder(const QByteArray& path, QString* refusal);

// A name that reaches an open descriptor's file for any call that takes a path.
QByteArray DescriptorPath(int fd);

// Gives /dev/null to each standard stream the program was started without. Otherwise the next
// file or connection opened takes that number, and what is written to the stream (the
// toolkit's warnings) lands in it: in the display's connection, that freezes the window.
void OpenMissingStandardStreams();

// The folder the toolkit takes for the program's own, where it reads a qt.conf and looks for
// plugins, as bytes; and whether that is the program's folder and only this user or root can
// change it. For a folder name that is not UTF-8 the toolkit's text names a look-alike folder,
// never trusted.
bool ToolkitFolderTrusted(QByteArray* folder);
// The first of what the toolkit reads or loads code from in `folder` as it starts (qt.conf, the
// plugin folders and the plugins in them) that is there and that someone other than this user
// or root can change; empty when there is none.
QByteArray UntrustedToolkitEntry(const QByteArray& folder);

}  // namespace platform

#endif
