// The settings file as INI text, one key at a time: reading a key's value, and storing one
// through the writers' lock (writers_lock.h) and a whole-file replacement (file_replacement.h).
#include "profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "file_replacement.h"
#include "trusted_path.h"
#include "writers_lock.h"

namespace platform {

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

QByteArrayView Trimmed(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}

unsigned char FoldCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Latin-1 capitals: A-Z and À-Þ except the multiplication sign.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<unsigned char>(u + 0x20);
    }
    return u;
}

QByteArray Folded(QByteArrayView name) {
    QByteArray folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) folded[i] = static_cast<char>(FoldCase(name[i]));
    return folded;
}

bool SameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

enum class LineKind { Other, Section, Key };

struct Line {
    LineKind kind = LineKind::Other;
    QByteArrayView name;
    QByteArrayView value;
};

// `text` is one line without its '\n'.
Line ParseLine(QByteArrayView text) {
    const QByteArrayView t = Trimmed(text);
    Line line;
    if (t.isEmpty() || t[0] == ';') return line;
    if (t[0] == '[') {
        const qsizetype close = t.indexOf(']');
        line.kind = LineKind::Section;
        line.name = Trimmed(t.sliced(1, (close < 0 ? t.size() : close) - 1));
        return line;
    }
    const qsizetype equals = t.indexOf('=');
    if (equals < 0) return line;
    line.kind = LineKind::Key;
    line.name = Trimmed(t.first(equals));
    line.value = Trimmed(t.sliced(equals + 1));
    return line;
}

// `value` comes trimmed.
int32_t LeadingInteger(QByteArrayView value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // One past INT32_MAX is the magnitude of INT32_MIN; anything beyond stays there.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        if (magnitude < kLimit) magnitude = magnitude * 10 + (value[i] - '0');
    }
    if (magnitude > kLimit) magnitude = kLimit;
    if (negative) return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(magnitude == kLimit ? kLimit - 1 : magnitude);
}

QByteArray NameBytes(const QString& name) { return Trimmed(name.toLatin1()).toByteArray(); }

bool CanStore(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    const auto hasLineBreak = [](const QByteArray& text) {
        return text.contains('\n') || text.contains('\r');
    };
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    if (section.contains(']')) return false;
    return !key.isEmpty() && !key.contains('=') && key[0] != ';' && key[0] != '[';
}

