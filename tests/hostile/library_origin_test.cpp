// Which file "=" runs. Only the one at the library's path, and only when it and every folder
// on its way belong to this user or root and no one else can change them; the file is checked
// on the descriptor that is loaded, so neither a file the loader finds by another name nor one
// swapped in after the checks is run. Every case here must be refused with the error box; the
// window stays unbound until the last test.
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "hostile_window.h"

namespace {

// The nobody account: an owner that is neither root nor the test's user.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

enum class Setup {
    SubFolderAnswers,        // haswell/libOrrin.so beside the program answers 1+2 with 42
    SubFolderFifo,           // haswell/libOrrin.so is a named pipe nobody writes to
    SubFolderCutCopy,        // haswell/libOrrin.so is the real library cut to 4096 bytes
    FolderWritableByOthers,  // the program's folder is mode 0777
    FolderWritableByGroup,   // the program's folder is mode 0770
    LibraryWritableByGroup,  // the library is mode 0664
    PutByOtherUser,          // the program's folder is another user's, who puts the library there
    PutByOtherUserInSharedFolder,    // the same, that folder in one anyone may add to (as /tmp)
    RootsLibraryInOtherUsersFolder,  // the real library, root's, in another user's folder
    LinkIntoOtherUsersFolder,        // libOrrin.so links to the real library in another user's folder
};

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool SetMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool GiveToOtherUser(const QString& path) {
    return ::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup) == 0;
}

// Writes `bytes` to `path` from a process of the other user's; empty when that worked.
QString WriteAsOtherUser(const QString& path, const QByteArray& bytes) {
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
              {QStringLiteral("--reuid=%1").arg(kOtherUser),
               QStringLiteral("--regid=%1").arg(kOtherGroup), QStringLiteral("--clear-groups"),
               QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$1\""),
               QStringLiteral("sh"), path});
    if (!run.waitForStarted(60000)) return run.errorString();
    run.write(bytes);
    run.closeWriteChannel();
    if (!run.waitForFinished(60000)) return run.errorString();
    const bool written = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    return written ? QString() : QString::fromLocal8Bit(run.readAll()).trimmed() + QLatin1Char('.');
}

}  // namespace

Q_DECLARE_METATYPE(Setup)

class TestHostileLibraryOrigin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refused_data();
    void refused();
    void swappedForAPipeWhileBinding();
    void ownLibraryInAFolderAnyoneMayAddTo();

private:
    // Presses "=" on 1+2 and expects the error box `number`, its text holding `reason`.
    void expectRefused(int number, const QString& reason);

    hostile::ModalRecorder modals_;
    hostile::LibraryWindow shown_;
};

void TestHostileLibraryOrigin::initTestCase() { QVERIFY(shown_.open()); }

void TestHostileLibraryOrigin::cleanupTestCase() { shown_.window.reset(); }

void TestHostileLibraryOrigin::expectRefused(int number, const QString& reason) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        QCOMPARE(shown_.evaluate(QStringLiteral("1+2")), QString());
        const QList<hostile::BoxSeen> boxes = modals_.take();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("ERROR"));
        QVERIFY2(boxes[0].errorNumber == number, qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(reason), qPrintable(boxes[0].text));
        QCOMPARE(shown_.window->Text1->text(), QStringLiteral("1+2"));
    }
}

void TestHostileLibraryOrigin::refused_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");  // a part of the box's text
    QTest::addColumn<bool>("asRoot");     // needs root, to act as another user

    // The real file at the path has no export, so any answer came from another file.
    const QString noExport = QStringLiteral("找不到入口点 Orrin");
    QTest::newRow("sub-folder library that answers 42")
        << Setup::SubFolderAnswers << 453 << noExport << false;
    QTest::newRow("named pipe in a sub-folder") << Setup::SubFolderFifo << 453 << noExport << false;
    QTest::newRow("cut copy in a sub-folder") << Setup::SubFolderCutCopy << 453 << noExport << false;

    const QString writable = QStringLiteral("可被其他用户写入");
    const QString notOurs = QStringLiteral("不属于当前用户或 root");
    QTest::newRow("folder anyone may write") << Setup::FolderWritableByOthers << 48 << writable << false;
    QTest::newRow("folder its group may write") << Setup::FolderWritableByGroup << 48 << writable << false;
    QTest::newRow("library its group may write") << Setup::LibraryWritableByGroup << 48 << writable << false;
    QTest::newRow("another user's library in their folder")
        << Setup::PutByOtherUser << 48 << notOurs << true;
    // Whichever of the two the box names, the sticky folder or the owner, it is refused.
    QTest::newRow("another user's library in their folder in /tmp")
        << Setup::PutByOtherUserInSharedFolder << 48 << QString() << true;
    QTest::newRow("root's library in another user's folder")
        << Setup::RootsLibraryInOtherUsersFolder << 48 << notOurs << true;
    QTest::newRow("link into another user's folder")
        << Setup::LinkIntoOtherUsersFolder << 48 << notOurs << true;
}

