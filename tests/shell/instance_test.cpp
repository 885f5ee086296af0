// Another running instance: the mark a live Tessel holds, the stale mark a killed one leaves, the
// question start-up asks, and the places another user must not be able to take. The process
// remembers its first answer, so fresh answers come from this executable run again with --probe.
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "immutable_flag.h"

#include "platform/instance.h"
#include "platform/program_folders.h"
#include "shell/module1.h"
#include "shell_support.h"
#include "window/frm_main.h"

namespace {

constexpr int kProbeAlone = 10;
constexpr int kProbeFoundOther = 20;
constexpr uid_t kOtherUser = 65534;  // nobody

// Outlives the process's own lock, which is released only at exit.
QTemporaryDir& ScratchRuntimeFolder() {
    static QTemporaryDir folder;
    return folder;
}

// Where the started programs may keep their mark: the runtime folder, then the user's cache,
// then a folder of their own in the temporary folder. An empty runtime folder leaves
// XDG_RUNTIME_DIR unset; a home replaces the cache's variable by HOME.
struct Places {
    QString runtime;
    QString cache;
    QString temp;
    QString home;
    // The folders that may hold the lock file itself.
    QStringList all() const { return {runtime, cache, OwnTempFolder(temp)}; }
    static QString OwnTempFolder(const QString& temp) {
        return QDir(temp).filePath(QStringLiteral("tessel-%1").arg(::geteuid()));
    }
};

// Hands out a reference, so an assignment to the result changes the folders of every child started
// afterwards.
Places& ChildPlaces() {
    static Places places;
    return places;
}

QProcessEnvironment ChildEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (ChildPlaces().runtime.isEmpty()) {
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), ChildPlaces().runtime);
    }
    if (ChildPlaces().home.isEmpty()) {
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), ChildPlaces().cache);
    } else {
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.insert(QStringLiteral("HOME"), ChildPlaces().home);
    }
    environment.insert(QStringLiteral("TMPDIR"), ChildPlaces().temp);
    return environment;
}

// The instance lock file in one of the places that `pid` holds a lock on, from the system's
// list of locks; "" while there is none.
QString LockHeldBy(qint64 pid) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return QString();
    QSet<QByteArray> inodes;  // of the locks `pid` holds, waiters ("->") left out
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] == "->" || fields[4] != QByteArray::number(pid)) continue;
        inodes.insert(fields[5].mid(fields[5].lastIndexOf(':') + 1));
    }
    for (const QString& place : ChildPlaces().all()) {
        if (place.isEmpty()) continue;
        const QDir folder(place);
        for (const QString& name : folder.entryList({QStringLiteral("tessel-instance*.lock")}, QDir::Files)) {
            struct stat file {};
            const QByteArray path = QFile::encodeName(folder.filePath(name));
            if (::stat(path.constData(), &file) == 0 && inodes.contains(QByteArray::number(quint64(file.st_ino)))) {
                return folder.filePath(name);
            }
        }
    }
    return QString();
}

// Whether a brand-new process sees another instance.
int Probe() {
    QProcess probe;
    probe.setProcessEnvironment(ChildEnvironment());
    probe.setProcessChannelMode(QProcess::ForwardedChannels);
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe")});
    // A child that hangs or crashes gives -1, which matches neither probe code.
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit) return -1;
    return probe.exitCode();
}

// Runs a shell script as another user, as that user would on the same machine; false when it
// could not (then the test is skipped: it needs root and setpriv).
bool RunAsOtherUser(const QString& script, const QStringList& arguments) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty()) return false;
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(setpriv, QStringList{QStringLiteral("--reuid=%1").arg(kOtherUser),
                                   QStringLiteral("--regid=%1").arg(kOtherUser),
                                   QStringLiteral("--clear-groups"), QStringLiteral("sh"),
                                   QStringLiteral("-ec"), script, QStringLiteral("sh")} +
                           arguments);
    return run.waitForFinished(30000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

bool MakePrivateFolder(const QString& path) {
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Puts the child places back as they were when the scope ends.
struct PlacesGuard {
    Places saved = ChildPlaces();
    ~PlacesGuard() { ChildPlaces() = saved; }
};

}  // namespace

class InstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    // Before anything here asks in-process: from then on this process holds a mark of its own.
    void staleMarkOfAKilledInstanceIsTaken();
    void questionBeforeASecondInstance_data();
    void questionBeforeASecondInstance();
    void lockWhereTheRuntimeFolderRefuses_data();
    void lockWhereTheRuntimeFolderRefuses();
    void fullRuntimeFolder_data();
    void fullRuntimeFolder();
    void anotherUserInTheTemporaryFolder_data();
    void anotherUserInTheTemporaryFolder();
    void lockFileOfAnotherUserIsNoInstance();
    void secondInstanceKeepsTheMarkAfterTheFirstEnds();

private:
    bool startTessel(QProcess& tessel);
    bool startTessel() { return startTessel(tessel_); }

    QProcess tessel_;
    QProcess second_;
};

