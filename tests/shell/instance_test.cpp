// Another running instance: the mark a live Tessel holds, the stale mark a killed one leaves, and
// the question start-up asks. The process remembers its first answer, so fresh answers come
// from this executable run again with --probe.
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

#include "immutable_flag.h"

#include "platform/instance.h"
#include "platform/program_folders.h"
#include "shell/module1.h"
#include "shell_support.h"
#include "window/frm_main.h"

namespace {

constexpr int kProbeAlone = 10;
constexpr int kProbeFoundOther = 20;

// Outlives the process's own lock, which is released only at exit.
QTemporaryDir& ScratchRuntimeFolder() {
    static QTemporaryDir folder;
    return folder;
}

// Where the started programs may keep their mark: the runtime folder, then the user's cache,
// then the temporary folder.
struct Places {
    QString runtime;
    QString cache;
    QString temp;
    QStringList all() const { return {runtime, cache, temp}; }
};

Places& ChildPlaces() {
    static Places places;
    return places;
}

QProcessEnvironment ChildEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), ChildPlaces().runtime);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), ChildPlaces().cache);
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
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit) return -1;
    return probe.exitCode();
}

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

private:
    bool startTessel();

    QProcess tessel_;
};

void InstanceTest::initTestCase() {
    const QTemporaryDir& runtime = ScratchRuntimeFolder();
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    for (const char* place : {"cache", "temp"}) QVERIFY(QDir(runtime.path()).mkdir(QLatin1String(place)));
    ChildPlaces() = {runtime.path(), runtime.filePath(QStringLiteral("cache")),
                     runtime.filePath(QStringLiteral("temp"))};
}

void InstanceTest::cleanup() {
    if (tessel_.state() != QProcess::NotRunning) {
        tessel_.kill();
        tessel_.waitForFinished();
    }
}

bool InstanceTest::startTessel() {
    tessel_.setProcessEnvironment(ChildEnvironment());
    tessel_.setProcessChannelMode(QProcess::ForwardedChannels);
    tessel_.start(QStringLiteral(TESSEL_EXECUTABLE), {});
    if (!tessel_.waitForStarted(30000)) return false;
    QDeadlineTimer deadline(30000);
    while (LockHeldBy(tessel_.processId()).isEmpty()) {
        if (deadline.hasExpired() || tessel_.state() != QProcess::Running) return false;
        QTest::qWait(20);
    }
    return true;
}

void InstanceTest::staleMarkOfAKilledInstanceIsTaken() {
    QCOMPARE(Probe(), kProbeAlone);
    QVERIFY(startTessel());
    const QString lock = LockHeldBy(tessel_.processId());
    QCOMPARE(Probe(), kProbeFoundOther);
    // SIGKILL: no chance to clean up, the lock file stays behind.
    tessel_.kill();
    QVERIFY(tessel_.waitForFinished(30000));
    QVERIFY(QFile::exists(lock));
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
    QTest::newRow("nowhere: no question") << 3;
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
              scratch.filePath(QStringLiteral("temp"))};
    for (int i = 0; i < refusing; ++i) {
        if (!SetImmutable(places.all()[i], true)) {
            ChildPlaces() = saved;
            QSKIP("the immutable flag needs root on a file system with it");
        }
        guard.paths.append(places.all()[i]);
    }

    if (refusing < 3) {
        QVERIFY(startTessel());
        const QString lock = LockHeldBy(tessel_.processId());
        QCOMPARE(QFileInfo(lock).absolutePath(), places.all()[refusing]);
        QCOMPARE(Probe(), kProbeFoundOther);
    } else {
        tessel_.setProcessEnvironment(ChildEnvironment());
        tessel_.start(QStringLiteral(TESSEL_EXECUTABLE), {});
        QVERIFY(tessel_.waitForStarted(30000));
        QCOMPARE(Probe(), kProbeAlone);
        QCOMPARE(tessel_.state(), QProcess::Running);
    }
    cleanup();
    ChildPlaces() = saved;
}

void InstanceTest::fullRuntimeFolder_data() {
    QTest::addColumn<QString>("options");  // of the tmpfs
    QTest::addColumn<bool>("filesEachOneInode");  // fill it with empty files, not data
    QTest::addColumn<int>("lockIn");  // 0 the runtime folder, 1 the cache
    QTest::newRow("no space left: an empty lock file still fits")
        << QStringLiteral("size=64k,mode=0700") << false << 0;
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
                     scratch.filePath(QStringLiteral("temp"))};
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

int main(int argc, char* argv[]) {
    if (argc == 2 && qstrcmp(argv[1], "--probe") == 0) {
        QCoreApplication application(argc, argv);
        return platform::PreviousInstance() ? kProbeFoundOther : kProbeAlone;
    }
    QApplication application(argc, argv);
    InstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "instance_test.moc"