void TestHostileLibraryOrigin::refused() {
    QFETCH(Setup, setup);
    QFETCH(int, number);
    QFETCH(QString, reason);
    QFETCH(bool, asRoot);
    if (asRoot && ::geteuid() != 0) QSKIP("needs root, to act as another user");
    if (asRoot && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");

    // Each case has a program folder of its own inside this scratch folder.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(SetMode(scratch.path(), 0755));
    const QString program = scratch.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(program));
    platform::SetProgramDirectoryForTesting(program);
    const QString library = program + QStringLiteral("/libOrrin.so");
    const QString subFolder = program + QStringLiteral("/haswell");
    const QString inSubFolder = subFolder + QStringLiteral("/libOrrin.so");
    const QByteArray real = FileBytes(QStringLiteral(ORRIN_LIBRARY_FILE));
    QVERIFY(real.size() > 4096);

    switch (setup) {
        case Setup::SubFolderAnswers:
        case Setup::SubFolderFifo:
        case Setup::SubFolderCutCopy:
            QVERIFY(WriteFile(library, FileBytes(QStringLiteral(OTHER_EXPORT_LIBRARY_FILE)), 0755));
            QVERIFY(QDir().mkdir(subFolder));
            if (setup == Setup::SubFolderAnswers) {
                QVERIFY(WriteFile(inSubFolder, FileBytes(QStringLiteral(ANSWER_LIBRARY_FILE)), 0755));
            } else if (setup == Setup::SubFolderFifo) {
                QCOMPARE(::mkfifo(QFile::encodeName(inSubFolder).constData(), 0644), 0);
            } else {
                QVERIFY(WriteFile(inSubFolder, real.left(4096), 0755));
            }
            break;
        case Setup::FolderWritableByOthers:
        case Setup::FolderWritableByGroup:
            QVERIFY(WriteFile(library, real, 0755));
            QVERIFY(SetMode(program, setup == Setup::FolderWritableByOthers ? 0777 : 0770));
            break;
        case Setup::LibraryWritableByGroup:
            QVERIFY(WriteFile(library, real, 0775));
            break;
        case Setup::PutByOtherUser:
        case Setup::PutByOtherUserInSharedFolder: {
            if (setup == Setup::PutByOtherUserInSharedFolder) QVERIFY(SetMode(scratch.path(), 01777));
            // Given away before the start; the library arrives after it.
            QVERIFY(GiveToOtherUser(program));
            const QString failure =
                WriteAsOtherUser(library, FileBytes(QStringLiteral(ANSWER_LIBRARY_FILE)));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            break;
        }
        case Setup::RootsLibraryInOtherUsersFolder:
            QVERIFY(WriteFile(library, real, 0755));
            QVERIFY(GiveToOtherUser(program));
            break;
        case Setup::LinkIntoOtherUsersFolder: {
            const QString theirs = scratch.filePath(QStringLiteral("theirs"));
            QVERIFY(QDir().mkdir(theirs));
            QVERIFY(WriteFile(theirs + QStringLiteral("/libOrrin.so"), real, 0755));
            QVERIFY(GiveToOtherUser(theirs));
            QVERIFY(QFile::link(theirs + QStringLiteral("/libOrrin.so"), library));
            break;
        }
    }

    expectRefused(number, reason);
    SetMode(program, 0755);
}

// The library's name is switched back and forth between a wrong library and a named pipe
// while "=" binds: a pipe opened after the checks would hold the window for good.
void TestHostileLibraryOrigin::swappedForAPipeWhileBinding() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    platform::SetProgramDirectoryForTesting(program.path());
    const QByteArray library = QFile::encodeName(program.filePath(QStringLiteral("libOrrin.so")));
    const QByteArray keptLibrary = QFile::encodeName(program.filePath(QStringLiteral("library.kept")));
    const QByteArray keptPipe = QFile::encodeName(program.filePath(QStringLiteral("pipe.kept")));
    const QByteArray next = QFile::encodeName(program.filePath(QStringLiteral("next")));
    QVERIFY(WriteFile(QFile::decodeName(keptLibrary),
                      FileBytes(QStringLiteral(OTHER_EXPORT_LIBRARY_FILE)), 0755));
    QCOMPARE(::mkfifo(keptPipe.constData(), 0644), 0);
    QCOMPARE(::link(keptLibrary.constData(), library.constData()), 0);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (bool pipe = true; !stop.load(); pipe = !pipe) {
            ::unlink(next.constData());
            if (::link(pipe ? keptPipe.constData() : keptLibrary.constData(), next.constData()) == 0)
                ::rename(next.constData(), library.constData());
        }
    });
    QString failure;
    for (int attempt = 0; attempt < 400 && failure.isEmpty(); ++attempt) {
        shown_.evaluate(QStringLiteral("1+2"));
        const QList<hostile::BoxSeen> boxes = modals_.take();
        if (boxes.size() != 1 || !QList<int>{48, 53, 453}.contains(boxes[0].errorNumber)) {
            failure = QStringLiteral("attempt %1: %2 boxes, %3")
                          .arg(attempt)
                          .arg(boxes.size())
                          .arg(boxes.isEmpty() ? QString() : boxes[0].text);
        }
    }
    stop = true;
    swapper.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// A folder anyone may add to but only owners may take from (as /tmp) holds this user's own
// library: it is bound, as for a copy built or unpacked there.
void TestHostileLibraryOrigin::ownLibraryInAFolderAnyoneMayAddTo() {
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString program = scratch.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(program));
    QVERIFY(SetMode(program, 01777));
    platform::SetProgramDirectoryForTesting(program);
    QVERIFY(QFile::copy(QStringLiteral(ORRIN_LIBRARY_FILE), program + QStringLiteral("/libOrrin.so")));
    QCOMPARE(shown_.evaluate(QStringLiteral("1+2")), QStringLiteral("3"));
    QVERIFY(modals_.take().isEmpty());
}

QTEST_MAIN(TestHostileLibraryOrigin)
#include "library_origin_test.moc"
