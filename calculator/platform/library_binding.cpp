#include "library_binding.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <cerrno>
#include <cstring>
#include <memory>

#if __has_include(<elf.h>)
#include <elf.h>
#define TESSEL_HAVE_ELF 1
#endif

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <vector>
#endif

#include "run_time_error.h"

namespace platform {

namespace {

#ifdef TESSEL_HAVE_ELF
template <typename Header, typename ProgramHeader>
bool LoadableSegmentsWithin(QFile& file, const QByteArray& start, quint64 size) {
    if (start.size() < static_cast<qsizetype>(sizeof(Header))) return false;
    Header header;
    std::memcpy(&header, start.constData(), sizeof header);
    const quint64 offset = header.e_phoff;
    const quint64 entrySize = header.e_phentsize;
    const quint64 entries = header.e_phnum;
    if (entrySize < sizeof(ProgramHeader) || offset > size ||
        entries > (size - offset) / entrySize) {
        return false;
    }
    for (quint64 i = 0; i < entries; ++i) {
        if (!file.seek(static_cast<qint64>(offset + i * entrySize))) return false;
        const QByteArray entry = file.read(sizeof(ProgramHeader));
        if (entry.size() != static_cast<qsizetype>(sizeof(ProgramHeader))) return false;
        ProgramHeader segment;
        std::memcpy(&segment, entry.constData(), sizeof segment);
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
            return false;
        }
    }
    return true;
}
#endif

// The system loader maps a library's segments straight from the file; a segment that runs past
// the end of a truncated file faults on first touch instead of failing the load.
bool SegmentsWithinFile(const QString& path) {
#ifdef TESSEL_HAVE_ELF
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;  // the loader reports it
    const auto size = static_cast<quint64>(file.size());
    const QByteArray start = file.read(sizeof(Elf64_Ehdr));
    if (start.size() < EI_NIDENT || !start.startsWith(ELFMAG)) return true;
    if (start[EI_CLASS] == ELFCLASS64)
        return LoadableSegmentsWithin<Elf64_Ehdr, Elf64_Phdr>(file, start, size);
    return LoadableSegmentsWithin<Elf32_Ehdr, Elf32_Phdr>(file, start, size);
#else
    Q_UNUSED(path);
    return true;
#endif
}

#ifdef Q_OS_LINUX
// Some files that look regular never answer a read (/proc/kmsg, a FUSE file that hangs); the
// loader would wait on them for ever, with the window frozen. Such a file is not a library.
bool ReadsWithoutWaiting(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;  // the loader reports it
    char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    const bool waits = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    ::close(fd);
    return !waits;
}

// Whether the loader holds an object that opening `name` now would give back.
bool LoaderHolds(const QByteArray& name) {
    void* const held = ::dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (held == nullptr) return false;
    ::dlclose(held);
    return true;
}

// The loader gives back an object it holds under the name asked for, whatever file stands at
// that path now; a library that cannot be unloaded (linked "nodelete", or holding a unique
// symbol) would then answer for every file put at its path later. Such a path is loaded
// through a name of the open file that no loaded object holds; the loader then tells files
// apart by device and inode, and still shares one copy per file.
class LoadName {
public:
    explicit LoadName(const QString& path) : name_(path) {
        const QByteArray native = QFile::encodeName(path);
        if (!LoaderHolds(native)) return;
        const int library = Keep(::open(native.constData(), O_RDONLY | O_CLOEXEC));
        if (library < 0) return;  // the loader reports it
        // A number whose name no object holds: asked while it names an empty file, which
        // the loader can only know by name. Each name held is one unloadable library.
        for (int attempt = 0; attempt < 1024; ++attempt) {
            const int probe = Keep(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (probe < 0) return;
            const QByteArray alias = "/proc/self/fd/" + QByteArray::number(probe);
            if (!LoaderHolds(alias)) {
                if (::dup3(library, probe, O_CLOEXEC) == probe) name_ = QString::fromLatin1(alias);
                return;
            }
        }
    }
    ~LoadName() {
        for (const int fd : fds_) ::close(fd);
    }
    LoadName(const LoadName&) = delete;
    LoadName& operator=(const LoadName&) = delete;
    const QString& name() const { return name_; }

private:
    int Keep(int fd) {
        if (fd >= 0) fds_.push_back(fd);
        return fd;
    }

    QString name_;
    std::vector<int> fds_;
};

// Whether a bound address is code: a data object of that name would be called as code.
bool IsFunction(QFunctionPointer function) {
    void* const address = reinterpret_cast<void*>(function);
    Dl_info info{};
    void* entry = nullptr;
    if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0) {
        return false;  // in no loaded object (thread-local data)
    }
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    // An indirect function's implementation need not carry an exported symbol of its own.
    if (symbol != nullptr) {
        const unsigned type = ELF64_ST_TYPE(symbol->st_info);  // the same for 32-bit symbols
        if (type != STT_FUNC && type != STT_GNU_IFUNC) return false;
    }
    struct Search {
        quintptr address;
        bool executable;
    } search{reinterpret_cast<quintptr>(address), false};
    ::dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* data) {
            auto* wanted = static_cast<Search*>(data);
            for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = object->dlpi_phdr[i];
                const quintptr start = object->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 &&
                    wanted->address >= start && wanted->address - start < segment.p_memsz) {
                    wanted->executable = true;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.executable;
}
#endif

}  // namespace

QString SharedLibraryFileName(const QString& name) {
#ifdef Q_OS_WIN
    return name + QStringLiteral(".dll");
#else
    return QStringLiteral("lib") + name + QStringLiteral(".so");
#endif
}

void* BindLibraryExport(const QString& path, const char* exportName) {
    if (!QFileInfo(path).isFile()) {
        throw RunTimeError(kErrorFileNotFound, QStringLiteral("找不到文件：") + path);
    }
#ifdef Q_OS_LINUX
    if (!ReadsWithoutWaiting(path)) {
        throw RunTimeError(kErrorLibraryNotLoaded, QStringLiteral("无法加载库文件：") + path);
    }
    const LoadName loadName(path);
    // A fresh object each time: a QLibrary whose load failed never tries again.
    auto library = std::make_unique<QLibrary>(loadName.name());
#else
    auto library = std::make_unique<QLibrary>(path);
#endif
    // Resolving everything now turns a missing dependency into a failed load here, rather
    // than into the process ending at the first call.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!SegmentsWithinFile(path) || !library->load()) {
        throw RunTimeError(kErrorLibraryNotLoaded, QStringLiteral("无法加载库文件：") + path);
    }
    QFunctionPointer function = library->resolve(exportName);
#ifdef Q_OS_LINUX
    if (function != nullptr && !IsFunction(function)) function = nullptr;
#endif
    if (function == nullptr) {
        library->unload();
        throw RunTimeError(
            kErrorEntryPointNotFound,
            QStringLiteral("在 %1 中找不到入口点 %2").arg(path, QString::fromLatin1(exportName)));
    }
    // Deleting the QLibrary does not unload it: the binding lasts for the rest of the run.
    return reinterpret_cast<void*>(function);
}

}  // namespace platform
