#include "profile.h"

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>
#include <optional>
#include <utility>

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

QByteArray WithValue(QByteArray contents, const QByteArray& section, const QByteArray& key,
                     const QByteArray& value) {
    const qsizetype bodyStart = contents.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const QByteArray lineEnd = LineEndOf(contents);
    bool inSection = false;
    qsizetype insertAt = -1;  // just past the last non-blank line of the section
    for (qsizetype pos = bodyStart; pos < contents.size();) {
        const qsizetype newline = contents.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? contents.size() : newline;
        const qsizetype next = newline < 0 ? contents.size() : newline + 1;
        const QByteArrayView text(contents.constData() + pos, end - pos);
        const Line line = ParseLine(text);
        if (line.kind == LineKind::Section) {
            if (inSection) break;
            inSection = SameName(line.name, section);
            if (inSection) insertAt = next;
        } else if (inSection && line.kind == LineKind::Key && SameName(line.name, key)) {
            const qsizetype textEnd = (end > pos && contents[end - 1] == '\r') ? end - 1 : end;
            const QByteArray replacement = line.name.toByteArray() + '=' + value;
            contents.replace(pos, textEnd - pos, replacement);
            return contents;
        } else if (inSection && !Trimmed(text).isEmpty()) {
            insertAt = next;
        }
        pos = next;
    }
    const bool unterminated = contents.size() > bodyStart && !contents.endsWith('\n');
    if (insertAt >= 0) {
        QByteArray added = key + '=' + value + lineEnd;
        if (insertAt == contents.size() && unterminated) added.prepend(lineEnd);
        contents.insert(insertAt, added);
        return contents;
    }
    if (unterminated) contents += lineEnd;
    contents += '[' + section + ']' + lineEnd + key + '=' + value + lineEnd;
    return contents;
}

}  // namespace

int32_t GetPrivateProfileIntA(const QString& section, const QString& key, int32_t defaultValue,
                              const QString& path) {
    const QByteArray wantedSection = NameBytes(section);
    const QByteArray wantedKey = NameBytes(key);
    // Only regular files: opening a pipe or a device could block or never end.
    if (wantedKey.isEmpty() || !QFileInfo(path).isFile()) return defaultValue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return defaultValue;
    bool firstLine = true;
    bool inSection = false;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        if (raw.isEmpty()) break;  // a read error
        QByteArrayView text(raw);
        if (text.endsWith('\n')) text.chop(1);
        if (firstLine && text.startsWith(kByteOrderMark)) text = text.sliced(kByteOrderMark.size());
        firstLine = false;
        const Line line = ParseLine(text);
        if (line.kind == LineKind::Section) {
            if (inSection) break;
            inSection = SameName(line.name, wantedSection);
        } else if (inSection && line.kind == LineKind::Key && SameName(line.name, wantedKey)) {
            return LeadingInteger(line.value);
        }
    }
    return defaultValue;
}

bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& path) {
    const QByteArray sectionBytes = NameBytes(section);
    const QByteArray keyBytes = NameBytes(key);
    const QByteArray valueBytes = value.toLatin1();
    if (!CanStore(sectionBytes, keyBytes, valueBytes)) return false;

    QString target = path;
    QFileInfo info(path);
    if (info.isSymLink()) {
        target = info.canonicalFilePath();  // empty for a broken link
        if (target.isEmpty()) return false;
        info = QFileInfo(target);
        // A link to itself resolves to itself; writing would replace the link by a file.
        if (info.isSymLink() || !info.exists()) return false;
    }
    QByteArray contents;
    std::optional<QFileDevice::Permissions> permissions;
    if (info.exists()) {
        // The *User flags say what this process may do, not the file's mode bits.
        permissions = QFile::permissions(target) &
                      ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        if (!info.isFile() || !info.isWritable()) return false;
        QFile current(target);
        if (!current.open(QIODevice::ReadOnly)) return false;
        contents = current.readAll();
        if (current.error() != QFileDevice::NoError) return false;
    }
    const QByteArray updated = WithValue(std::move(contents), sectionBytes, keyBytes, valueBytes);

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(updated) != updated.size()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) return false;
    // The new file takes the old one's mode; QSaveFile leaves some modes (000) behind.
    if (permissions) QFile::setPermissions(target, *permissions);
    return true;
}

}  // namespace platform
