// Writes of the settings file on file systems that fill up or refuse writes: a small tmpfs filled
// to the last page, and a read-only remount or bind mount. Whatever fails, the old file stays
// byte for byte and the write says it failed. Mounting needs root (or CAP_SYS_ADMIN); without it
// the whole program reports itself skipped.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

#include "file_bytes.h"
#include "platform/profile.h"

namespace {

constexpr int kSkipped = 77;
constexpr int kPage = 4096;
bool g_cannotMount = false;

const QString kSection = QStringLiteral("settings");

// What the settings dialog's OK finds: the three keys and a comment of the user's.
QByteArray SettingsFile(int commentBytes) {
    return "; my settings\n;" + QByteArray(commentBytes, 'c') +
           "\n[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=0\n";
}

bool Clear(const QString& dir) {
    for (const QString& entry : Entries(dir)) {
        const QString path = QDir(dir).filePath(entry);
        if (!(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path))) return false;
    }
    return true;
}

// Writes whole pages to `path` until the file system has no page left.
bool FillUp(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const QByteArray page(kPage, 'f');
    int error = 0;
    for (;;) {
        if (::write(fd, page.constData(), page.size()) < 0) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error == ENOSPC;
}

bool Mount(const QString& target, const char* type, unsigned long flags, const char* options,
           const QString& source = QString()) {
    const QByteArray from = source.isEmpty() ? QByteArray(type) : QFile::encodeName(source);
    return ::mount(from.constData(), QFile::encodeName(target).constData(), type, flags, options) == 0;
}

void Unmount(const QString& target) { ::umount2(QFile::encodeName(target).constData(), MNT_DETACH); }

}  // namespace

class TestProfileDisk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullDisk_data();
    void fullDisk();
    void readOnlyRemount();
    void readOnlyBind();

private:
    std::unique_ptr<QTemporaryDir> scratch_;
    QString disk_;  // a 1 MiB tmpfs
};

void TestProfileDisk::initTestCase() {
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    disk_ = scratch_->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(disk_));
    if (!Mount(disk_, "tmpfs", 0, "size=1m,mode=0700")) {
        g_cannotMount = true;
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (%1); run as root").arg(qt_error_string(errno))));
    }
}

void TestProfileDisk::cleanupTestCase() {
    if (!disk_.isEmpty() && !g_cannotMount) Unmount(disk_);
}

void TestProfileDisk::fullDisk_data() {
    QTest::addColumn<int>("commentBytes");
    QTest::addColumn<int>("freePages");
    // The write takes a page for the lock beside the file and then the new file's pages; each
    // row runs out at another step of it.
    QTest::newRow("full, small file") << 10 << 0;
    QTest::newRow("a page left, small file") << 10 << 1;
    QTest::newRow("full, 10 KB file") << 10000 << 0;
    QTest::newRow("a page left, 10 KB file") << 10000 << 1;
    QTest::newRow("two pages left, 10 KB file") << 10000 << 2;
    QTest::newRow("three pages left, 10 KB file") << 10000 << 3;
    QTest::newRow("room enough, 10 KB file") << 10000 << 16;
}

void TestProfileDisk::fullDisk() {
    QFETCH(int, commentBytes);
    QFETCH(int, freePages);

    QVERIFY(Clear(disk_));
    const QString folder = QDir(disk_).filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("settings.ini"));
    const QByteArray old = SettingsFile(commentBytes);
    QVERIFY(WriteBytes(path, old));
    // Pages kept free by a file made before the filling and removed after it.
    const QString spare = QDir(disk_).filePath(QStringLiteral("spare"));
    QVERIFY(WriteBytes(spare, QByteArray(freePages * kPage, 's')));
    QVERIFY(FillUp(QDir(disk_).filePath(QStringLiteral("filler"))));
    QVERIFY(QFile::remove(spare));
    const QStringList entries = Entries(folder);

    const bool written = platform::WritePrivateProfileStringA(kSection, QStringLiteral("transparent_deep"),
                                                              QStringLiteral("40"), path);
    QByteArray expected = old;
    expected.replace("transparent_deep=0", "transparent_deep=40");
    if (freePages == 0) QVERIFY2(!written, "a write on a full disk reported success");
    if (freePages >= 16) QVERIFY2(written, "a write with room to spare failed");
    QCOMPARE(ReadBytes(path), written ? expected : old);
    QCOMPARE(Entries(folder), entries);  // no lock or half-written copy left behind
    QCOMPARE(platform::GetPrivateProfileIntA(kSection, QStringLiteral("transparent_deep"), -1, path),
             written ? 40 : 0);
}

void TestProfileDisk::readOnlyRemount() {
    QVERIFY(Clear(disk_));
    const QString path = QDir(disk_).filePath(QStringLiteral("settings.ini"));
    const QByteArray old = SettingsFile(10);
    QVERIFY(WriteBytes(path, old));
    QVERIFY(Mount(disk_, "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"));
    const bool written = platform::WritePrivateProfileStringA(kSection, QStringLiteral("transparent"),
                                                              QStringLiteral("1"), path);
    const bool writableAgain = Mount(disk_, "tmpfs", MS_REMOUNT, "size=1m");
    QVERIFY(!written);
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(Entries(disk_), QStringList{QStringLiteral("settings.ini")});
    QVERIFY(writableAgain);
}

void TestProfileDisk::readOnlyBind() {
    const QString source = scratch_->filePath(QStringLiteral("source"));
    const QString view = scratch_->filePath(QStringLiteral("view"));
    QVERIFY(QDir().mkdir(source) && QDir().mkdir(view));
    const QByteArray old = SettingsFile(10);
    QVERIFY(WriteBytes(QDir(source).filePath(QStringLiteral("settings.ini")), old));
    QVERIFY2(Mount(view, nullptr, MS_BIND, nullptr, source), qPrintable(qt_error_string(errno)));
    const bool readOnly = Mount(view, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    const QString path = QDir(view).filePath(QStringLiteral("settings.ini"));
    const bool written = readOnly && platform::WritePrivateProfileStringA(
                                         kSection, QStringLiteral("transparent"), QStringLiteral("1"), path);
    const int readBack =
        platform::GetPrivateProfileIntA(kSection, QStringLiteral("transparent_deep"), -1, path);
    Unmount(view);
    QVERIFY(readOnly);
    QVERIFY(!written);
    QCOMPARE(readBack, 0);
    QCOMPARE(ReadBytes(QDir(source).filePath(QStringLiteral("settings.ini"))), old);
    QCOMPARE(Entries(source), QStringList{QStringLiteral("settings.ini")});
}

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestProfileDisk test;
    const int failures = QTest::qExec(&test, argc, argv);
    if (failures == 0 && g_cannotMount) return kSkipped;
    return failures;
}

#include "disk_test.moc"
