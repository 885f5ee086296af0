// The settings file shared: two instances writing it at once, and a file that belongs to
// another user, reached directly or through a link.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"
#include "platform/profile.h"
#include "scratch_settings.h"

namespace {

const QString kSection = QStringLiteral("settings");

// The nobody account: an owner that is neither root nor the test's user.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// Stores transparent=0 in `path` as the other user would, from a writer process of theirs.
// Empty when the write succeeded, else the writer's report; `finished` (when given) says
// whether the writer ended within `waitMs`.
QString WriteAsOtherUser(const QString& path, int waitMs = 60000, bool* finished = nullptr) {
    if (finished != nullptr) *finished = false;
    // The user needs a copy of the writer they may run.
    QTemporaryDir tools;
    const QString writer = tools.filePath(QStringLiteral("profile_writer"));
    if (!tools.isValid() || !QFile::copy(QStringLiteral(PROFILE_WRITER_FILE), writer) ||
        ::chmod(QFile::encodeName(tools.path()).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(writer).constData(), 0755) != 0) {
        return QStringLiteral("no copy of the writer");
    }
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
              {QStringLiteral("--reuid=%1").arg(kOtherUser),
               QStringLiteral("--regid=%1").arg(kOtherGroup), QStringLiteral("--clear-groups"),
               writer, path, QStringLiteral("transparent"), QStringLiteral("1")});
    if (!run.waitForFinished(waitMs)) return run.errorString();
    if (finished != nullptr) *finished = true;
    const QString report = QString::fromLocal8Bit(run.readAll()).trimmed();
    const bool written = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    return written ? QString() : report + QLatin1Char('.');
}

}  // namespace

class TestProfileSharing : public QObject {
    Q_OBJECT

private slots:
    void concurrentWriters();
    void otherOwnerKept_data();
    void otherOwnerKept();
    void lockLeftByAnotherUser();
    void ownFileOfAGroupNotOurs();
    void lockPlantedByAnother_data();
    void lockPlantedByAnother();
};

// Two instances pressing OK over and over, each storing its own key: every write that reports
// success must be in the file, so each key ends at its writer's last value.
void TestProfileSharing::concurrentWriters() {
    const ScratchSettings scratch(
        QByteArray("; shared by two instances\n[settings]\ntransparent=0\nstate_smallfrm=0\n"));
    QVERIFY(scratch.isValid());
    const QString path = scratch.path();
    constexpr int kWrites = 1000;

    const QStringList keys{QStringLiteral("transparent"), QStringLiteral("state_smallfrm")};
    QList<QProcess*> writers;
    for (const QString& key : keys) {
        auto* writer = new QProcess(this);
        writer->setProcessChannelMode(QProcess::MergedChannels);
        writer->start(QStringLiteral(PROFILE_WRITER_FILE), {path, key, QString::number(kWrites)});
        writers.append(writer);
    }
    for (QProcess* writer : writers) {
        QVERIFY2(writer->waitForStarted(5000), qPrintable(writer->errorString()));
    }
    QStringList reports;
    bool allClean = true;
    for (QProcess* writer : writers) {
        const bool finished = writer->waitForFinished(240000);
        reports.append(QString::fromLocal8Bit(writer->readAll()).trimmed());
        allClean = allClean && finished && writer->exitStatus() == QProcess::NormalExit &&
                   writer->exitCode() == 0;
        if (!finished) writer->kill();
    }
    qDeleteAll(writers);
    QVERIFY2(allClean, qPrintable(reports.join(QStringLiteral("; "))));
    for (const QString& key : keys) {
        QCOMPARE(platform::GetPrivateProfileIntA(kSection, key, -1, path), kWrites - 1);
    }
    QVERIFY(ReadBytes(path).startsWith("; shared by two instances\n[settings]\n"));
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
}

void TestProfileSharing::otherOwnerKept_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the file itself") << false;
    QTest::newRow("through a link to it") << true;
}

// An administrator's save never writes a file of another user's, nor follows a link to one:
// that user could point it at any file of root's. The file keeps its bytes, owner and mode, and
// nothing is left beside it.
void TestProfileSharing::otherOwnerKept() {
    QFETCH(bool, throughLink);
    if (::geteuid() != 0) QSKIP("giving a file to another user needs root");

    const QByteArray old("[settings]\ntransparent=0\n");
    const ScratchSettings scratch(old, QStringLiteral("user-settings.ini"), 0640,
                                  FileOwner{kOtherUser, kOtherGroup});
    QVERIFY(scratch.isValid());
    const QString target = scratch.path();
    const QByteArray native = QFile::encodeName(target);
    QString path = target;
    if (throughLink) {
        path = scratch.filePath(QStringLiteral("settings.ini"));
        QVERIFY(QFile::link(QStringLiteral("user-settings.ini"), path));
    }
    const QStringList entries = Entries(scratch.folder());

    QVERIFY(!platform::WritePrivateProfileStringA(kSection, QStringLiteral("transparent"),
                                                  QStringLiteral("1"), path));
    QCOMPARE(ReadBytes(target), old);
    struct stat st {};
    QCOMPARE(::lstat(native.constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_uid, kOtherUser);
    QCOMPARE(st.st_gid, kOtherGroup);
    QCOMPARE(st.st_mode & 07777, mode_t{0640});
    QCOMPARE(Entries(scratch.folder()), entries);
    // Nor is it read: what it says could be anything its owner likes.
    QCOMPARE(platform::GetPrivateProfileIntA(kSection, QStringLiteral("transparent"), -1, path),
             -1);
}

// A lock that a crashed administrator's run left beside the user's file: root's, and so not
// the user's to write, but in the user's own folder. The user's next save must go ahead, and
// leave no lock behind.
void TestProfileSharing::lockLeftByAnotherUser() {
    if (::geteuid() != 0) QSKIP("a lock of another user's needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");

    const ScratchSettings scratch(QByteArray("[settings]\ntransparent=1\n"),
                                  QStringLiteral("settings.ini"), std::nullopt,
                                  FileOwner{kOtherUser, kOtherGroup});
    QVERIFY(scratch.isValid());
    QCOMPARE(::chown(QFile::encodeName(scratch.folder()).constData(), kOtherUser, kOtherGroup), 0);
    const QString path = scratch.path();
    // As a lock file records its holder: a process long gone.
    const QString lock = path + QStringLiteral(".lock");
    QVERIFY(WriteBytes(lock, "999999999\nTessel\n\n"));
    QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
    QFile old(lock);
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                            QFileDevice::FileModificationTime));
    old.close();

    const QString report = WriteAsOtherUser(path);
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QCOMPARE(ReadBytes(path), QByteArray("[settings]\ntransparent=0\n"));
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
}

