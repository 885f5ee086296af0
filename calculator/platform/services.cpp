#include "services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLibrary>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#if __has_include(<elf.h>)
#include <elf.h>
#define TESSEL_HAVE_ELF 1
#endif

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

#include "run_time_error.h"

namespace platform {

namespace {

QString g_programDirectoryOverride;

constexpr int kInstanceSlots = 16;

// 2^53: every whole value below it is shown digit for digit.
constexpr char kExactWholeLimitDigits[] = "9007199254740992";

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

// A non-negative decimal number: 0.digits times 10^point. No leading or trailing zero digits;
// no digits at all for zero.
struct Decimal {
    std::string digits;
    int point = 0;
};

Decimal Normalized(std::string digits, int point) {
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {};
    digits.erase(0, first);
    point -= static_cast<int>(first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {std::move(digits), point};
}

// Every digit of a finite magnitude: its binary places end within 53 - exponent decimal places
// (1074 at most), so fixed notation with that many places writes it without rounding. Rounding
// works on these digits, never on the double scaled by 10^places, which stops being exact
// above about 2^43.
Decimal ExactDecimal(double magnitude) {
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int places = std::clamp(53 - exponent, 0, 1074);
    std::string text(std::numeric_limits<double>::max_exponent10 + places + 3, '\0');
    const auto written = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                       std::chars_format::fixed, places);
    text.resize(static_cast<size_t>(written.ptr - text.data()));
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return Normalized(text, static_cast<int>(text.size()));
    text.erase(dot, 1);
    return Normalized(std::move(text), static_cast<int>(dot));
}

// Half away from zero, keeping the places down to 10^-places (negative: above the point).
Decimal RoundedAt(const Decimal& value, int places) {
    const int kept = value.point + places;  // digits that stay
    if (kept < 0 || value.digits.empty()) return {};
    if (kept >= static_cast<int>(value.digits.size())) return value;
    std::string digits = value.digits.substr(0, static_cast<size_t>(kept));
    int point = value.point;
    if (value.digits[static_cast<size_t>(kept)] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    return Normalized(std::move(digits), point);
}

// The general form of a value already rounded to what it shows; `inFull` keeps a whole value
// out of exponent form.
QString GeneralText(bool negative, const Decimal& value, bool inFull) {
    const int digitCount = static_cast<int>(value.digits.size());
    const int power = value.point - 1;  // of the leading digit
    std::string text = negative ? "-" : "";
    if (!inFull && (power >= 15 || power < -4)) {
        text += value.digits.front();
        if (digitCount > 1) text += '.' + value.digits.substr(1);
        text += power < 0 ? "E-" : "E+";
        const int size = std::abs(power);
        if (size < 10) text += '0';
        text += std::to_string(size);
    } else if (value.point <= 0) {
        text += "0." + std::string(static_cast<size_t>(-value.point), '0') + value.digits;
    } else if (digitCount <= value.point) {
        text += value.digits + std::string(static_cast<size_t>(value.point - digitCount), '0');
    } else {
        text += value.digits.substr(0, static_cast<size_t>(value.point)) + '.' +
                value.digits.substr(static_cast<size_t>(value.point));
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

#ifdef Q_OS_LINUX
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

void InitializeToolkit() {
    // A Song-style face for the layouts' "宋体": the embedded caption font first, then the
    // system's; without any the labels fall back to a sans face.
    QFont::insertSubstitutions(
        QStringLiteral("宋体"),
        {QStringLiteral(TESSEL_CAPTION_FONT_FAMILY), QStringLiteral("AR PL UMing CN"),
         QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK SC"),
         QStringLiteral("Noto Sans CJK SC")});
}

QString RegisterCaptionFont() {
    // Read in place from the program's image: only the pages of the glyphs drawn are touched.
    const QResource resource(QString::fromLatin1(kCaptionFontResource));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
        return QString();
    }
    const int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())));
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    if (family.isEmpty()) return QString();
    // Latin text keeps the face it had; Chinese finds the caption font before the system's.
    QFont font = QApplication::font();
    font.setFamilies({QFontInfo(font).family(), family});
    QApplication::setFont(font);
    return family;
}

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DoEventsExceptInput() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void EndProgram() {
    QCoreApplication::quit();
}

MessageResult MessageBox(const QString& text, const QString& title, MessageIcon icon,
                         MessageButtons buttons) {
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::Question,
                    title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    // Our main window is always on top; a box below it would be hidden behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The texts of the Chinese desktop, whatever the user's locale: the box's own text is
    // Chinese. The letters in brackets answer the box on their own, as Alt+letter does.
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    // Text alone, as on that desktop; some styles put an icon on a standard button.
    for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) return MessageResult::Yes;
    if (answer == QMessageBox::No) return MessageResult::No;
    return MessageResult::Ok;
}

