// Which paths the program trusts: its user's or root's own, changeable by no one else, link
// targets and every folder on the way included. Cases with another owner need root (CI runs as
// root), which can hand a file to another uid.
#include "platform/trusted_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtTest>

namespace {

constexpr uid_t kOtherUser = 65534;

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

void Touch(const QByteArray& path, mode_t mode = 0644) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
    QCOMPARE(::chmod(path.constData(), mode), 0);
}

}  // namespace

class TrustedPathTest : public QObject {
    Q_OBJECT
   private slots:
    void init();
    void modes_data();
    void modes();
    void otherOwners_data();
    void otherOwners();
    void linksAreFollowedAndChecked();
    void missingEntries();
    void bytesStayBytes();
    void openedFileIsTheCheckedOne();

   private:
    std::unique_ptr<QTemporaryDir> scratch_;
    QByteArray root_;
};

void TrustedPathTest::init() {
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    root_ = Native(scratch_->path());
    QCOMPARE(::chmod(root_.constData(), 0755), 0);
}

void TrustedPathTest::modes_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("own folder, own file") << 0755 << 0644 << true;
    QTest::newRow("private folder") << 0700 << 0600 << true;
    QTest::newRow("group-writable folder") << 0775 << 0644 << false;
    QTest::newRow("world-writable folder") << 0777 << 0644 << false;
    // Others may add to a sticky folder, but not replace this user's file in it.
    QTest::newRow("sticky world-writable folder") << 01777 << 0644 << true;
    QTest::newRow("group-writable file") << 0755 << 0664 << false;
    QTest::newRow("world-writable file") << 0755 << 0646 << false;
}

void TrustedPathTest::modes() {
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, trusted);
    const QByteArray folder = root_ + "/folder";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    Touch(folder + "/settings.ini", static_cast<mode_t>(fileMode));
    QCOMPARE(::chmod(folder.constData(), static_cast<mode_t>(folderMode)), 0);
    const platform::TrustedPlace place = platform::ResolveTrustedPath(folder + "/settings.ini");
    QCOMPARE(place.trusted(), trusted);
    QCOMPARE(place.refusal.isEmpty(), trusted);
    if (trusted) {
        QCOMPARE(place.name, QByteArray("settings.ini"));
        QVERIFY(place.exists);
    }
}

void TrustedPathTest::otherOwners_data() {
    QTest::addColumn<QByteArray>("owned");  // what is handed to another user
    QTest::addColumn<int>("folderMode");
    QTest::newRow("folder of another user") << QByteArray("folder") << 0755;
    QTest::newRow("file of another user") << QByteArray("folder/settings.ini") << 0755;
    QTest::newRow("another user's file in a sticky folder")
        << QByteArray("folder/settings.ini") << 01777;
    QTest::newRow("another user's link in a sticky folder") << QByteArray("folder/link") << 01777;
}

void TrustedPathTest::otherOwners() {
    if (::geteuid() != 0) QSKIP("handing a file to another user needs root");
    QFETCH(QByteArray, owned);
    QFETCH(int, folderMode);
    const QByteArray folder = root_ + "/folder";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    Touch(folder + "/settings.ini");
    QCOMPARE(::symlink("settings.ini", (folder + "/link").constData()), 0);
    QCOMPARE(::lchown((root_ + '/' + owned).constData(), kOtherUser, kOtherUser), 0);
    QCOMPARE(::chmod(folder.constData(), static_cast<mode_t>(folderMode)), 0);
    const QByteArray asked = owned.endsWith("link") ? folder + "/link" : folder + "/settings.ini";
    const platform::TrustedPlace place = platform::ResolveTrustedPath(asked);
    QVERIFY(!place.trusted());
    // The refusal names what another user owns, not the sticky folder it stands in.
    QVERIFY2(place.refusal.contains(QFile::decodeName(root_ + '/' + owned)),
             qPrintable(place.refusal));
    QString refusal;
    QVERIFY(!platform::OpenTrustedFolder(folder, &refusal).valid() || owned != "folder");
}