// The user's own file in a group the user is not in, as `sudo chown user settings.ini` leaves
// it: only root could give the copy that group, and refusing would lose every later save. The
// owner and the mode stay; the group becomes the user's.
void TestProfileSharing::ownFileOfAGroupNotOurs() {
    if (::geteuid() != 0) QSKIP("a file in root's group needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");

    const ScratchSettings scratch(QByteArray("; mine\n[settings]\ntransparent=1\n"),
                                  QStringLiteral("settings.ini"), 0640, FileOwner{kOtherUser, 0});
    QVERIFY(scratch.isValid());
    QCOMPARE(::chown(QFile::encodeName(scratch.folder()).constData(), kOtherUser, kOtherGroup), 0);
    const QString path = scratch.path();
    const QByteArray native = QFile::encodeName(path);

    const QString report = WriteAsOtherUser(path);
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QCOMPARE(ReadBytes(path), QByteArray("; mine\n[settings]\ntransparent=0\n"));
    struct stat st {};
    QCOMPARE(::stat(native.constData(), &st), 0);
    QCOMPARE(st.st_uid, kOtherUser);
    QCOMPARE(st.st_mode & 07777, mode_t{0640});
    QCOMPARE(Entries(scratch.folder()), QStringList{QStringLiteral("settings.ini")});
}

void TestProfileSharing::lockPlantedByAnother_data() {
    QTest::addColumn<bool>("inSharedFolder");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<uid_t>("lockOwner");
    // The user's file in a folder everyone may add to (its settings.ini a link there): another
    // user puts what they like at the lock's name.
    QTest::newRow("a third user's pipe beside a file in /tmp") << true << true << uid_t{4242};
    QTest::newRow("a third user's file beside a file in /tmp") << true << false << uid_t{4242};
    // What root may leave in the user's own folder: readable, not writable, by the user.
    QTest::newRow("root's pipe in the user's folder") << false << true << uid_t{0};
}

// A lock file the writer did not make: the save must end at once, saying so, rather than wait
// on a pipe for good or share a lock that another user may hold or swap; the file stays.
void TestProfileSharing::lockPlantedByAnother() {
    QFETCH(bool, inSharedFolder);
    QFETCH(bool, pipe);
    QFETCH(uid_t, lockOwner);
    if (::geteuid() != 0) QSKIP("files of other users need root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");

    const QByteArray old("[settings]\ntransparent=1\n");
    const ScratchSettings scratch(
        old, inSharedFolder ? QStringLiteral("shared/user.ini") : QStringLiteral("user.ini"),
        std::nullopt, FileOwner{kOtherUser, kOtherGroup});
    QVERIFY(scratch.isValid());
    QCOMPARE(::chown(QFile::encodeName(scratch.folder()).constData(), kOtherUser, kOtherGroup), 0);
    if (inSharedFolder) {
        const QString shared = scratch.filePath(QStringLiteral("shared"));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    }
    const QString target = scratch.path();
    QString path = target;
    if (inSharedFolder) {
        path = scratch.filePath(QStringLiteral("settings.ini"));
        QVERIFY(QFile::link(target, path));
        QCOMPARE(::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup), 0);
    }
    const QByteArray lock = QFile::encodeName(target + QStringLiteral(".lock"));
    if (pipe) {
        QCOMPARE(::mkfifo(lock.constData(), 0644), 0);
    } else {
        QVERIFY(WriteBytes(QFile::decodeName(lock), ""));
    }
    QCOMPARE(::chown(lock.constData(), lockOwner, lockOwner), 0);
    QCOMPARE(::chmod(lock.constData(), 0644), 0);

    bool finished = false;
    const QString report = WriteAsOtherUser(path, 20000, &finished);
    QVERIFY2(finished, "the save waits on the lock's name for good");
    QVERIFY2(!report.isEmpty(), "the save went ahead on another user's lock");
    QCOMPARE(ReadBytes(target), old);
    struct stat st {};
    QCOMPARE(::lstat(lock.constData(), &st), 0);
    QCOMPARE(st.st_uid, lockOwner);
}

QTEST_GUILESS_MAIN(TestProfileSharing)
#include "sharing_test.moc"