void ClipboardClear() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}

void ClipboardSetText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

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

QString NumberToText(double value, int decimals) {
    if (!std::isfinite(value)) throw RunTimeError(kErrorOverflow, QStringLiteral("溢出"));
    const bool negative = std::signbit(value);
    const Decimal exact = ExactDecimal(std::fabs(value));
    const Decimal rounded = RoundedAt(exact, decimals);
    if (rounded.digits.empty()) return QStringLiteral("0");  // negative zero too
    const int digitCount = static_cast<int>(rounded.digits.size());
    const bool whole = digitCount <= rounded.point;
    if (whole && (rounded.point < 16 ||
                  (rounded.point == 16 &&
                   rounded.digits + std::string(static_cast<size_t>(16 - digitCount), '0') <
                       kExactWholeLimitDigits))) {
        return GeneralText(negative, rounded, true);
    }
    // Fifteen significant digits, from one rounding of the exact value at the coarser of the
    // fifteenth digit and the last decimal place: rounding twice could carry a tie the value
    // never reached.
    const int places = std::min(decimals, 15 - exact.point);
    return GeneralText(negative, RoundedAt(exact, places), false);
}

int16_t ToInt16(double value) {
    if (!(value > -32768.5 && value < 32767.5)) {
        throw RunTimeError(kErrorOverflow, QStringLiteral("溢出"));
    }
    return static_cast<int16_t>(std::lround(value));
}

#ifdef Q_OS_LINUX
namespace {

enum class Mark { Taken, HeldByOther, Unusable };

// One lock file that every running instance holds shared. A start that can take it
// exclusively is alone, and then keeps it shared like the rest; the system drops a dead
// holder's lock, so a crash never leaves a false mark. The file itself stays.
Mark TakeMark(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return Mark::Unusable;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Mark::Unusable;
    // In a folder others can write to, only a file of our own counts.
    struct stat file {};
    if (::fstat(fd, &file) != 0 || file.st_uid != ::geteuid() || !S_ISREG(file.st_mode)) {
        ::close(fd);
        return Mark::Unusable;
    }
    const Mark mark = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? Mark::Taken
                      : errno == EWOULDBLOCK ? Mark::HeldByOther
                                             : Mark::Unusable;
    if (mark == Mark::Unusable) {
        ::close(fd);
        return mark;
    }
    // Kept open for the rest of the run. Another start holds it exclusively for a moment
    // only; one that keeps it longer is no instance of ours, and is not waited for.
    for (int attempt = 0; attempt < 1000 && ::flock(fd, LOCK_SH | LOCK_NB) != 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mark;
}

}  // namespace
#endif

bool PreviousInstance() {
    static int s_previous = -1;
    if (s_previous >= 0) return s_previous == 1;
    s_previous = 0;
#ifdef Q_OS_LINUX
    // The runtime folder first; when it cannot take the lock (read-only, full), the user's
    // cache, then the temporary folder, which every user shares.
    const QString places[][2] = {
        {QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
         QStringLiteral("tessel-instance.lock")},
        {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
         QStringLiteral("tessel-instance.lock")},
        {QDir::tempPath(), QStringLiteral("tessel-instance-%1.lock").arg(::geteuid())},
    };
    for (const auto& place : places) {
        const Mark mark = TakeMark(place[0], place[1]);
        if (mark == Mark::Unusable) continue;
        s_previous = mark == Mark::HeldByOther ? 1 : 0;
        break;
    }
#else
    // Elsewhere one lock file per instance, in as many slots as instances may run.
    static std::unique_ptr<QLockFile> s_ownLock;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    for (int slot = 0; slot < kInstanceSlots; ++slot) {
        auto lock = std::make_unique<QLockFile>(
            QDir(folder).filePath(QStringLiteral("tessel-instance-%1.lock").arg(slot)));
        if (lock->tryLock(0)) {
            if (s_ownLock == nullptr) s_ownLock = std::move(lock);
        } else if (lock->error() == QLockFile::LockFailedError) {
            s_previous = 1;
        }
        if (s_ownLock != nullptr && s_previous == 1) break;
    }
#endif
    return s_previous == 1;
}

void ShellOpen(QWidget* owner, const QString& verb, const QString& target,
               const QString& directory) {
    Q_UNUSED(owner);
    Q_UNUSED(verb);  // "open" and the default verb both mean the desktop's handler here
    const QUrl url(target);
    if (url.isValid() && !url.scheme().isEmpty() && !QFileInfo(target).isAbsolute()) {
        QDesktopServices::openUrl(url);
        return;
    }
    const QString path = directory.isEmpty() ? target : QDir(directory).filePath(target);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace platform
