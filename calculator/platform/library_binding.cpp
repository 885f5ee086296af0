#include "library_binding.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "trusted_path.h"
#else
#include <QLibrary>
#include <memory>
#endif

#include "run_time_error.h"

namespace platform {

namespace {

RunTimeError NotLoaded(const QString& path, const QString& reason = QString()) {
    QString description = QStringLiteral("无法加载库文件：") + path;
    if (!reason.isEmpty()) description += QStringLiteral("（%1）").arg(reason);
    return RunTimeError(kErrorLibraryNotLoaded, description);
}

RunTimeError NoEntryPoint(const QString& path, const char* exportName) {
    return RunTimeError(
        kErrorEntryPointNotFound,
        QStringLiteral("在 %1 中找不到入口点 %2").arg(path, QString::fromLatin1(exportName)));
}

#ifdef Q_OS_LINUX

constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The program's own ELF header, as the linker places it: a library for this machine has the
// same machine and byte order. The loader reports a library for another machine as a file
// that cannot be opened, which tells the user nothing.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((weak, visibility("hidden")));

bool ForThisMachine(const ElfW(Ehdr)& header) {
    if (&__ehdr_start == nullptr) return true;
    return header.e_machine == __ehdr_start.e_machine &&
           header.e_ident[EI_DATA] == __ehdr_start.e_ident[EI_DATA];
}

// Some files that look regular never answer a read (/proc/kmsg, a device node's twin); the
// loader would wait on them for ever, with the window frozen.
bool ReadAt(int fd, void* buffer, size_t size, quint64 offset, bool* waits) {
    const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) *waits = true;
    return got == static_cast<ssize_t>(size);
}

// Why the open file is no library the loader can map safely; empty when it is. The loader maps
// segments straight from the file: one that runs past the end of a file cut short faults on
// first touch instead of failing the load.
QString ContentRefusal(int fd, quint64 size) {
    bool waits = false;
    ElfW(Ehdr) header{};
    const bool whole = ReadAt(fd, &header, sizeof header, 0, &waits);
    if (waits) return QStringLiteral("读取时没有应答");
    if (!whole || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != kNativeClass || !ForThisMachine(header)) {
        return QStringLiteral("不是本机的共享库");
    }
    const quint64 offset = header.e_phoff;
    const quint64 entrySize = header.e_phentsize;
    const quint64 entries = header.e_phnum;
    const QString cut = QStringLiteral("文件不完整");
    if (entrySize < sizeof(ElfW(Phdr)) || offset > size || entries > (size - offset) / entrySize) {
        return cut;
    }
    for (quint64 i = 0; i < entries; ++i) {
        ElfW(Phdr) segment{};
        if (!ReadAt(fd, &segment, sizeof segment, offset + i * entrySize, &waits)) return cut;
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
            return cut;
        }
    }
    return {};
}

// Whether the loader holds an object that opening `name` now would give back.
bool LoaderHolds(const QByteArray& name) {
    void* const held = ::dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (held == nullptr) return false;
    ::dlclose(held);
    return true;
}

// The loader gives back an object it holds under the name asked for, whatever file that name
// reaches now; a library that cannot be unloaded (linked "nodelete", or holding a unique
// symbol) stays held under the descriptor name it was loaded by, and that number is used
// again. The open file is then loaded through a number whose name no object holds; the loader
// tells files apart by device and inode after that, and still shares one copy per file.
class LoadName {
public:
    explicit LoadName(int file) : name_(DescriptorPath(file)) {
        if (!LoaderHolds(name_)) return;
        name_.clear();
        // A number whose name no object holds: asked while it names an empty file, which
        // the loader can only know by name. Each name held is one unloadable library.
        for (int attempt = 0; attempt < 1024; ++attempt) {
            const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (probe < 0) return;
            fds_.push_back(probe);
            const QByteArray alias = DescriptorPath(probe);
            if (!LoaderHolds(alias)) {
                if (::dup3(file, probe, O_CLOEXEC) == probe) name_ = alias;
                return;
            }
        }
    }
    ~LoadName() {
        for (const int fd : fds_) ::close(fd);
    }
    LoadName(const LoadName&) = delete;
    LoadName& operator=(const LoadName&) = delete;
    // Empty when no free name was found.
    const QByteArray& name() const { return name_; }

private:
    QByteArray name_;
    std::vector<int> fds_;
};

