// Preloaded into a writer to make the disk fail on cue, for files directly in one folder (a lock
// file excepted): TESSEL_IO_FAULT_DIR names the folder, TESSEL_IO_FAULT the fault:
//   write:EIO, write:EDQUOT   every write fails so
//   space:N                   the disk holds N bytes of a file; a write past them is cut short,
//                             then fails with ENOSPC
//   fsync:EIO, close:EIO      the flush or the close reports a failed write-back
//   fsync:crash               the writer dies at the flush, as in a power cut, leaving what it
//                             had made (its lock among them)
//   pread:flip                what is read back from a file opened for reading and writing
//                             differs from what was written
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Targeted(int fd) {
    const char* dir = std::getenv("TESSEL_IO_FAULT_DIR");
    if (dir == nullptr || *dir == '\0') return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const size_t length = std::strlen(dir);
    if (std::strncmp(path, dir, length) != 0 || path[length] != '/') return false;
    const char* name = path + length + 1;
    if (std::strchr(name, '/') != nullptr) return false;
    const size_t nameLength = std::strlen(name);
    return !(nameLength >= 5 && std::strcmp(name + nameLength - 5, ".lock") == 0);
}

// The fault's argument when it is for `call`, else nullptr.
const char* FaultFor(const char* call) {
    const char* fault = std::getenv("TESSEL_IO_FAULT");
    if (fault == nullptr) return nullptr;
    const size_t length = std::strlen(call);
    if (std::strncmp(fault, call, length) != 0 || fault[length] != ':') return nullptr;
    return fault + length + 1;
}

int ErrorNamed(const char* name) {
    if (std::strcmp(name, "EDQUOT") == 0) return EDQUOT;
    if (std::strcmp(name, "ENOSPC") == 0) return ENOSPC;
    return EIO;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (const char* error = FaultFor("write"); error != nullptr && Targeted(fd)) {
        errno = ErrorNamed(error);
        return -1;
    }
    if (const char* space = FaultFor("space"); space != nullptr && Targeted(fd)) {
        const off_t limit = std::atol(space);
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= limit) {
            errno = ENOSPC;
            return -1;
        }
        if (at + static_cast<off_t>(count) > limit) count = static_cast<size_t>(limit - at);
    }
    return real(fd, buffer, count);
}

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    if (const char* error = FaultFor("fsync"); error != nullptr && Targeted(fd)) {
        if (std::strcmp(error, "crash") == 0) raise(SIGKILL);
        errno = ErrorNamed(error);
        return -1;
    }
    return real(fd);
}

extern "C" int close(int fd) {
    static const auto real = Next<int (*)(int)>("close");
    const char* error = FaultFor("close");
    const bool fail = error != nullptr && Targeted(fd);
    const int result = real(fd);  // the descriptor is gone either way, as on Linux
    if (fail) {
        errno = ErrorNamed(error);
        return -1;
    }
    return result;
}

namespace {

ssize_t ReadBack(const char* name, int fd, void* buffer, size_t count, off_t offset) {
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static const auto real = Next<Pread>("pread");
    static const auto real64 = Next<Pread>("pread64");
    const ssize_t n = (std::strcmp(name, "pread64") == 0 ? real64 : real)(fd, buffer, count, offset);
    if (n > 0 && FaultFor("pread") != nullptr && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR &&
        Targeted(fd)) {
        static_cast<char*>(buffer)[n - 1] ^= 0x20;
    }
    return n;
}

}  // namespace

// Large-file builds call the 64-bit name.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return ReadBack("pread", fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    return ReadBack("pread64", fd, buffer, count, offset);
}