void InstanceTest::initTestCase() {
    const QTemporaryDir& runtime = ScratchRuntimeFolder();
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    for (const char* place : {"cache", "temp"}) QVERIFY(QDir(runtime.path()).mkdir(QLatin1String(place)));
    ChildPlaces() = {runtime.path(), runtime.filePath(QStringLiteral("cache")),
                     runtime.filePath(QStringLiteral("temp")), QString()};
}

void InstanceTest::cleanup() {
    for (QProcess* tessel : {&tessel_, &second_}) {
        if (tessel->state() != QProcess::NotRunning) {
            tessel->kill();
            tessel->waitForFinished();
        }
    }
}

// Starts the real program and waits until it holds its mark.
bool InstanceTest::startTessel(QProcess& tessel) {
    tessel.setProcessEnvironment(ChildEnvironment());
    tessel.setProcessChannelMode(QProcess::ForwardedChannels);
    tessel.start(QStringLiteral(TESSEL_EXECUTABLE), {});
    if (!tessel.waitForStarted(30000)) return false;
    QDeadlineTimer deadline(30000);
    while (LockHeldBy(tessel.processId()).isEmpty()) {
        if (deadline.hasExpired() || tessel.state() != QProcess::Running) return false;
        QTest::qWait(20);
    }
    return true;
}

void InstanceTest::staleMarkOfAKilledInstanceIsTaken() {
    QCOMPARE(Probe(), kProbeAlone);
    QVERIFY(startTessel());
    // Looked up while Tessel is alive: once the process is gone, its entry leaves the lock list
    // and the name could no longer be found.
    const QString lock = LockHeldBy(tessel_.processId());
    QCOMPARE(Probe(), kProbeFoundOther);
    // SIGKILL: no chance to clean up, the lock file stays behind.
    tessel_.kill();
    QVERIFY(tessel_.waitForFinished(30000));
    QVERIFY(QFile::exists(lock));
    // The file is still there but its holder is dead, so the new process must count itself as
    // alone.
    QCOMPARE(Probe(), kProbeAlone);
}

void InstanceTest::questionBeforeASecondInstance_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No ends start-up") << false;
    QTest::newRow("Yes starts another") << true;
}

