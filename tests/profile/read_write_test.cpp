// Reads and writes of the settings file through the two profile operations.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"
#include "immutable_flag.h"
#include "platform/profile.h"
#include "scratch_settings.h"

namespace {

// No row stores or expects -99 as a value, so a result of -99 can only mean that the reader fell
// back to its default. A stored "0", or text that parses to 0, stays distinguishable from a
// missing key.
constexpr int32_t kDefault = -99;

// A literal with its NUL bytes.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) {
    // The explicit length keeps embedded NUL bytes, where QByteArray's plain C-string constructor
    // would stop at the first one. N counts the terminating NUL of the literal, hence the minus
    // one.
    return QByteArray(text, N - 1);
}

// States of the path in which a write has to return false and change nothing. writeFailure_data
// makes one row of each, and the switch in writeFailure builds it on disk. A new enumerator needs
// both, and a place in the final read check there, which expects 0 or kDefault depending on the
// setup.
enum class Setup {
    ParentIsFile,
    DirectoryAtPath,
    ImmutableFolder,
    ImmutableFile,
    ReadOnlyFolder,
    ReadOnlyFile,
    BrokenLink,
};

}  // namespace

// Needed so that addColumn and QFETCH can carry a Setup through Qt's meta-type system. The macro
// specializes a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class TestProfile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests by their slot names: a slot ending in _data fills the table for the
    // slot of the same name, which then runs once per row. Slots without such a partner run once.
    void read_data();
    void read();
    void readOddFiles();
    void readFileThatBlocks();
    void readLargeFiles_data();
    void readLargeFiles();
    void writeLargeFiles_data();
    void writeLargeFiles();
    void write_data();
    void write();
    void writeThroughLink();
    void staleCopiesRemoved();
    void writeFailure_data();
    void writeFailure();
    void refusedNames_data();
    void refusedNames();
    void dialogRoundTrip();
};

// The rows separate two outcomes. If the section or key is not found, the result is the default;
// if the key is found but its text holds no number, the result is 0.
void TestProfile::read_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");

    const QString s = QStringLiteral("settings");
    const QString k = QStringLiteral("transparent");
    // Covers the rows that differ only in the text after '='. That text goes in raw, so blanks and
    // signs reach the parser exactly as they would from a file.
    const auto row = [&](const char* name, const QByteArray& value, int expected) {
        QTest::newRow(name) << true << QByteArray("[settings]\ntransparent=" + value + '\n') << s << k
                            << expected;
    };
    QTest::newRow("missing file") << false << QByteArray() << s << k << kDefault;
    QTest::newRow("empty file") << true << QByteArray() << s << k << kDefault;
    QTest::newRow("missing section") << true << QByteArray("[other]\ntransparent=1\n") << s << k << kDefault;
    QTest::newRow("missing key") << true << QByteArray("[settings]\nother=1\n") << s << k << kDefault;

    row("digit", "7", 7);
    row("trailing letters", "40abc", 40);
    row("letters", "abc", 0);
    row("empty value", "", 0);
    // Blanks on both sides of the number are skipped, so " \t12 " gives 12.
    row("blanks around", " \t12 ", 12);
    row("minus", "-1", -1);
    row("plus", "+5", 5);
    row("sign alone", "-", 0);
    // Digits are decimal only: parsing takes the "0" and stops at the "x", giving 0 and not 16.
    row("hex", "0x10", 0);
    row("leading zeros", "0040", 40);
    row("int32 max", "2147483647", 2147483647);
    // Values out of range stick at the nearest int32 limit. One above the maximum, 2147483648,
    // reads as 2147483647, and one below the minimum reads as the minimum.
    row("int32 max + 1 clamps", "2147483648", 2147483647);
    row("int32 min", "-2147483648", std::numeric_limits<int32_t>::min());
    row("int32 min - 1 clamps", "-2147483649", std::numeric_limits<int32_t>::min());
    row("30 digits clamp", "123456789012345678901234567890", 2147483647);
    row("30 digits negative clamp", "-123456789012345678901234567890",
        std::numeric_limits<int32_t>::min());
    // 4294967336 is 4294967296 + 40, so arithmetic that kept only the low 32 bits would return 40,
    // a plausible setting. The expected maximum shows that the clamp happens before any narrowing.
    row("2^32 + 40 does not wrap", "4294967336", 2147483647);

    QTest::newRow("names in any case") << true << QByteArray("[SeTTings]\nTRANSPARENT=3\n")
                                       << QStringLiteral("SETTINGS") << k << 3;
    // The bytes C9 and C0 are É and À in Latin-1. Finding them under "été" and "à" needs the file
    // decoded as Latin-1, not UTF-8, and case folding that reaches beyond ASCII.
    QTest::newRow("Latin-1 names fold") << true << QByteArray("[\xC9T\xC9]\n\xC0=4\n")
                                        << QStringLiteral("été") << QStringLiteral("à") << 4;
    QTest::newRow("blanks around names") << true << QByteArray("  [ settings ]  \n\t transparent  = 4\n")
                                         << s << k << 4;
    QTest::newRow("duplicate key: first") << true
                                          << QByteArray("[settings]\ntransparent=1\ntransparent=2\n")
                                          << s << k << 1;
    QTest::newRow("duplicate section: first")
        << true << QByteArray("[settings]\ntransparent=1\n[settings]\ntransparent=2\n") << s << k << 1;
    // The search ends with the first matching section, even when that one lacks the key. Falling
    // through to the later section would return 2 here.
    QTest::newRow("key only in a later duplicate section")
        << true << QByteArray("[settings]\nother=1\n[settings]\ntransparent=2\n") << s << k << kDefault;
    QTest::newRow("CRLF") << true << QByteArray("[settings]\r\ntransparent=9\r\nx=1\r\n") << s << k << 9;
    QTest::newRow("no final line end") << true << QByteArray("[settings]\ntransparent=8") << s << k << 8;
    // The three bytes of the mark must be skipped before the first line is examined, or
    // "[settings]" would not be recognized as a header.
    QTest::newRow("byte-order mark") << true << QByteArray("\xEF\xBB\xBF[settings]\ntransparent=5\n") << s
                                     << k << 5;
    QTest::newRow("commented key") << true << QByteArray("[settings]\n;transparent=5\n  ; x\ntransparent=6\n")
                                   << s << k << 6;
    QTest::newRow("commented section") << true << QByteArray("; [settings]\ntransparent=5\n") << s << k
                                       << kDefault;
    QTest::newRow("key outside any section")
        << true << QByteArray("transparent=5\n[settings]\nother=1\n") << s << k << kDefault;
    QTest::newRow("key in the next section") << true << QByteArray("[settings]\n[other]\ntransparent=5\n")
                                             << s << k << kDefault;
    // A line that holds just the name is not a key with an empty value: that reading would give 0.
    // It is passed over, and the next line supplies 3.
    QTest::newRow("line without '='") << true << QByteArray("[settings]\ntransparent\ntransparent=3\n")
                                      << s << k << 3;
    QTest::newRow("NUL bytes") << true << Bytes("[settings]\n\0\0x\0=1\ntransparent=8\n") << s
                               << k << 8;
    // The NUL is part of the name and is neither trimmed nor taken as its end, so this key is not
    // "transparent" and the default comes back.
    QTest::newRow("NUL in the key is another key")
        << true << Bytes("[settings]\ntransparent\0=1\n") << s << k << kDefault;
}

