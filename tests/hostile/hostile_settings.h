// Settings files that a user, a crash or a stray tool could leave beside the program, with the
// settings each must give at start-up and what the dialog's OK must leave behind. Shared by the
// in-process suite and the one that starts the real program.
#ifndef TESTS_HOSTILE_HOSTILE_SETTINGS_H
#define TESTS_HOSTILE_HOSTILE_SETTINGS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"
#include "immutable_flag.h"

namespace hostile {

// What stands at the settings file's path.
enum class Setup {
    Missing,
    Regular,
    Directory,      // a folder named settings.ini
    BrokenLink,     // a symbolic link to a file that does not exist
    LinkLoop,       // a symbolic link to itself
    Fifo,           // a named pipe nobody writes to
    DevZeroLink,    // a symbolic link to an endless device
    Unreadable,     // mode 000
    ImmutableFile,  // refuses writes even to root
    ImmutableFolder,
    Sparse,         // `content`, then holes up to `sparseSize` bytes
};

// The settings in force after start-up; flags hold -1 for on.
struct Settings {
    int16_t on = 0;
    int16_t level = 0;
    int16_t small = 0;
};

inline bool operator==(const Settings& a, const Settings& b) {
    return a.on == b.on && a.level == b.level && a.small == b.small;
}

// What the load guard falls back to.
constexpr Settings kFallback{0, 255, 0};

struct HostileFile {
    QString name;
    Setup setup = Setup::Regular;
    QByteArray content;  // for Regular, Unreadable and the immutable ones
    Settings expected;
    // OK in the dialog stores the three keys there; otherwise the path is left as it was and OK
    // says that nothing was stored.
    bool writable = true;
    // Only started as a separate process, where a runaway read is bounded and killed.
    bool processOnly = false;
    qint64 sparseSize = 0;
    QString note;
};

inline int ExpectedAlpha(const Settings& s) {
    if (s.on != -1) return 255;
    return static_cast<int>(std::lround(std::fabs(s.level * 2.55 - 255.0)));
}

// A literal with its NUL bytes.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

inline QByteArray Section(const QByteArray& body) { return "[settings]\n" + body; }

inline QByteArray Keys(const QByteArray& transparent, const QByteArray& level,
                       const QByteArray& small = "0") {
    return Section("transparent=" + transparent + "\ntransparent_deep=" + level +
                   "\nstate_smallfrm=" + small + "\n");
}

inline QList<HostileFile> Table() {
    QList<HostileFile> rows;
    const auto add = [&rows](QString name, QByteArray content, Settings expected) {
        HostileFile row;
        row.name = std::move(name);
        row.content = std::move(content);
        row.expected = expected;
        rows.append(row);
        return &rows.last();
    };
    const auto special = [&rows](QString name, Setup setup, Settings expected, bool writable) {
        HostileFile row;
        row.name = std::move(name);
        row.setup = setup;
        row.expected = expected;
        row.writable = writable;
        rows.append(row);
        return &rows.last();
    };

    special(QStringLiteral("no file"), Setup::Missing, {}, true);
    add(QStringLiteral("empty file"), QByteArray(), {});

    QByteArray garbage(48 * 1024, '\0');
    QRandomGenerator random(20240607);
    for (char& c : garbage) c = static_cast<char>(random.bounded(256));
    add(QStringLiteral("binary garbage"), garbage, {});

    add(QStringLiteral("NUL bytes in names and values"),
        Bytes("[settings]\ntransparent=1\0rest\ntransparent_deep=4\0" "0\nstate_smallfrm=\0" "1\n"
              "[sett\0ings]\n"),
        {-1, 4, 0});
    add(QStringLiteral("NUL inside a key name"),
        Bytes("[settings]\ntrans\0parent=1\ntransparent_deep=9\n"), {0, 9, 0});

    // Only the first 64 KiB are read; OK stores the keys where they are read and copies the
    // rest through.
    QByteArray big;
    const QByteArray comment = ";" + QByteArray(1023, 'c') + "\n";
    big.reserve(20 * 1024 * 1024 + 100);
    while (big.size() < 20 * 1024 * 1024) big += comment;
    add(QStringLiteral("20 MB of comments, then the keys"), big + Keys("1", "40", "1"), {});
    add(QStringLiteral("the keys, then 20 MB of comments"), Keys("1", "40", "1") + big,
        {-1, 40, -1});
    add(QStringLiteral("1 MB line without '='"),
        Section(QByteArray(1024 * 1024, 'j') + "\ntransparent=1\ntransparent_deep=20\n"), {});
    add(QStringLiteral("1 MB of leading zeros"),
        Section("transparent=1\ntransparent_deep=" + QByteArray(1024 * 1024, '0') + "5\n"),
        {-1, 0, 0});
    add(QStringLiteral("60 KB of leading zeros"),
        Section("transparent=1\ntransparent_deep=" + QByteArray(60 * 1024, '0') + "5\n"), {-1, 5, 0});
    for (const auto& [name, content, expected] :
         {std::tuple{QStringLiteral("sparse 20 GB, the keys first"), Keys("1", "40", "1"),
                     Settings{-1, 40, -1}},
          std::tuple{QStringLiteral("sparse 20 GB of holes"), QByteArray(), Settings{}}}) {
        HostileFile* sparse = special(name, Setup::Sparse, expected, false);
        sparse->content = content;
        sparse->sparseSize = qint64(20) << 30;
        sparse->processOnly = true;  // a reader that reads it all is stopped only there
    }
    add(QStringLiteral("UTF-8 byte-order mark"), "\xEF\xBB\xBF" + Keys("1", "10", "1"), {-1, 10, -1});
    add(QStringLiteral("CR LF line ends"),
        "[settings]\r\ntransparent=1\r\ntransparent_deep=30\r\nstate_smallfrm=1\r\n", {-1, 30, -1});
    add(QStringLiteral("LF, last line unterminated"), "[settings]\ntransparent=1\ntransparent_deep=30",
        {-1, 30, 0});
    add(QStringLiteral("duplicate sections, the first wins"),
        "[settings]\ntransparent=1\ntransparent_deep=20\n[other]\nx=1\n"
        "[settings]\ntransparent=0\nstate_smallfrm=1\n",
        {-1, 20, 0});
    add(QStringLiteral("duplicate keys, the first wins"),
        "[settings]\ntransparent_deep=20\ntransparent_deep=70\ntransparent=1\ntransparent=0\n"
        "state_smallfrm=0\nstate_smallfrm=1\n",
        {-1, 20, 0});
    add(QStringLiteral("names in other case"),
        "[SETTINGS]\nTransparent=1\nTRANSPARENT_DEEP=50\nState_SmallFrm=1\n", {-1, 50, -1});
    add(QStringLiteral("blanks around names and values"),
        "  [ settings ]  \n\t transparent \t=\t 1 \t\n transparent_deep =  60 \nstate_smallfrm = 1\n",
        {-1, 60, -1});
    add(QStringLiteral("signs"), Keys("-1", "+25", "-0"), {-1, 25, 0});
    add(QStringLiteral("hex prefixes read 0"), Keys("0x1", "0x10", "0x1"), {0, 0, 0});
    add(QStringLiteral("hex level with transparency on"), Keys("1", "0x50", "1"), {-1, 0, -1});
    add(QStringLiteral("trailing text after digits"), Keys("1", "40abc", "1 0"), {-1, 40, -1});
    add(QStringLiteral("30-digit level"), Keys("1", "123456789012345678901234567890", "1"), kFallback);
    add(QStringLiteral("30-digit flags"),
        Keys("999999999999999999999999999999", "5", "-999999999999999999999999999999"), {-1, 5, -1});
    add(QStringLiteral("keys outside the section"),
        "transparent=1\ntransparent_deep=40\n[other]\ntransparent=1\nstate_smallfrm=1\n", {});
    add(QStringLiteral("commented-out keys"),
        "[settings]\n;transparent=1\n ; state_smallfrm=1\ntransparent_deep=7\n", {0, 7, 0});

    // The level against the slider's range 0 to 80 and the 16-bit conversion.
    add(QStringLiteral("on, level -1"), Keys("1", "-1", "1"), kFallback);
    add(QStringLiteral("on, level 80"), Keys("1", "80", "1"), {-1, 80, -1});
    add(QStringLiteral("on, level 81"), Keys("1", "81", "1"), kFallback);
    add(QStringLiteral("on, level 32767"), Keys("1", "32767", "1"), kFallback);
    add(QStringLiteral("on, level 32768"), Keys("1", "32768", "1"), kFallback);
    add(QStringLiteral("on, level 40000"), Keys("1", "40000", "1"), kFallback);
    add(QStringLiteral("off, level 81 kept unused"), Keys("0", "81", "1"), {0, 81, -1});
    add(QStringLiteral("off, level -1 kept unused"), Keys("0", "-1"), {0, -1, 0});
    add(QStringLiteral("off, level -32768 kept unused"), Keys("0", "-32768"), {0, -32768, 0});
    add(QStringLiteral("off, level -32769"), Keys("0", "-32769", "1"), kFallback);
    add(QStringLiteral("off, level 32768"), Keys("0", "32768", "1"), kFallback);
    add(QStringLiteral("off, level 40000"), Keys("0", "40000", "1"), kFallback);

    special(QStringLiteral("a folder named settings.ini"), Setup::Directory, {}, false);
    special(QStringLiteral("link to a missing file"), Setup::BrokenLink, {}, false);
    special(QStringLiteral("link to itself"), Setup::LinkLoop, {}, false);
    special(QStringLiteral("named pipe"), Setup::Fifo, {}, false);
    special(QStringLiteral("link to /dev/zero"), Setup::DevZeroLink, {}, false)->processOnly = true;

    // Root reads and writes a mode-000 file all the same, as an administrator would.
    HostileFile* unreadable = special(QStringLiteral("mode 000"), Setup::Unreadable, {}, false);
    unreadable->content = Keys("1", "40", "1");
    if (::geteuid() == 0) {
        unreadable->expected = {-1, 40, -1};
        unreadable->writable = true;
        unreadable->note = QStringLiteral("run as root: permission bits do not stop root");
    }
    HostileFile* immutableFile =
        special(QStringLiteral("file refusing writes"), Setup::ImmutableFile, {-1, 40, -1}, false);
    immutableFile->content = Keys("1", "40", "1") + "; kept\n";
    HostileFile* immutableFolder =
        special(QStringLiteral("folder refusing writes"), Setup::ImmutableFolder, {-1, 30, 0}, false);
    immutableFolder->content = Keys("1", "30", "0") + "; kept\n";
    return rows;
}

using ::ReadBytes;
using ::WriteBytes;

// Puts the row's file at `folder`/settings.ini. Returns an error text, empty on success;
// "skip: ..." when this machine cannot make the row.
inline QString Place(const HostileFile& row, const QString& folder, ImmutableGuard& guard) {
    const QString path = QDir(folder).filePath(QStringLiteral("settings.ini"));
    const QByteArray native = QFile::encodeName(path);
    switch (row.setup) {
        case Setup::Missing:
            return {};
        case Setup::Regular:
            return WriteBytes(path, row.content) ? QString() : QStringLiteral("cannot write ") + path;
        case Setup::Directory:
            return QDir(folder).mkdir(QStringLiteral("settings.ini")) ? QString()
                                                                       : QStringLiteral("mkdir");
        case Setup::BrokenLink:
            return ::symlink("missing-target.ini", native.constData()) == 0 ? QString()
                                                                           : QStringLiteral("symlink");
        case Setup::LinkLoop:
            return ::symlink("settings.ini", native.constData()) == 0 ? QString()
                                                                      : QStringLiteral("symlink");
        case Setup::Fifo:
            return ::mkfifo(native.constData(), 0600) == 0 ? QString() : QStringLiteral("mkfifo");
        case Setup::DevZeroLink:
            return ::symlink("/dev/zero", native.constData()) == 0 ? QString()
                                                                  : QStringLiteral("symlink");
        case Setup::Unreadable:
            if (!WriteBytes(path, row.content)) return QStringLiteral("cannot write ") + path;
            return ::chmod(native.constData(), 0) == 0 ? QString() : QStringLiteral("chmod");
        case Setup::Sparse:
            if (!WriteBytes(path, row.content)) return QStringLiteral("cannot write ") + path;
            return ::truncate(native.constData(), row.sparseSize) == 0
                       ? QString()
                       : QStringLiteral("skip: this file system takes no file that large");
        case Setup::ImmutableFile:
        case Setup::ImmutableFolder: {
            if (!WriteBytes(path, row.content)) return QStringLiteral("cannot write ") + path;
            const QString target = row.setup == Setup::ImmutableFile ? path : folder;
            if (!SetImmutable(target, true)) {
                return QStringLiteral("skip: the immutable flag needs root on a file system with it");
            }
            guard.paths.append(target);
            return {};
        }
    }
    return QStringLiteral("unknown setup");
}

// How the path looks now, to compare before and after: kind, link target, mode and bytes.
inline QByteArray Snapshot(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("settings.ini"));
    struct stat st {};
    QByteArray shot;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    shot += "entries=" + entries.join(QLatin1Char('|')).toUtf8() + "\n";
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return shot + "absent\n";
    shot += "mode=" + QByteArray::number(st.st_mode, 8) + "\n";
    if (S_ISLNK(st.st_mode)) shot += "link=" + QFile::encodeName(QFileInfo(path).symLinkTarget()) + "\n";
    if (S_ISREG(st.st_mode) && st.st_size > 64 * 1024 * 1024) {
        // Too large to hold: its size, its start and its time of change tell a write.
        QFile file(path);
        shot += "size=" + QByteArray::number(qint64(st.st_size)) + "\nctime=" +
                QByteArray::number(qint64(st.st_ctim.tv_sec)) + "." +
                QByteArray::number(qint64(st.st_ctim.tv_nsec)) + "\nhead=" +
                (file.open(QIODevice::ReadOnly) ? file.read(1024 * 1024).toHex() : QByteArray()) + "\n";
    } else if (S_ISREG(st.st_mode)) {
        shot += "bytes=" + ReadBytes(path).toHex() + "\n";
    }
    return shot;
}