void InstanceTest::questionBeforeASecondInstance() {
    QFETCH(bool, yes);
    QVERIFY(startTessel());
    QTemporaryDir programFolder;
    platform::SetProgramDirectoryForTesting(programFolder.path());
    const QByteArray untouched("untouched");
    SettingsPath = untouched;
    TransparentOn = 5;  // the load would overwrite it

    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool yesIsDefault = false;
    shelltest::ModalDriver<QMessageBox> driver([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
        QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    });
    const bool started = AppMain();
    platform::SetProgramDirectoryForTesting(QString());

    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    QCOMPARE(title, QStringLiteral("请选择"));
    QCOMPARE(text, QStringLiteral("你目前已经运行一个或者多个程序的实例。\r\n是否再创建新的程序实例。"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(yesIsDefault);
    QCOMPARE(started, yes);
    if (yes) {
        QVERIFY(MainForm() != nullptr);
        QVERIFY(MainForm()->isVisible());
        QCOMPARE(
            SettingsPath,
            QFile::encodeName(QDir(programFolder.path()).filePath(QStringLiteral("settings.ini"))));
        QCOMPARE(TransparentOn, kFlagOff);
        delete MainForm();
    } else {
        QVERIFY(MainForm() == nullptr);
        QCOMPARE(SettingsPath, untouched);
        QCOMPARE(TransparentOn, 5);
    }
}

void InstanceTest::lockWhereTheRuntimeFolderRefuses_data() {
    QTest::addColumn<int>("refusing");  // how many places, from the first, refuse new files
    QTest::newRow("runtime folder read-only: the cache") << 1;
    QTest::newRow("cache read-only too: the temporary folder") << 2;
    QTest::newRow("nowhere: the question") << 3;
}

void InstanceTest::lockWhereTheRuntimeFolderRefuses() {
    QFETCH(int, refusing);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const Places saved = ChildPlaces();
    ImmutableGuard guard;
    Places& places = ChildPlaces();
    for (const char* place : {"runtime", "cache", "temp"}) {
        QVERIFY(QDir(scratch.path()).mkdir(QLatin1String(place)));
        QVERIFY(QFile::setPermissions(scratch.filePath(QLatin1String(place)),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    places = {scratch.filePath(QStringLiteral("runtime")), scratch.filePath(QStringLiteral("cache")),
              scratch.filePath(QStringLiteral("temp")), QString()};
    const QStringList refusers = {places.runtime, places.cache, places.temp};
    for (int i = 0; i < refusing; ++i) {
        if (!SetImmutable(refusers[i], true)) {
            ChildPlaces() = saved;
            QSKIP("the immutable flag needs root on a file system with it");
        }
        guard.paths.append(refusers[i]);
    }

    if (refusing < 3) {
        QVERIFY(startTessel());
        const QString lock = LockHeldBy(tessel_.processId());
        QCOMPARE(QFileInfo(lock).absolutePath(), places.all()[refusing]);
        QCOMPARE(Probe(), kProbeFoundOther);
    } else {
        // No place can hold a mark, so no one can tell: asked, as if another ran.
        QCOMPARE(Probe(), kProbeFoundOther);
    }
    cleanup();
    ChildPlaces() = saved;
}

void InstanceTest::fullRuntimeFolder_data() {
    QTest::addColumn<QString>("options");  // of the tmpfs
    QTest::addColumn<bool>("filesEachOneInode");  // fill it with empty files, not data
    QTest::addColumn<int>("lockIn");  // 0 the runtime folder, 1 the cache
    // An empty file needs an inode but no data block, so the lock can still be made in the runtime
    // folder when its space is used up.
    QTest::newRow("no space left: an empty lock file still fits")
        << QStringLiteral("size=64k,mode=0700") << false << 0;
    // Eight inodes are used up by a few empty files; after that no file can be created, whatever
    // space is left.
    QTest::newRow("no file can be made: the cache") << QStringLiteral("nr_inodes=8,mode=0700") << true << 1;
}

void InstanceTest::fullRuntimeFolder() {
    QFETCH(QString, options);
    QFETCH(bool, filesEachOneInode);
    QFETCH(int, lockIn);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    for (const char* place : {"runtime", "cache", "temp"}) QVERIFY(QDir(scratch.path()).mkdir(QLatin1String(place)));
    const Places saved = ChildPlaces();
    ChildPlaces() = {scratch.filePath(QStringLiteral("runtime")), scratch.filePath(QStringLiteral("cache")),
                     scratch.filePath(QStringLiteral("temp")), QString()};
    const QString runtime = ChildPlaces().runtime;
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    options, QStringLiteral("tmpfs"), runtime}) != 0) {
        ChildPlaces() = saved;
        QSKIP("mounting a tmpfs needs root");
    }
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path}); }
    } unmount{runtime};
    for (int i = 0;; ++i) {
        QFile fill(QDir(runtime).filePath(QStringLiteral("fill-%1").arg(i)));
        if (!fill.open(QIODevice::WriteOnly)) break;
        if (!filesEachOneInode) {
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {}
            break;
        }
        QVERIFY(i < 1000);
    }

    QVERIFY(startTessel());
    QCOMPARE(QFileInfo(LockHeldBy(tessel_.processId())).absolutePath(), ChildPlaces().all()[lockIn]);
    QCOMPARE(Probe(), kProbeFoundOther);
    cleanup();
    ChildPlaces() = saved;
}

void InstanceTest::anotherUserInTheTemporaryFolder_data() {
    QTest::addColumn<bool>("ownFolderTaken");  // the other user also made the folder we would make
    QTest::newRow("the old lock file taken: a folder of our own") << false;
    QTest::newRow("our folder's name taken too: the question") << true;
}