void TestProfile::read() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, expected);

    // An empty QByteArray and std::nullopt are different cases: the first gives a file of zero
    // bytes, the second leaves the path without a file.
    const ScratchSettings scratch(exists ? std::optional(contents) : std::nullopt);
    QVERIFY(scratch.isValid());
    QCOMPARE(platform::GetPrivateProfileIntA(section, key, kDefault, scratch.path()), expected);
}

// Each path here is something other than an ordinary readable settings file, apart from the
// working link and the file with valid lines after garbage. The reader must come back with a value
// from all of them, without failing or waiting.
void TestProfile::readOddFiles() {
    const QByteArray valid("[settings]\ntransparent=3\n");
    const ScratchSettings scratch(valid, QStringLiteral("target.ini"));
    QVERIFY(scratch.isValid());
    const auto read = [](const QString& path) {
        return platform::GetPrivateProfileIntA(QStringLiteral("settings"), QStringLiteral("transparent"),
                                               kDefault, path);
    };

    const QString directory = scratch.filePath(QStringLiteral("directory.ini"));
    QVERIFY(QDir().mkdir(directory));
    QCOMPARE(read(directory), kDefault);

    // The link itself exists while its target does not, so this differs from a missing directory
    // entry. The result is still the default.
    const QString broken = scratch.filePath(QStringLiteral("broken.ini"));
    QVERIFY(QFile::link(scratch.filePath(QStringLiteral("nowhere")), broken));
    QCOMPARE(read(broken), kDefault);

    const QString target = scratch.path();
    const QString link = scratch.filePath(QStringLiteral("link.ini"));
    QVERIFY(QFile::link(target, link));
    QCOMPARE(read(link), 3);

    // Opening a pipe without a writer blocks.
    const QString fifo = scratch.filePath(QStringLiteral("fifo.ini"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(read(fifo), kDefault);

    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    // A fixed seed produces the same bytes on each run, so a failure on this input can be
    // repeated.
    QRandomGenerator random(20240601);
    for (char& c : garbage) c = static_cast<char>(random.bounded(256));
    const QString binary = scratch.filePath(QStringLiteral("binary.ini"));
    QVERIFY(WriteBytes(binary, garbage));
    QCOMPARE(read(binary), kDefault);
    // The added newline ends whatever line the garbage left open; without it the header would be
    // glued to that line and not be seen. The 61,466 bytes in total must fit within
    // kProfileReadLimit for the 3 to be found.
    QVERIFY(WriteBytes(binary, garbage.first(60 * 1024) + '\n' + valid));
    QCOMPARE(read(binary), 3);

    const QString unreadable = scratch.filePath(QStringLiteral("unreadable.ini"));
    QVERIFY(WriteBytes(unreadable, valid));
    QVERIFY(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    // Root can open the file in spite of its mode and would read 3, so the check holds only for
    // other users.
    if (::geteuid() != 0) QCOMPARE(read(unreadable), kDefault);
}

// A regular file whose read waits for data that may never come: the kernel's log in /proc.
// The start reads the settings before any window shows, so a wait there is a window that
// never comes up.
void TestProfile::readFileThatBlocks() {
    const QByteArray log("/proc/kmsg");
    // The probe finds out whether this user may open the log at all, which often takes privileges.
    // It opens without blocking and reads nothing, so it neither waits nor consumes log entries.
    const int probe = ::open(log.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) QSKIP("the kernel log cannot be opened here");
    ::close(probe);
    const ScratchSettings scratch(std::nullopt);
    QVERIFY(scratch.isValid());
    // The scratch was made without a file, which leaves its path free for the link; QFile::link
    // fails when the name is already taken.
    const QString link = scratch.path();
    QVERIFY(QFile::link(QString::fromLatin1(log), link));
    // A blocked read ends the test by the alarm's default action.
    ::alarm(20);
    // The value is held in a variable so that the alarm is cancelled before the comparison. A
    // failing QCOMPARE returns from the function at once, and an alarm still pending would then
    // kill the process during a later test.
    const int32_t value = platform::GetPrivateProfileIntA(
        QStringLiteral("settings"), QStringLiteral("transparent"), kDefault, link);
    ::alarm(0);
    QCOMPARE(value, kDefault);
}

// Where the read stops: the lines that end within the first kProfileReadLimit bytes count.
void TestProfile::readLargeFiles_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<qint64>("sparseSize");  // the file is then extended with holes to this size
    QTest::addColumn<int>("expected");

    constexpr qint64 limit = platform::kProfileReadLimit;
    const QByteArray keys("[settings]\ntransparent=42\n");
    // Returns exactly size bytes of comment lines, the last one ended. Whole lines of 64 bytes are
    // added until there are enough, then the excess is cut and a newline closes the rest: for size
    // 100, two lines make 128 bytes, truncated to 99 plus the newline. The exact length is what
    // lets the rows place keys to the byte.
    const auto filler = [](qint64 size) {
        QByteArray bytes;
        while (bytes.size() < size) bytes += ";" + QByteArray(62, 'c') + "\n";
        bytes.truncate(size - 1);
        return bytes + '\n';
    };
    // The size is written as qint64(0) because Qt Test checks the type of each value against its
    // column, and a plain 0 would be an int.
    QTest::newRow("keys, then 20 MB of comments") << keys + filler(20 * 1024 * 1024) << qint64(0) << 42;
    // keys is 26 bytes long, so with limit - 26 bytes before it the final newline is the last byte
    // inside the bound and the line still counts.
    QTest::newRow("keys ending at the bound") << filler(limit - keys.size()) + keys << qint64(0) << 42;
    // One more byte of filler and no final newline again make a file of exactly limit bytes. The
    // last line has no end, but the file stops there as well, so nothing can be missing from it
    // and 42 is taken.
    QTest::newRow("an unended last line at the bound, end of file")
        << filler(limit - keys.size() + 1) + keys.chopped(1) << qint64(0) << 42;
    // "transparent=4" lies within the bound, its "2" beyond: no half value is taken.
    QTest::newRow("a line cut by the bound")
        << filler(limit - keys.size() + 2) + keys << qint64(0) << kDefault;
    // The header begins with the first byte after the bound, so the reader sees comments only.
    QTest::newRow("keys just past the bound") << filler(limit) + keys << qint64(0) << kDefault;
    QTest::newRow("keys after 20 MB of other sections")
        << "[filler]\n" + filler(20 * 1024 * 1024) + keys << qint64(0) << kDefault;
    // The header lies within the bound but the key does not, because the long comment line uses up
    // the whole allowance. The bound counts bytes, not lines.
    QTest::newRow("keys after a 1 MB line") << "[settings]\n;" + QByteArray(1024 * 1024, 'x') + "\n" + keys
                                            << qint64(0) << kDefault;
    // The value's line does not end within the bound, so it is dropped whole and the default is
    // returned. The next row has the same shape but ends in time, so there the digits are parsed
    // and clamped.
    QTest::newRow("a 1 MB value") << "[settings]\ntransparent=" + QByteArray(1024 * 1024, '7') + "\n"
                                  << qint64(0) << kDefault;
    QTest::newRow("a 60 KB value clamps") << "[settings]\ntransparent=" + QByteArray(60 * 1024, '7') + "\n"
                                          << qint64(0) << 2147483647;
    // 16 << 30 is 17,179,869,184 bytes, nearly all of them holes that take no disk space and read
    // as NUL. The keys come first and their lines are ended, so 42 is found without going through
    // the rest.
    QTest::newRow("keys, then 16 GB of holes") << keys << (qint64(16) << 30) << 42;
    QTest::newRow("16 GB of holes only") << QByteArray() << (qint64(16) << 30) << kDefault;
}

void TestProfile::readLargeFiles() {
    QFETCH(QByteArray, contents);
    QFETCH(qint64, sparseSize);
    QFETCH(int, expected);

    const ScratchSettings scratch(contents);
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();
    // Extending the file can fail where the file system has a lower size limit. That says nothing
    // about the reader, so the row is skipped and not failed.
    if (sparseSize > 0 && ::truncate(QFile::encodeName(path).constData(), sparseSize) != 0) {
        QSKIP("this file system takes no file that large");
    }
    QCOMPARE(platform::GetPrivateProfileIntA(QStringLiteral("settings"), QStringLiteral("transparent"),
                                             kDefault, path),
             expected);
}

// A file larger than what the reader sees: the key goes where the reader finds it and every
// other byte is copied through; a file too large to hold is left alone.
void TestProfile::writeLargeFiles_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<qint64>("sparseSize");
    QTest::addColumn<QByteArray>("after");  // null when nothing may be written

    constexpr qint64 limit = platform::kProfileReadLimit;
    const QByteArray keys("[settings]\ntransparent=0\n");  // becomes one byte longer
    const QByteArray stored("[settings]\ntransparent=10\n");
    const auto comments = [](qint64 size) {
        QByteArray bytes;
        while (bytes.size() < size) bytes += ";" + QByteArray(62, 'c') + "\n";
        return bytes;
    };
    // Makes the filler that brings keys + padded(size) to exactly size bytes. It is a single
    // comment line of semicolons, which the bound may cut anywhere without hiding a key.
    const auto padded = [&](qint64 size) { return QByteArray(size - keys.size() - 1, ';') + '\n'; };
    QTest::newRow("one byte short of the bound")
        << keys + padded(limit - 1) << qint64(0) << stored + padded(limit - 1);
    // The file grows from limit to limit + 1 bytes. That is allowed, because the byte pushed past
    // the bound belongs to a comment and the key stays in front.
    QTest::newRow("growing past the bound")
        << keys + padded(limit) << qint64(0) << stored + padded(limit);
    QTest::newRow("1 MB") << keys + padded(1024 * 1024) << qint64(0)
                          << stored + padded(1024 * 1024);
    // Its usual place, after the section's last line, lies past the bound.
    const QByteArray other("[settings]\nstate_smallfrm=1\n");
    // The new line goes directly after the last key that the reader can see, not at the end of the
    // section, where a read back would miss it.
    QTest::newRow("a new key in a section longer than the bound")
        << other + comments(1024 * 1024) << qint64(0)
        << other + "transparent=10\n" + comments(1024 * 1024);
    QTest::newRow("a new key in a section of comments longer than the bound")
        << "[settings]\n" + comments(1024 * 1024) << qint64(0)
        << "[settings]\ntransparent=10\n" + comments(1024 * 1024);
    // The reader takes the first of duplicate sections.
    QTest::newRow("the section only past the bound")
        << comments(1024 * 1024) + keys << qint64(0) << stored + comments(1024 * 1024) + keys;
    QTest::newRow("the section past the bound, another before it")
        << "[other]\na=1\n" + comments(1024 * 1024) + keys << qint64(0)
        << stored + "[other]\na=1\n" + comments(1024 * 1024) + keys;
    // Keys above every section belong to none: a header put above them would take them in.
    const QByteArray loose("state_smallfrm=1\n");
    QTest::newRow("the section past the bound, keys of no section before it")
        << loose + comments(1024 * 1024) + keys << qint64(0)
        << loose + stored + comments(1024 * 1024) + keys;
    // The comment line takes limit - 22 bytes and the loose key 17, leaving 5 bytes before the
    // bound. A new section of 26 bytes does not fit after the loose key, and placed above it would
    // make that key a member of [settings]. Neither place works, so the write is refused.
    QTest::newRow("keys of no section up to the bound, the section past it")
        << QByteArray(limit - loose.size() - 6, ';') + '\n' + loose + comments(1024 * 1024) + keys
        << qint64(0) << QByteArray();
    // Room for the key only by pushing another out of sight: nothing is written.
    const QByteArray last("state_smallfrm=1\n");
    // 11 bytes of header, limit - 28 of padding and 17 of the last key add up to exactly limit.
    // The 15 bytes of "transparent=10\n" would either land past the bound themselves or push
    // state_smallfrm there.
    const QByteArray atTheBound = "[settings]\n" + padded(limit - last.size() - 11 + keys.size()) + last;
    QTest::newRow("another key would be pushed out of sight")
        << atTheBound + "[other]\n" << qint64(0) << QByteArray();
    // The total is one byte more than kProfileWriteLimit, the smallest size that must be refused.
    QTest::newRow("larger than a write holds")
        << keys + padded(platform::kProfileWriteLimit + 1) << qint64(0) << QByteArray();
    QTest::newRow("16 GB of holes") << keys << (qint64(16) << 30) << QByteArray();
}

void TestProfile::writeLargeFiles() {
    QFETCH(QByteArray, contents);
    QFETCH(qint64, sparseSize);
    QFETCH(QByteArray, after);

    const ScratchSettings scratch(contents);
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();
    if (sparseSize > 0 && ::truncate(QFile::encodeName(path).constData(), sparseSize) != 0) {
        QSKIP("this file system takes no file that large");
    }
    // Taken before the write, because after a refusal the size and the leading bytes stand in for
    // a full comparison; reading 16 GB of holes back would not be practical.
    const qint64 size = QFileInfo(path).size();
    QCOMPARE(platform::WritePrivateProfileStringA(QStringLiteral("settings"), QStringLiteral("transparent"),
                                                  QStringLiteral("10"), path),
             !after.isNull());
    // A leftover working copy would show up here as a second entry. This is checked for refused
    // writes as well as successful ones.
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
    QFile file(path);
    // Opened only after the write, so that the handle belongs to whatever file is now at the path.
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (!after.isNull()) {
        QVERIFY(file.readAll() == after);
        QCOMPARE(platform::GetPrivateProfileIntA(QStringLiteral("settings"), QStringLiteral("transparent"),
                                                 kDefault, path),
                 10);
    } else {
        // The size is compared as well as the start of the contents, since a write that cut off or
        // extended the tail would leave the first bytes equal.
        QCOMPARE(file.size(), size);
        QCOMPARE(file.read(contents.size()), contents);
    }
}

void TestProfile::write_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QString s = QStringLiteral("settings");
    const QString k = QStringLiteral("transparent");
    const QString one = QStringLiteral("1");
    QTest::newRow("new file") << false << QByteArray() << s << k << one
                              << QByteArray("[settings]\ntransparent=1\n");
    QTest::newRow("empty file") << true << QByteArray() << s << k << one
                                << QByteArray("[settings]\ntransparent=1\n");
    // The mark has to stay the first thing in the file, so the new section goes after it and not
    // in front.
    QTest::newRow("byte-order mark only") << true << QByteArray("\xEF\xBB\xBF") << s << k << one
                                          << QByteArray("\xEF\xBB\xBF[settings]\ntransparent=1\n");
    QTest::newRow("section appended") << true << QByteArray("; top\n[other]\na=1\n\n") << s << k << one
                                      << QByteArray("; top\n[other]\na=1\n\n[settings]\ntransparent=1\n");
    // The open last line is ended first; otherwise the header would become part of the value of a.
    QTest::newRow("section appended after an unended line")
        << true << QByteArray("[other]\na=1") << s << k << one
        << QByteArray("[other]\na=1\n[settings]\ntransparent=1\n");
    // New lines take the line ending already used in the file. Both the added header and the added
    // key get CRLF.
    QTest::newRow("section appended, CRLF") << true << QByteArray("[other]\r\na=1\r\n") << s << k << one
                                            << QByteArray("[other]\r\na=1\r\n[settings]\r\ntransparent=1\r\n");

    // Text around the replaced line that would show any needless rewriting: trailing blanks, the
    // same key in another section, mixed line endings, blanks around '=', a NUL and a byte above
    // 127. Bytes is needed for the second part because of its NUL.
    const QByteArray surrounding = "; kept \t\n[other]\ntransparent=5\n\n";
    const QByteArray rest = Bytes("  ; note\r\nstate_smallfrm = 1 ;x\n\n[last]\n\0y=\xFF\n");
    // Only the one line is rebuilt. It keeps the file's spelling "Transparent", not the caller's,
    // and loses its indentation and the blanks around '='.
    QTest::newRow("value replaced, the rest byte-for-byte")
        << true << QByteArray(surrounding + "[Settings]\n  Transparent = 0 \n" + rest) << s << k << one
        << QByteArray(surrounding + "[Settings]\nTransparent=1\n" + rest);
    QTest::newRow("value replaced, CRLF") << true << QByteArray("[settings]\r\ntransparent=0\r\nb=2\r\n") << s
                                          << k << one
                                          << QByteArray("[settings]\r\ntransparent=1\r\nb=2\r\n");
    // A line without an end stays without one: replacing the value does not add a newline.
    QTest::newRow("value replaced in an unended line") << true << QByteArray("[settings]\ntransparent=0")
                                                       << s << k << one
                                                       << QByteArray("[settings]\ntransparent=1");
    QTest::newRow("empty value") << true << QByteArray("[settings]\ntransparent=5\n") << s << k << QString()
                                 << QByteArray("[settings]\ntransparent=\n");
    QTest::newRow("first duplicate key") << true << QByteArray("[settings]\nt=0\nt=0\n") << s
                                         << QStringLiteral("t") << one
                                         << QByteArray("[settings]\nt=1\nt=0\n");
    // The key exists in the second section, but the reader looks in the first only. It is
    // therefore added there, and the later t=0 is left alone.
    QTest::newRow("first duplicate section")
        << true << QByteArray("[settings]\na=0\n[settings]\nt=0\n") << s << QStringLiteral("t") << one
        << QByteArray("[settings]\na=0\nt=1\n[settings]\nt=0\n");
    QTest::newRow("byte-order mark kept") << true << QByteArray("\xEF\xBB\xBF[settings]\ntransparent=0\n")
                                          << s << k << one
                                          << QByteArray("\xEF\xBB\xBF[settings]\ntransparent=1\n");

    // The blank lines that separate two sections stay between them; the key goes above them, next
    // to its siblings.
    QTest::newRow("key added after the last non-blank line")
        << true << QByteArray("[settings]\ntransparent=1\n\n\n[other]\nb=2\n") << s
        << QStringLiteral("state_smallfrm") << one
        << QByteArray("[settings]\ntransparent=1\nstate_smallfrm=1\n\n\n[other]\nb=2\n");
    QTest::newRow("key added to a bare header") << true << QByteArray("[settings]\n[other]\n") << s << k
                                                << one << QByteArray("[settings]\ntransparent=1\n[other]\n");
    // Two line ends come in: one to close a=1 and one for the new line itself.
    QTest::newRow("key added after an unended line") << true << QByteArray("[settings]\na=1") << s << k
                                                     << one
                                                     << QByteArray("[settings]\na=1\ntransparent=1\n");
    QTest::newRow("key added, CRLF") << true << QByteArray("[settings]\r\na=1\r\n\r\n[x]\r\n") << s << k
                                     << one << QByteArray("[settings]\r\na=1\r\ntransparent=1\r\n\r\n[x]\r\n");
    QTest::newRow("commented key stays") << true << QByteArray("[settings]\n;transparent=0\n") << s << k
                                         << one
                                         << QByteArray("[settings]\n;transparent=0\ntransparent=1\n");
    // The line above the header has the right name but belongs to no section, so it is not the key
    // being written and must keep its 5.
    QTest::newRow("key outside any section stays")
        << true << QByteArray("transparent=5\n[settings]\n") << s << k << one
        << QByteArray("transparent=5\n[settings]\ntransparent=1\n");
}