// --- Reading the file back, independently of the program's own reader. ---

inline QByteArray Trim(QByteArray text) {
    return text.trimmed();
}

// The lines of the file with their ends taken off, a byte-order mark removed.
inline QList<QByteArray> Lines(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    return lines;
}

inline bool IsSectionLine(const QByteArray& line, QByteArray* name) {
    const QByteArray t = Trim(line);
    if (!t.startsWith('[')) return false;
    const qsizetype close = t.indexOf(']');
    *name = Trim(t.mid(1, (close < 0 ? t.size() : close) - 1)).toLower();
    return true;
}

// Index of the line holding `key` in the first [settings] section, or -1.
inline qsizetype KeyLine(const QList<QByteArray>& lines, const QByteArray& key) {
    bool inSection = false;
    bool seenSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray name;
        if (IsSectionLine(lines[i], &name)) {
            if (inSection) return -1;
            if (!seenSection && name == "settings") {
                inSection = true;
                seenSection = true;
            } else if (name == "settings") {
                return -1;
            }
            continue;
        }
        const QByteArray t = Trim(lines[i]);
        if (!inSection || t.startsWith(';')) continue;
        const qsizetype equals = t.indexOf('=');
        if (equals > 0 && Trim(t.left(equals)).toLower() == key) return i;
    }
    return -1;
}

inline QByteArray ValueAt(const QList<QByteArray>& lines, qsizetype index) {
    if (index < 0) return QByteArrayLiteral("<missing>");
    const QByteArray& line = lines[index];
    return Trim(line.mid(line.indexOf('=') + 1));
}

// Every line of `before` other than the three keys' lines is in `after`, in the same order.
inline QString LinesSurvive(const QList<QByteArray>& before, const QList<QByteArray>& after) {
    QList<qsizetype> replaced;
    for (const char* key : {"transparent", "transparent_deep", "state_smallfrm"}) {
        replaced.append(KeyLine(before, key));
    }
    qsizetype j = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (replaced.contains(i)) continue;
        while (j < after.size() && after[j] != before[i]) ++j;
        if (j == after.size()) {
            return QStringLiteral("line %1 lost: %2").arg(i + 1).arg(QString::fromLatin1(before[i].left(80)));
        }
        ++j;
    }
    return {};
}

}  // namespace hostile

#endif