QByteArray LineEndOf(const QByteArray& contents) {
    const qsizetype newline = contents.indexOf('\n');
    if (newline > 0 && contents[newline - 1] == '\r') return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

// Where a new key line goes when its usual place would be out of the reader's sight.
enum class Placement { Usual, AfterLastKey, AfterHeader };

QByteArray WithValue(QByteArray contents, const QByteArray& section, const QByteArray& key,
                     const QByteArray& value, Placement placement) {
    const qsizetype bodyStart = contents.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const QByteArray lineEnd = LineEndOf(contents);
    bool inSection = false;
    qsizetype insertAt = -1;        // just past the last non-blank line of the section
    qsizetype afterHeader = -1;     // just past the section's header
    qsizetype afterLastKey = -1;    // just past the section's last key line
    qsizetype firstHeader = -1;     // the start of the first section header
    qsizetype afterLooseKey = bodyStart;  // just past the last key line above every section
    for (qsizetype pos = bodyStart; pos < contents.size();) {
        const qsizetype newline = contents.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? contents.size() : newline;
        const qsizetype next = newline < 0 ? contents.size() : newline + 1;
        const QByteArrayView text(contents.constData() + pos, end - pos);
        const Line line = ParseLine(text);
        if (line.kind == LineKind::Section) {
            if (firstHeader < 0) firstHeader = pos;
            if (inSection) break;
            inSection = SameName(line.name, section);
            if (inSection) insertAt = afterHeader = next;
        } else if (inSection && line.kind == LineKind::Key && SameName(line.name, key)) {
            const qsizetype textEnd = (end > pos && contents[end - 1] == '\r') ? end - 1 : end;
            const QByteArray replacement = line.name.toByteArray() + '=' + value;
            contents.replace(pos, textEnd - pos, replacement);
            return contents;
        } else if (inSection && !Trimmed(text).isEmpty()) {
            insertAt = next;
            if (line.kind == LineKind::Key) afterLastKey = next;
        } else if (firstHeader < 0 && line.kind == LineKind::Key) {
            afterLooseKey = next;
        }
        pos = next;
    }
    const bool unterminated = contents.size() > bodyStart && !contents.endsWith('\n');
    if (insertAt >= 0) {
        if (placement == Placement::AfterLastKey && afterLastKey >= 0) insertAt = afterLastKey;
        if (placement == Placement::AfterHeader ||
            (placement == Placement::AfterLastKey && afterLastKey < 0)) {
            insertAt = afterHeader;
        }
        QByteArray added = key + '=' + value + lineEnd;
        if (insertAt == contents.size() && unterminated) added.prepend(lineEnd);
        contents.insert(insertAt, added);
        return contents;
    }
    QByteArray added = '[' + section + ']' + lineEnd + key + '=' + value + lineEnd;
    if (placement != Placement::Usual) {
        // Below the keys that belong to no section: a header above them would take them in.
        const qsizetype at = firstHeader >= 0 ? firstHeader : afterLooseKey;
        if (at == contents.size() && unterminated) added.prepend(lineEnd);
        contents.insert(at, added);
        return contents;
    }
    if (unterminated) contents += lineEnd;
    contents += added;
    return contents;
}

// Where the part of `contents` that the reader sees ends: the lines that end within the first
// kProfileReadLimit bytes, or all of it when it is no longer.
qsizetype ReadableEnd(QByteArrayView contents) {
    if (contents.size() <= kProfileReadLimit) return contents.size();
    return contents.first(kProfileReadLimit).lastIndexOf('\n') + 1;
}

// Calls `visit` with each key line of the first section named `section` in `prefix`, in
// order, until it returns false.
template <typename Visit>
void VisitSection(QByteArrayView prefix, const QByteArray& section, Visit visit) {
    QByteArrayView rest = prefix;
    if (rest.startsWith(kByteOrderMark)) rest = rest.sliced(kByteOrderMark.size());
    bool inSection = false;
    while (!rest.isEmpty()) {
        const qsizetype newline = rest.indexOf('\n');
        const QByteArrayView text = newline < 0 ? rest : rest.first(newline);
        rest = newline < 0 ? QByteArrayView() : rest.sliced(newline + 1);
        const Line line = ParseLine(text);
        if (line.kind == LineKind::Section) {
            if (inSection) return;
            inSection = SameName(line.name, section);
        } else if (inSection && line.kind == LineKind::Key && !visit(line)) {
            return;
        }
    }
}

// The value of `key` in the first section named `section`, as the reader finds it in `prefix`.
std::optional<QByteArrayView> FindValue(QByteArrayView prefix, const QByteArray& section,
                                        const QByteArray& key) {
    std::optional<QByteArrayView> value;
    VisitSection(prefix, section, [&](const Line& line) {
        if (!SameName(line.name, key)) return true;
        value = line.value;
        return false;
    });
    return value;
}

// The keys of the first section named `section` of `prefix` as the reader finds them: each
// name, case folded, with its first value. Built once per look, so that comparing two files'
// sections takes one pass, however many keys a file holds.
QHash<QByteArray, QByteArray> SectionValues(QByteArrayView prefix, const QByteArray& section) {
    QHash<QByteArray, QByteArray> values;
    VisitSection(prefix, section, [&](const Line& line) {
        const QByteArray name = Folded(line.name);
        if (!values.contains(name)) values.insert(name, line.value.toByteArray());
        return true;
    });
    return values;
}

// `contents` with the key's value stored where the reader will find it, every other key of the
// section reading as before and the bytes past what the reader sees copied through; nothing
// when no place would do (a file that grows pushes its last lines out of sight).
std::optional<QByteArray> Updated(const QByteArray& contents, const QByteArray& section,
                                  const QByteArray& key, const QByteArray& value) {
    const qsizetype end = ReadableEnd(contents);
    const QByteArray seen = contents.first(end);
    const QByteArrayView rest = QByteArrayView(contents).sliced(end);
    const QByteArray wanted = Trimmed(value).toByteArray();
    const QByteArray keyName = Folded(key);
    QHash<QByteArray, QByteArray> others = SectionValues(seen, section);
    others.remove(keyName);
    for (const Placement placement :
         {Placement::Usual, Placement::AfterLastKey, Placement::AfterHeader}) {
        // A section the reader sees only in part has its usual end out of sight.
        if (placement == Placement::Usual && !rest.isEmpty()) continue;
        QByteArray updated = WithValue(seen, section, key, value, placement);
        updated += rest;
        const QByteArrayView sight = QByteArrayView(updated).first(ReadableEnd(updated));
        QHash<QByteArray, QByteArray> found = SectionValues(sight, section);
        const auto stored = found.constFind(keyName);
        if (stored == found.cend() || *stored != wanted) continue;
        found.remove(keyName);
        // Every other key of the section reads as before, and none joins or leaves it.
        if (found == others) return updated;
    }
    return std::nullopt;
}

// The part of the file that counts: its first kProfileReadLimit bytes, without a last line the
// bound cuts off; nothing when the file cannot be read.
std::optional<QByteArray> ReadPrefix(int fd) {
    std::optional<QByteArray> bytes = ReadUpTo(fd, kProfileReadLimit + 1);
    if (bytes) bytes->truncate(ReadableEnd(*bytes));
    return bytes;
}

QString Shown(const QByteArray& name) { return QFile::decodeName(name); }

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool WriteValue(const QString& section, const QString& key, const QString& value,
                const QByteArray& path, QString* failure) {
    const QByteArray sectionBytes = NameBytes(section);
    const QByteArray keyBytes = NameBytes(key);
    const QByteArray valueBytes = value.toLatin1();
    if (!CanStore(sectionBytes, keyBytes, valueBytes)) {
        *failure = QStringLiteral("名称或值不能写入设置文件");
        return false;
    }
    if (path.isEmpty()) {
        *failure = QStringLiteral("没有保存设置的位置：程序的文件夹不能使用，也没有用户自己的配置文件夹");
        return false;
    }
    const TrustedPlace place = ResolveTrustedPath(path);
    if (!place.trusted()) {
        *failure = place.refusal;
        return false;
    }
    const int folder = place.folder.get();
    const QByteArray& name = place.name;
    struct stat st {};
    if (!place.exists) {
        // A link to nothing: writing would make a file where the link's owner pointed.
        if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            *failure = QStringLiteral("%1 指向的文件不存在").arg(Shown(path));
            return false;
        }
    } else {
        if (name == "." || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            *failure = QStringLiteral("%1 不是普通文件").arg(Shown(path));
            return false;
        }
        if (::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0) {
            *failure = QStringLiteral("%1 不能写入：%2").arg(Shown(path), SystemError(errno));
            return false;
        }
    }

    // Held from the read to the rename: a write between them would be lost.
    WriterLock lock;
    if (!lock.take(folder, name + ".lock", failure)) return false;
    RemoveStaleCopies(folder, name);

    QByteArray contents;
    std::optional<Ownership> kept;
    FileDescriptor current(
        ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (current.get() >= 0) {
        if (::fstat(current.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            *failure = QStringLiteral("%1 不是普通文件").arg(Shown(path));
            return false;
        }
        if (st.st_size > kProfileWriteLimit) {
            *failure =
                QStringLiteral("%1 大于 %2 MiB").arg(Shown(path)).arg(kProfileWriteLimit >> 20);
            return false;
        }
        kept = Ownership{st.st_uid, st.st_gid, st.st_mode};
        const std::optional<QByteArray> read = ReadUpTo(current.get(), kProfileWriteLimit + 1);
        if (!read || read->size() > kProfileWriteLimit) {
            *failure = QStringLiteral("无法读取 %1").arg(Shown(path));
            return false;
        }
        contents = *read;
    } else if (errno != ENOENT) {
        *failure = QStringLiteral("无法读取 %1：%2").arg(Shown(path), SystemError(errno));
        return false;
    }
    const std::optional<QByteArray> updated = Updated(contents, sectionBytes, keyBytes, valueBytes);
    if (!updated) {
        *failure = QStringLiteral("%1 中存入的值无法读回").arg(Shown(path));
        return false;
    }
    if (kept && *updated == contents) return true;
    return ReplaceFile(folder, name, *updated, kept, failure);
}

}  // namespace

int32_t GetPrivateProfileIntA(const QString& section, const QString& key, int32_t defaultValue,
                              const QByteArray& path) {
    try {
        const QByteArray wantedSection = NameBytes(section);
        const QByteArray wantedKey = NameBytes(key);
        if (wantedKey.isEmpty()) return defaultValue;
        const TrustedPlace place = ResolveTrustedPath(path);
        if (!place.trusted() || !place.exists) return defaultValue;
        // Only regular files: opening a pipe or a device could block or never end. Some regular
        // files block too (the kernel log in /proc waits for news): the read must not wait.
        QString refusal;
        const FileDescriptor file =
            OpenTrustedFile(place.folder.get(), place.name, O_RDONLY | O_NONBLOCK, &refusal);
        if (!file.valid()) return defaultValue;
        const std::optional<QByteArray> contents = ReadPrefix(file.get());
        if (!contents) return defaultValue;
        const std::optional<QByteArrayView> value = FindValue(*contents, wantedSection, wantedKey);
        return value ? LeadingInteger(*value) : defaultValue;
    } catch (const std::bad_alloc&) {
        // The start-up's guard knows run-time errors only; a file we cannot read is missing.
        return defaultValue;
    }
}

int32_t GetPrivateProfileIntA(const QString& section, const QString& key, int32_t defaultValue,
                              const QString& path) {
    return GetPrivateProfileIntA(section, key, defaultValue, QFile::encodeName(path));
}

bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QByteArray& path, QString* failure) {
    QString reason;
    bool written = false;
    try {
        written = WriteValue(section, key, value, path, &reason);
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("内存不足");
    }
    if (failure != nullptr) *failure = written ? QString() : reason;
    return written;
}

bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& path) {
    return WritePrivateProfileStringA(section, key, value, QFile::encodeName(path));
}

}  // namespace platform