// No runtime folder (another user made the one the toolkit would fall back to), a read-only
// home, and another user's files in the temporary folder, made before we ever start.
void InstanceTest::anotherUserInTheTemporaryFolder() {
    QFETCH(bool, ownFolderTaken);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // The scratch folder stands for /tmp: everyone may add to it, no one may replace another's.
    QVERIFY(QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    const QString temp = scratch.filePath(QStringLiteral("temp"));
    const QString home = scratch.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(temp) && QDir().mkdir(home));
    QCOMPARE(::chmod(QFile::encodeName(temp).constData(), 01777), 0);
    const passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user != nullptr);
    QString script = QStringLiteral(
        "mkdir -m 0700 \"$1/runtime-$2\"; : > \"$1/tessel-instance-$3.lock\"; chmod 0644 \"$1/tessel-instance-$3.lock\"");
    if (ownFolderTaken) {
        script += QStringLiteral("; mkdir -m 0777 \"$1/tessel-$3\"; : > \"$1/tessel-$3/tessel-instance.lock\"");
    }
    if (!RunAsOtherUser(script, {temp, QString::fromLocal8Bit(user->pw_name), QString::number(::geteuid())})) {
        QSKIP("acting as another user needs root and setpriv");
    }
    ImmutableGuard guard;
    if (!SetImmutable(home, true)) QSKIP("the immutable flag needs root on a file system with it");
    guard.paths.append(home);
    PlacesGuard placesGuard;
    ChildPlaces() = {QString(), QString(), temp, home};

    if (ownFolderTaken) {
        QCOMPARE(Probe(), kProbeFoundOther);
        return;
    }
    QVERIFY(startTessel());
    QCOMPARE(QFileInfo(LockHeldBy(tessel_.processId())).absolutePath(), Places::OwnTempFolder(temp));
    struct stat own {};
    QCOMPARE(::stat(QFile::encodeName(Places::OwnTempFolder(temp)).constData(), &own), 0);
    QCOMPARE(own.st_uid, ::geteuid());
    QCOMPARE(own.st_mode & 07777, 0700u);
    QCOMPARE(Probe(), kProbeFoundOther);
}

// A lock file in our own runtime folder that belongs to someone else, held by them, is not the
// mark of an instance of ours: the next place serves.
void InstanceTest::lockFileOfAnotherUserIsNoInstance() {
    if (::geteuid() != 0) QSKIP("giving a file to another user needs root");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    PlacesGuard placesGuard;
    ChildPlaces() = {scratch.filePath(QStringLiteral("runtime")), scratch.filePath(QStringLiteral("cache")),
                     scratch.filePath(QStringLiteral("temp")), QString()};
    for (const QString& folder : {ChildPlaces().runtime, ChildPlaces().cache, ChildPlaces().temp}) {
        QVERIFY(MakePrivateFolder(folder));
    }
    const QByteArray theirs = QFile::encodeName(QDir(ChildPlaces().runtime).filePath(QStringLiteral("tessel-instance.lock")));
    const int fd = ::open(theirs.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    QCOMPARE(::fchown(fd, kOtherUser, kOtherUser), 0);
    QCOMPARE(::flock(fd, LOCK_SH | LOCK_NB), 0);

    QCOMPARE(Probe(), kProbeAlone);
    QVERIFY(startTessel());
    QCOMPARE(QFileInfo(LockHeldBy(tessel_.processId())).absolutePath(), ChildPlaces().cache);
}

// The second start finds the first and then holds the mark shared like it; once the first is
// gone, a third start still finds the second.
void InstanceTest::secondInstanceKeepsTheMarkAfterTheFirstEnds() {
    // Places of their own: this process may hold a mark in the common ones.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    PlacesGuard placesGuard;
    ChildPlaces() = {scratch.filePath(QStringLiteral("runtime")), scratch.filePath(QStringLiteral("cache")),
                     scratch.filePath(QStringLiteral("temp")), QString()};
    QVERIFY(MakePrivateFolder(ChildPlaces().runtime));
    QVERIFY(startTessel(tessel_));
    QVERIFY2(startTessel(second_), "the second instance holds no mark while it runs");
    tessel_.kill();
    QVERIFY(tessel_.waitForFinished(30000));
    QCOMPARE(second_.state(), QProcess::Running);
    QCOMPARE(Probe(), kProbeFoundOther);
    second_.kill();
    QVERIFY(second_.waitForFinished(30000));
    QCOMPARE(Probe(), kProbeAlone);
}

int main(int argc, char* argv[]) {
    // The child started by Probe() takes this branch and leaves before any test is set up. It
    // shows no window, so a QCoreApplication is enough; the tests need a QApplication for the
    // message box and the main window.
    if (argc == 2 && qstrcmp(argv[1], "--probe") == 0) {
        QCoreApplication application(argc, argv);
        return platform::PreviousInstance() ? kProbeFoundOther : kProbeAlone;
    }
    QApplication application(argc, argv);
    InstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "instance_test.moc"
