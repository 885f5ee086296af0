#include "services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibrary>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QWidget>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#if __has_include(<elf.h>)
#include <elf.h>
#define TESSEL_HAVE_ELF 1
#endif

#include "run_time_error.h"

namespace platform {

namespace {

QString g_programDirectoryOverride;

constexpr int kInstanceSlots = 16;

// 2^53: every whole double below it is shown digit for digit.
constexpr double kExactWholeLimit = 9007199254740992.0;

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

}  // namespace

void InitializeToolkit() {
    // A Song-style face for the layouts' "宋体"; without it the labels fall back to a sans face.
    QFont::insertSubstitutions(
        QStringLiteral("宋体"),
        {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
         QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
}

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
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

QString ProgramDirectory() {
    const QString directory = g_programDirectoryOverride.isEmpty()
                                  ? QCoreApplication::applicationDirPath()
                                  : g_programDirectoryOverride;
    return QDir::toNativeSeparators(QDir::cleanPath(directory));
}

bool DirectoryIsWritable(const QString& directory) {
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral(".tessel-write-probe-XXXXXX")));
    return probe.open();
}

bool IsInstalledCopy(const QString& directory) {
    return QFileInfo(QDir(directory).filePath(QString::fromLatin1(kInstalledMarkerName))).isFile();
}

QString UserConfigDirectory() {
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(directory);
    return QDir::toNativeSeparators(directory);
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
    // A fresh object each time: a QLibrary whose load failed never tries again.
    auto library = std::make_unique<QLibrary>(path);
    // Resolving everything now turns a missing dependency into a failed load here, rather
    // than into the process ending at the first call.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!SegmentsWithinFile(path) || !library->load()) {
        throw RunTimeError(kErrorLibraryNotLoaded, QStringLiteral("无法加载库文件：") + path);
    }
    QFunctionPointer function = library->resolve(exportName);
    if (function == nullptr) {
        library->unload();
        throw RunTimeError(
            kErrorEntryPointNotFound,
            QStringLiteral("在 %1 中找不到入口点 %2").arg(path, QString::fromLatin1(exportName)));
    }
    // Deleting the QLibrary does not unload it: the binding lasts for the rest of the run.
    return reinterpret_cast<void*>(function);
}

double RoundToDecimals(double value, int decimals) {
    if (!std::isfinite(value)) throw RunTimeError(kErrorOverflow, QStringLiteral("溢出"));
    if (std::fabs(value) >= kExactWholeLimit) return value;  // already whole
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString NumberToText(double value) {
    if (!std::isfinite(value)) throw RunTimeError(kErrorOverflow, QStringLiteral("溢出"));
    if (value == 0.0) return QStringLiteral("0");  // negative zero too
    std::array<char, 64> buffer{};
    char* const first = buffer.data();
    char* const last = buffer.data() + buffer.size();
    const double magnitude = std::fabs(value);
    if (magnitude < kExactWholeLimit && std::floor(value) == value) {
        const auto whole = static_cast<long long>(value);
        return QString::fromLatin1(first, std::to_chars(first, last, whole).ptr - first);
    }
    if (magnitude < kExactWholeLimit) {
        const auto end = std::to_chars(first, last, value, std::chars_format::general, 15).ptr;
        QString text = QString::fromLatin1(first, end - first);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        if (e < 0) return text;
        // 1e+15 -> 1E+15
        QString exponent = text.mid(e + 1);
        return text.left(e) + QLatin1Char('E') + exponent;
    }
    const auto end = std::to_chars(first, last, value, std::chars_format::scientific, 14).ptr;
    QString text = QString::fromLatin1(first, end - first);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
    }
    return mantissa + QLatin1Char('E') + text.mid(e + 1);
}

int16_t ToInt16(double value) {
    if (!(value > -32768.5 && value < 32767.5)) {
        throw RunTimeError(kErrorOverflow, QStringLiteral("溢出"));
    }
    return static_cast<int16_t>(std::lround(value));
}

bool PreviousInstance() {
    // One lock per running instance: a lock held by a live process marks an instance, and
    // the system frees it when its holder dies, so a crash never leaves a false mark.
    static std::unique_ptr<QLockFile> s_ownLock;
    static bool s_previous = false;
    if (s_ownLock != nullptr) return s_previous;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    for (int slot = 0; slot < kInstanceSlots; ++slot) {
        auto lock = std::make_unique<QLockFile>(
            QDir(folder).filePath(QStringLiteral("tessel-instance-%1.lock").arg(slot)));
        if (lock->tryLock(0)) {
            if (s_ownLock == nullptr) s_ownLock = std::move(lock);
        } else if (lock->error() == QLockFile::LockFailedError) {
            s_previous = true;
        }
        if (s_ownLock != nullptr && s_previous) break;
    }
    if (s_ownLock == nullptr) s_ownLock = std::make_unique<QLockFile>(QString());
    return s_previous;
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