// Whether a bound address is code: a data object of that name would be called as code.
bool IsFunction(void* address) {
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

// Files whose initialisers threw while loading. The loader keeps such an object, half set up,
// and hands it back for the same file at the next attempt without running them again.
std::set<std::pair<dev_t, ino_t>>& FailedInitialisers() {
    static std::set<std::pair<dev_t, ino_t>> files;
    return files;
}

// Files that stayed loaded without the export asked for (linked never to be unloaded, or holding
// a unique symbol). Loading one again only gives the same object back, each time under one more
// descriptor name that it then holds for good, until no free name is left for any file.
using Export = std::pair<std::pair<dev_t, ino_t>, std::string>;
std::set<Export>& KeptWithoutExport() {
    static std::set<Export> files;
    return files;
}

// The library's own code runs inside the loader's calls (initialisers, indirect-function
// resolvers, finalisers); whatever it throws becomes the failed binding it is. The system's
// header declares these calls unable to throw, and a call made under that promise ends the
// program when something is thrown through it; the loader's own frames let an exception pass,
// so they are called through pointers that promise nothing, read where the compiler cannot
// see which function they hold.
void* (*volatile const g_dlopen)(const char*, int) = ::dlopen;
void* (*volatile const g_dlsym)(void*, const char*) = ::dlsym;
int (*volatile const g_dlclose)(void*) = ::dlclose;

// The loader's own account of why `name` did not load (a library it needs is missing or too
// old, a symbol is undefined), without the descriptor name it begins with, which means nothing
// to the user.
QString LoaderReason(const QByteArray& name) {
    const char* const error = ::dlerror();
    if (error == nullptr) return {};
    QByteArray reason(error);
    if (reason.startsWith(name + ": ")) reason.remove(0, name.size() + 2);
    return QFile::decodeName(reason);
}

void* Open(const QByteArray& name, const std::pair<dev_t, ino_t>& file, const QString& path) {
    void* library = nullptr;
    try {
        library = g_dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    } catch (...) {
        FailedInitialisers().insert(file);
        throw NotLoaded(path, QStringLiteral("库的初始化引发了异常"));
    }
    if (library == nullptr) throw NotLoaded(path, LoaderReason(name));
    return library;
}

void Close(void* library) {
    try {
        g_dlclose(library);
    } catch (...) {
        // Its finalisers failed; the object stays as the loader left it, and is not bound.
    }
}

void* Symbol(void* library, const char* exportName, const QString& path) {
    try {
        return g_dlsym(library, exportName);
    } catch (...) {
        Close(library);
        throw NotLoaded(path, QStringLiteral("库的代码引发了异常"));
    }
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

#ifdef Q_OS_LINUX

// The file is opened once, without waiting on it, and everything is checked on that open
// file: who may change it and the folders on its way, what it holds. The loader is then given
// that very file by its descriptor's name, which it opens as it is, searching no other names.
void* BindLibraryExport(const QString& path, const char* exportName) {
    if (!QFileInfo(path).isFile()) {
        throw RunTimeError(kErrorFileNotFound, QStringLiteral("找不到文件：") + path);
    }
    const TrustedPlace place = ResolveTrustedPath(QFile::encodeName(path));
    if (!place.trusted()) throw NotLoaded(path, place.refusal);
    if (!place.exists) {
        throw RunTimeError(kErrorFileNotFound, QStringLiteral("找不到文件：") + path);
    }
    QString refusal;
    const FileDescriptor file =
        OpenTrustedFile(place.folder.get(), place.name, O_RDONLY | O_NONBLOCK, &refusal);
    if (!file.valid()) throw NotLoaded(path, refusal);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw NotLoaded(path);
    refusal = ContentRefusal(file.get(), static_cast<quint64>(st.st_size));
    if (!refusal.isEmpty()) throw NotLoaded(path, refusal);
    const std::pair<dev_t, ino_t> identity(st.st_dev, st.st_ino);
    if (FailedInitialisers().count(identity) != 0) {
        throw NotLoaded(path, QStringLiteral("库的初始化曾经失败"));
    }
    const Export wanted(identity, exportName);
    if (KeptWithoutExport().count(wanted) != 0) throw NoEntryPoint(path, exportName);

    const LoadName loadName(file.get());
    if (loadName.name().isEmpty()) throw NotLoaded(path);
    // Resolving everything now turns a missing dependency into a failed load here, rather
    // than into the process ending at the first call.
    void* const library = Open(loadName.name(), identity, path);
    void* function = Symbol(library, exportName, path);
    if (function != nullptr && !IsFunction(function)) function = nullptr;
    if (function == nullptr) {
        Close(library);
        if (LoaderHolds(loadName.name())) KeptWithoutExport().insert(wanted);
        throw NoEntryPoint(path, exportName);
    }
    // The handle is never closed: the binding lasts for the rest of the run.
    return function;
}

#else

void* BindLibraryExport(const QString& path, const char* exportName) {
    if (!QFileInfo(path).isFile()) {
        throw RunTimeError(kErrorFileNotFound, QStringLiteral("找不到文件：") + path);
    }
    // A fresh object each time: a QLibrary whose load failed never tries again.
    auto library = std::make_unique<QLibrary>(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) throw NotLoaded(path);
    QFunctionPointer function = library->resolve(exportName);
    if (function == nullptr) {
        library->unload();
        throw NoEntryPoint(path, exportName);
    }
    // Deleting the QLibrary does not unload it: the binding lasts for the rest of the run.
    return reinterpret_cast<void*>(function);
}

#endif

}  // namespace platform