void TrustedPathTest::linksAreFollowedAndChecked() {
    const QByteArray own = root_ + "/own";
    const QByteArray open = root_ + "/open";
    QCOMPARE(::mkdir(own.constData(), 0755), 0);
    QCOMPARE(::mkdir(open.constData(), 0777), 0);
    QCOMPARE(::chmod(open.constData(), 0777), 0);
    Touch(own + "/target.ini");
    Touch(open + "/target.ini");
    // A relative link reads from the link's own folder; the target's folder is checked too.
    QCOMPARE(::symlink("target.ini", (own + "/relative.ini").constData()), 0);
    QCOMPARE(::symlink("../open/target.ini", (own + "/into-open.ini").constData()), 0);
    QCOMPARE(::symlink((own + "/target.ini").constData(), (own + "/absolute.ini").constData()), 0);
    QCOMPARE(::symlink("loop.ini", (own + "/loop.ini").constData()), 0);

    platform::TrustedPlace place = platform::ResolveTrustedPath(own + "/relative.ini");
    QVERIFY2(place.trusted(), qPrintable(place.refusal));
    QCOMPARE(place.name, QByteArray("target.ini"));
    place = platform::ResolveTrustedPath(own + "/absolute.ini");
    QVERIFY2(place.trusted(), qPrintable(place.refusal));
    QCOMPARE(place.name, QByteArray("target.ini"));
    place = platform::ResolveTrustedPath(own + "/into-open.ini");
    QVERIFY(!place.trusted());
    QVERIFY(place.refusal.contains(QStringLiteral("open")));
    QVERIFY(!platform::ResolveTrustedPath(own + "/loop.ini").trusted());
    // A link to a folder, then up out of it: ".." is taken from where the link leads.
    QCOMPARE(::mkdir((open + "/inner").constData(), 0755), 0);
    QCOMPARE(::symlink((open + "/inner").constData(), (own + "/to-inner").constData()), 0);
    QVERIFY(!platform::ResolveTrustedPath(own + "/to-inner/../target.ini").trusted());
}

void TrustedPathTest::missingEntries() {
    // A file not made yet is fine in a trusted folder; a folder that is not there is not.
    platform::TrustedPlace place = platform::ResolveTrustedPath(root_ + "/settings.ini");
    QVERIFY(place.trusted());
    QVERIFY(!place.exists);
    QVERIFY(!platform::ResolveTrustedPath(root_ + "/missing/settings.ini").trusted());
    QVERIFY(!platform::ResolveTrustedPath("relative/settings.ini").trusted());
    QString refusal;
    QVERIFY(!platform::OpenTrustedFolder(root_ + "/missing", &refusal).valid());
    QVERIFY(!refusal.isEmpty());
    QVERIFY(platform::OpenTrustedFolder(root_, &refusal).valid());
    QVERIFY(refusal.isEmpty());
}

void TrustedPathTest::bytesStayBytes() {
    // "café" in Latin-1 next to its UTF-8 look-alike: each path reaches its own folder.
    const QByteArray latin = root_ + "/caf\xe9";
    const QByteArray utf8 = root_ + "/caf\xc3\xa9";
    QCOMPARE(::mkdir(latin.constData(), 0755), 0);
    QCOMPARE(::mkdir(utf8.constData(), 0755), 0);
    Touch(latin + "/settings.ini");
    const platform::TrustedPlace place = platform::ResolveTrustedPath(latin + "/settings.ini");
    QVERIFY2(place.trusted(), qPrintable(place.refusal));
    QVERIFY(place.exists);
    QVERIFY(!platform::ResolveTrustedPath(utf8 + "/settings.ini").exists);
    // Removed here: the scratch folder's own clean-up goes through text names.
    QCOMPARE(::unlink((latin + "/settings.ini").constData()), 0);
    QCOMPARE(::rmdir(latin.constData()), 0);
}

void TrustedPathTest::openedFileIsTheCheckedOne() {
    Touch(root_ + "/file");
    QCOMPARE(::mkfifo((root_ + "/fifo").constData(), 0644), 0);
    QCOMPARE(::symlink("file", (root_ + "/link").constData()), 0);
    QString refusal;
    const platform::FileDescriptor folder = platform::OpenTrustedFolder(root_, &refusal);
    QVERIFY(folder.valid());
    QVERIFY(platform::OpenTrustedFile(folder.get(), "file", O_RDONLY, &refusal).valid());
    // Neither a FIFO (whose open would wait for a writer) nor a link is a file to trust.
    QVERIFY(
        !platform::OpenTrustedFile(folder.get(), "fifo", O_RDONLY | O_NONBLOCK, &refusal).valid());
    QVERIFY(!refusal.isEmpty());
    QVERIFY(!platform::OpenTrustedFile(folder.get(), "link", O_RDONLY, &refusal).valid());
    const platform::FileDescriptor file =
        platform::OpenTrustedFile(folder.get(), "file", O_RDONLY, &refusal);
    struct stat named {
    }, opened{};
    QCOMPARE(::stat(platform::DescriptorPath(file.get()).constData(), &opened), 0);
    QCOMPARE(::stat((root_ + "/file").constData(), &named), 0);
    QCOMPARE(opened.st_ino, named.st_ino);
}

QTEST_GUILESS_MAIN(TrustedPathTest)
#include "trusted_path_test.moc"