void TestProfile::write() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    const ScratchSettings scratch(exists ? std::optional(before) : std::nullopt);
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();
    QVERIFY(platform::WritePrivateProfileStringA(section, key, value, path));
    QCOMPARE(ReadBytes(path), after);
    // Holds for the empty value too: toInt on an empty QString gives 0, the same as the reader
    // returns for a key with nothing after '='.
    QCOMPARE(platform::GetPrivateProfileIntA(section, key, kDefault, path), value.toInt());
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
}

void TestProfile::writeThroughLink() {
    // Mode 0600 is narrower than what a new file usually gets, so a replacement that did not carry
    // the permissions over would be noticed below.
    const ScratchSettings scratch(QByteArray("[settings]\ntransparent=0\n"), QStringLiteral("real.ini"),
                                  0600);
    QVERIFY(scratch.isValid());
    const QString target = scratch.path();
    const QString link = scratch.filePath(QStringLiteral("settings.ini"));
    QVERIFY(QFile::link(target, link));

    QVERIFY(platform::WritePrivateProfileStringA(QStringLiteral("settings"), QStringLiteral("transparent"),
                                                 QStringLiteral("1"), link));
    // Renaming a new file onto the link's own path would leave a regular file here and the real
    // target unchanged. The write has to resolve the link first.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), QByteArray("[settings]\ntransparent=1\n"));
    // Qt reports the rights of the owner and those of the current user separately. The test owns
    // the file, so both pairs are set, and any group or other bit would break the equality.
    QCOMPARE(QFile::permissions(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// Copies that writes cut short left behind (a crash, a kill, a power cut between the copy and
// the rename) go with the next save, but only this user's own, of this file, held by no writer.
void TestProfile::staleCopiesRemoved() {
    const ScratchSettings scratch(QByteArray("[settings]\ntransparent=0\n"));
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();
    // A copy's name is a dot, the file's name, another dot and eight lowercase hexadecimal digits.
    // The names to keep each miss one condition: seven digits, uppercase digits, a different file
    // name, a lock held, or not being a regular file.
    const QStringList stale{QStringLiteral(".settings.ini.0123abcd"),
                            QStringLiteral(".settings.ini.ffffffff")};
    const QStringList kept{
        QStringLiteral(".settings.ini.0123abc"),    // not a copy's name
        QStringLiteral(".settings.ini.0123ABCD"),   // nor this
        QStringLiteral(".other.ini.0123abcd"),      // another file's
        QStringLiteral(".settings.ini.00000001"),   // a writer still holds it
        QStringLiteral(".settings.ini.00000002"),   // a folder
    };
    // first(4) leaves out the last name in the list, which is created as a folder just below. The
    // order of kept matters, since kept[3] and kept[4] are picked by position.
    for (const QString& name : stale + kept.first(4))
        QVERIFY(WriteBytes(scratch.filePath(name), "[settings]\n"));
    QVERIFY(QDir(scratch.folder()).mkdir(kept[4]));
    // The lock lasts as long as this object keeps the file open, so it must outlive the write. A
    // flock lock belongs to the open file and not to the process, so it also blocks a second open
    // made by the same process.
    QFile held(scratch.filePath(kept[3]));
    QVERIFY(held.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    QStringList expected = kept;
    if (::geteuid() == 0) {
        // Another user's copy is theirs to remove.
        const QString theirs = QStringLiteral(".settings.ini.0000beef");
        QVERIFY(WriteBytes(scratch.filePath(theirs), "[settings]\n"));
        // Giving a file to another user takes root, which is why this part runs only then. The
        // file is written first and handed over afterwards.
        QCOMPARE(::chown(QFile::encodeName(scratch.filePath(theirs)).constData(), 65534, 65534), 0);
        expected << theirs;
    }

    QVERIFY(platform::WritePrivateProfileStringA(
        QStringLiteral("settings"), QStringLiteral("transparent"), QStringLiteral("1"), path));
    expected << QStringLiteral("settings.ini");
    // Both lists are sorted so that the comparison depends on which names exist and not on the
    // order of the listing.
    expected.sort();
    QStringList entries = Entries(scratch.folder());
    entries.sort();
    QCOMPARE(entries, expected);
    QCOMPARE(ReadBytes(path), QByteArray("[settings]\ntransparent=1\n"));
}

void TestProfile::writeFailure_data() {
    QTest::addColumn<Setup>("setup");
    QTest::newRow("parent is a regular file") << Setup::ParentIsFile;
    QTest::newRow("directory at the path") << Setup::DirectoryAtPath;
    QTest::newRow("immutable folder") << Setup::ImmutableFolder;
    QTest::newRow("immutable file") << Setup::ImmutableFile;
    QTest::newRow("read-only folder") << Setup::ReadOnlyFolder;
    QTest::newRow("read-only file") << Setup::ReadOnlyFile;
    QTest::newRow("broken link") << Setup::BrokenLink;
}

void TestProfile::writeFailure() {
    QFETCH(Setup, setup);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old("[settings]\ntransparent=0\n");
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    QString path = folder + QStringLiteral("/settings.ini");
    QString kept = path;  // the file that must come out unchanged
    // Declared after dir and therefore destroyed before it, while the locked paths still exist.
    // QTemporaryDir could not delete a file or folder that is still immutable.
    ImmutableGuard guard;
    const bool root = ::geteuid() == 0;

    switch (setup) {
        // The path runs through a regular file as if it were a folder, so nothing can be opened or
        // created there. The plain file is what must come out unchanged.
        case Setup::ParentIsFile:
            kept = folder + QStringLiteral("/plain");
            path = kept + QStringLiteral("/settings.ini");
            QVERIFY(WriteBytes(kept, old));
            break;
        case Setup::DirectoryAtPath:
            QVERIFY(QDir().mkdir(path));
            QVERIFY(WriteBytes(path + QStringLiteral("/inside"), old));
            kept = path + QStringLiteral("/inside");
            break;
        case Setup::ImmutableFolder:
        // The flag stops root too, so these two rows test a refusal where the permission rows are
        // skipped. An immutable folder accepts no new or renamed entries; an immutable file can be
        // neither written nor replaced.
        case Setup::ImmutableFile: {
            QVERIFY(WriteBytes(path, old));
            const QString locked = setup == Setup::ImmutableFolder ? folder : path;
            if (!SetImmutable(locked, true)) QSKIP("this file system or user cannot set the immutable flag");
            // Registered only once the flag is really set; on a skip there is nothing to undo.
            guard.paths << locked;
            break;
        }
        case Setup::ReadOnlyFolder:
            if (root) QSKIP("root ignores permission bits; the immutable rows cover it");
            QVERIFY(WriteBytes(path, old));
            // Read and search rights remain, so the file can still be read at the end, but no
            // entry can be created, renamed or removed in the folder.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            break;
        // Renaming over a file needs write permission on the folder, not on the file, and this
        // folder is writable. The file's own mode must therefore be respected by the write itself,
        // or the row fails.
        case Setup::ReadOnlyFile:
            if (root) QSKIP("root ignores permission bits; the immutable rows cover it");
            QVERIFY(WriteBytes(path, old));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            break;
        case Setup::BrokenLink:
            QVERIFY(QFile::link(folder + QStringLiteral("/nowhere.ini"), path));
            // There is no old content to compare. The listing of the folder still shows whether
            // the write created the missing target or left a copy.
            kept.clear();
            break;
    }
    const QStringList entries = Entries(folder);

    // The result is stored and checked only after the folder's permissions are restored. A QVERIFY
    // failing here would return early and leave a read-only folder that QTemporaryDir cannot
    // empty.
    const bool written = platform::WritePrivateProfileStringA(
        QStringLiteral("settings"), QStringLiteral("transparent"), QStringLiteral("1"), path);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!written);
    if (!kept.isEmpty()) QCOMPARE(ReadBytes(kept), old);
    QCOMPARE(Entries(folder), entries);
    // A failed write must not disturb later reads. In the four immutable and read-only setups the
    // old file is still readable and gives its 0; in the other three the path leads to no regular
    // file, so the default comes back.
    QCOMPARE(platform::GetPrivateProfileIntA(QStringLiteral("settings"), QStringLiteral("transparent"),
                                             kDefault, path),
             setup == Setup::ImmutableFolder || setup == Setup::ImmutableFile ||
                     setup == Setup::ReadOnlyFolder || setup == Setup::ReadOnlyFile
                 ? 0
                 : kDefault);
}

// Each row holds a character or shape that would make the written line read back as something
// else, so the write has to refuse it before touching the file.
void TestProfile::refusedNames_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString s = QStringLiteral("settings");
    const QString k = QStringLiteral("transparent");
    // Stored as it is, this value would end its line early and add a header, and the keys below
    // would move into section "evil".
    QTest::newRow("line break in the value") << s << k << QStringLiteral("1\n[evil]");
    QTest::newRow("carriage return in the value") << s << k << QStringLiteral("1\r");
    QTest::newRow("line break in the key") << s << QStringLiteral("a\nb") << QStringLiteral("1");
    // The line would be "a=b=1", which reads back as key a with the value "b=1".
    QTest::newRow("'=' in the key") << s << QStringLiteral("a=b") << QStringLiteral("1");
    QTest::newRow("comment key") << s << QStringLiteral(";a") << QStringLiteral("1");
    QTest::newRow("bracket key") << s << QStringLiteral("[a") << QStringLiteral("1");
    // Blanks around names are ignored when reading, so this key would be left with an empty name.
    QTest::newRow("blank key") << s << QStringLiteral("  ") << QStringLiteral("1");
    // The header would be "[a]b]", which has a closing bracket in the middle of the name.
    QTest::newRow("']' in the section") << QStringLiteral("a]b") << k << QStringLiteral("1");
    QTest::newRow("line break in the section") << QStringLiteral("a\nb") << k << QStringLiteral("1");
}

void TestProfile::refusedNames() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray old("[settings]\ntransparent=0\n");
    const ScratchSettings scratch(old);
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();
    QVERIFY(!platform::WritePrivateProfileStringA(section, key, value, path));
    // Checking the return value alone would not be enough: a write could report failure after
    // having changed the file.
    QCOMPARE(ReadBytes(path), old);
}

// OK of the settings dialog writes three keys in a row, then the next start reads them.
void TestProfile::dialogRoundTrip() {
    const ScratchSettings scratch(std::nullopt);
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();
    const QString s = QStringLiteral("settings");
    // The calls are joined with &&, so the first failure stops the rest. The order of the calls
    // also sets the order of the lines in a new file, which the byte comparison below relies on.
    const auto store = [&](const char* transparent, const char* deep, const char* small) {
        return platform::WritePrivateProfileStringA(s, QStringLiteral("transparent"),
                                                    QString::fromLatin1(transparent), path) &&
               platform::WritePrivateProfileStringA(s, QStringLiteral("transparent_deep"),
                                                    QString::fromLatin1(deep), path) &&
               platform::WritePrivateProfileStringA(s, QStringLiteral("state_smallfrm"),
                                                    QString::fromLatin1(small), path);
    };
    const auto read = [&](const char* key) {
        return platform::GetPrivateProfileIntA(s, QString::fromLatin1(key), kDefault, path);
    };

    QVERIFY(store("1", "40", "1"));
    QCOMPARE(ReadBytes(path), QByteArray("[settings]\ntransparent=1\ntransparent_deep=40\nstate_smallfrm=1\n"));
    // The second save finds all three keys present, so the lines are replaced in place and neither
    // move nor multiply. The empty string checks that a value can be cleared while its key stays.
    QVERIFY(store("0", "80", ""));
    QCOMPARE(ReadBytes(path), QByteArray("[settings]\ntransparent=0\ntransparent_deep=80\nstate_smallfrm=\n"));
    QCOMPARE(read("transparent"), 0);
    QCOMPARE(read("transparent_deep"), 80);
    // The key exists with an empty value, so the result is 0 and not kDefault.
    QCOMPARE(read("state_smallfrm"), 0);
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProfile)
#include "read_write_test.moc"
