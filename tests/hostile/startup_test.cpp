// The real program started from a scratch copy beside each hostile settings file: it must show
// its window within a few seconds, take the settings the table names, store them on OK in its
// settings dialog, and end cleanly when its window is closed, neither crashing nor hanging.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include "hostile_settings.h"

using hostile::HostileFile;
using hostile::Setup;

Q_DECLARE_METATYPE(HostileFile)

namespace {

constexpr int kShowWithinMs = 10000;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Run {
    bool started = false;
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QString output;
    qint64 shownAfterMs = -1;
    int alpha = -1;
    int compact = -1;
    bool okPressed = false;
    QString result;  // the result box after TESSEL_PROBE_EVALUATE
};

// Starts the copy of the program in `folder` with the probe preloaded, and waits for it to end.
// Environment values given as bytes, which text cannot carry when they are not UTF-8.
using RawEnvironment = QList<QPair<QByteArray, QByteArray>>;

// `bytes` as printf's %b reads it back: every byte an octal escape.
QString Escaped(const QByteArray& bytes) {
    QString escaped;
    for (const char c : bytes) {
        escaped +=
            QStringLiteral("\\0%1").arg(static_cast<unsigned char>(c), 3, 8, QLatin1Char('0'));
    }
    return escaped;
}

// `runAs`, when not 0, is the user the program runs as (started by root through setpriv).
Run StartProgram(const QString& folder, const QString& home, bool pressOk,
                 const QString& evaluate = QString(), const RawEnvironment& raw = {},
                 uid_t runAs = 0) {
    QTemporaryDir runtime;
    Run run;
    const QByteArray runtimeName = QFile::encodeName(runtime.path());
    if (!runtime.isValid() || ::chmod(runtimeName.constData(), 0700) != 0 ||
        (runAs != 0 && ::chown(runtimeName.constData(), runAs, runAs) != 0)) {
        run.output = QStringLiteral("no runtime folder");
        return run;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STARTUP_PROBE_FILE));
    // A sanitized build's runtime must otherwise come first in the library list.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    asan += QStringLiteral(":verify_asan_link_order=0:max_allocation_size_mb=512");
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    if (pressOk) env.insert(QStringLiteral("TESSEL_PROBE_OK"), QStringLiteral("1"));
    if (!evaluate.isEmpty()) env.insert(QStringLiteral("TESSEL_PROBE_EVALUATE"), evaluate);
    process.setWorkingDirectory(home);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A reader that runs away with an endless file is stopped at 2 GiB instead of the machine's
    // memory; the sanitizer's shadow memory needs the address space unbounded.
    process.setChildProcessModifier([] {
        if (kSanitized) return;
        const rlimit limit{2ull << 30, 2ull << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    const QString program = QDir(folder).filePath(QStringLiteral("Tessel"));
    if (raw.isEmpty() && runAs == 0) {
        process.setProcessEnvironment(env);
        process.start(program, {});
    } else {
        // The shell sets them from escapes and starts the program; the probe goes only into it.
        QString script;
        for (const auto& [name, value] : raw) {
            const QString variable = QString::fromLatin1(name);
            env.insert(QStringLiteral("TESSEL_TEST_RAW_") + variable, Escaped(value));
            script += QStringLiteral("%1=\"$(printf '%b' \"$TESSEL_TEST_RAW_%1\")\"; export %1; ")
                          .arg(variable);
        }
        QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        if (runAs != 0) {
            // The build folder may lie where that user cannot read (a clone in /root): the
            // probe goes with the user's own runtime folder.
            const QString copy = QDir(runtime.path()).filePath(QStringLiteral("probe.so"));
            if (!QFile::copy(preload, copy) ||
                ::chown(QFile::encodeName(copy).constData(), runAs, runAs) != 0) {
                run.output = QStringLiteral("no copy of the probe for uid %1").arg(runAs);
                return run;
            }
            preload = copy;
        }
        env.insert(QStringLiteral("TESSEL_TEST_PRELOAD"), preload);
        env.remove(QStringLiteral("LD_PRELOAD"));
        const QString start =
            QStringLiteral("LD_PRELOAD=\"$TESSEL_TEST_PRELOAD\"; export LD_PRELOAD; exec \"$0\"");
        if (runAs == 0) {
            script += start;
        } else {
            script +=
                QStringLiteral(
                    "exec setpriv --reuid=%1 --regid=%1 --clear-groups /bin/sh -c '%2' \"$0\"")
                    .arg(runAs)
                    .arg(start);
        }
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, program});
    }
    run.started = process.waitForStarted(5000);
    if (!run.started) {
        run.output = process.errorString();
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    // Shown within the limit, and then the probe's steps take a moment.
    const int budget = kShowWithinMs + (kSanitized ? 30000 : 10000);
    while (process.state() != QProcess::NotRunning && clock.elapsed() < budget) {
        process.waitForFinished(100);
        run.output += QString::fromLocal8Bit(process.readAll());
        if (run.shownAfterMs < 0 && run.output.contains(QStringLiteral("probe: shown"))) {
            run.shownAfterMs = clock.elapsed();
        }
        if (run.shownAfterMs < 0 && clock.elapsed() > kShowWithinMs) break;
    }
    run.output += QString::fromLocal8Bit(process.readAll());
    run.finished = process.state() == QProcess::NotRunning;
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        run.output += QString::fromLocal8Bit(process.readAll());
    }
    run.status = process.exitStatus();
    run.code = process.exitCode();
    const QRegularExpression shown(QStringLiteral("probe: shown after \\d+ ms alpha (\\d+) compact (\\d)"));
    if (const auto match = shown.match(run.output); match.hasMatch()) {
        run.alpha = match.captured(1).toInt();
        run.compact = match.captured(2).toInt();
    }
    run.okPressed = run.output.contains(QStringLiteral("probe: ok pressed"));
    const QRegularExpression result(QStringLiteral("probe: result \"([^\"]*)\""));
    if (const auto match = result.match(run.output); match.hasMatch()) run.result = match.captured(1);
    return run;
}

// Every file below `root` with its bytes, and every link with its target, to tell a change.
QByteArray TreeShot(const QString& root) {
    QByteArray shot;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext()) paths << it.next();
    paths.sort();
    for (const QString& path : paths) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) continue;
        shot += native + " mode=" + QByteArray::number(st.st_mode, 8) + " uid=" +
                QByteArray::number(st.st_uid);
        if (S_ISLNK(st.st_mode))
            shot += " link=" + QFile::encodeName(QFileInfo(path).symLinkTarget());
        if (S_ISREG(st.st_mode) && !path.endsWith(QStringLiteral("/Tessel")) &&
            !path.endsWith(QStringLiteral(".so"))) {
            shot += " bytes=" + hostile::ReadBytes(path).toHex();
        }
        shot += '\n';
    }
    return shot;
}

// The three keys as OK stored them, "1 40 1" or "<missing>"s, from the file at `path`.
QByteArray StoredKeys(const QString& path) {
    const QList<QByteArray> lines = hostile::Lines(hostile::ReadBytes(path));
    QList<QByteArray> values;
    for (const char* key : {"transparent", "transparent_deep", "state_smallfrm"}) {
        values << hostile::ValueAt(lines, hostile::KeyLine(lines, key));
    }
    return values.join(' ');
}

bool CopyProgram(const QString& folder) {
    for (const char* file : {TESSEL_PROGRAM_FILE, ORRIN_LIBRARY_FILE}) {
        const QString source = QString::fromLocal8Bit(file);
        const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
        if (!QFile::copy(source, target)) return false;
        QFile::setPermissions(target, QFile::permissions(source));
    }
    return true;
}

// "caf" and the Latin-1 byte of "é" under `base`, with a look-alike beside it whose name is what
// that byte becomes as text (U+FFFD), and plain names "own" and "look-alike" for the test to reach
// both by; the program itself gets the real bytes.
struct Latin1Folders {
    QByteArray own;  // the real bytes
    QString ownFolder;
    QString lookAlikeFolder;
};

bool MakeLatin1Folders(const QTemporaryDir& base, Latin1Folders& folders) {
    const QByteArray root = QFile::encodeName(base.path());
    folders.own = root + "/caf\xe9";
    const QByteArray lookAlike = root + "/caf\xef\xbf\xbd";
    if (::mkdir(folders.own.constData(), 0755) != 0 || ::mkdir(lookAlike.constData(), 0755) != 0 ||
        ::symlink("caf\xe9", (root + "/own").constData()) != 0 ||
        ::symlink("caf\xef\xbf\xbd", (root + "/look-alike").constData()) != 0) {
        return false;
    }
    folders.ownFolder = base.filePath(QStringLiteral("own"));
    folders.lookAlikeFolder = base.filePath(QStringLiteral("look-alike"));
    return true;
}

}  // namespace

class TestHostileStartup : public QObject {
    Q_OBJECT

private slots:
    void startAndOk_data();
    void startAndOk();
    void readOnlyProgramFolder();
    void folderNameNotUtf8();
    void anotherUsersFolder_data();
    void anotherUsersFolder();
    void pathsNotUtf8_data();
    void pathsNotUtf8();

private:
    void expectClean(const Run& run, bool okPressed = true);
};

void TestHostileStartup::expectClean(const Run& run, bool okPressed) {
    QVERIFY2(run.started, qPrintable(run.output));
    QVERIFY2(run.shownAfterMs >= 0,
             qPrintable(QStringLiteral("no window within %1 ms:\n").arg(kShowWithinMs) + run.output));
    QVERIFY2(run.finished, qPrintable(QStringLiteral("still running after its window closed:\n") + run.output));
    QVERIFY2(run.status == QProcess::NormalExit && run.code == 0,
             qPrintable(QStringLiteral("ended with %1 (%2):\n")
                            .arg(run.code)
                            .arg(run.status == QProcess::CrashExit ? "crash" : "exit") +
                        run.output));
    QVERIFY2(!run.output.contains(QStringLiteral("probe: unexpected")), qPrintable(run.output));
    QCOMPARE(run.okPressed, okPressed);
}

void TestHostileStartup::startAndOk_data() {
    QTest::addColumn<HostileFile>("row");
    for (const HostileFile& row : hostile::Table()) QTest::newRow(qPrintable(row.name)) << row;
}

void TestHostileStartup::startAndOk() {
    QFETCH(HostileFile, row);
    QTemporaryDir folder;
    QTemporaryDir home;
    QVERIFY(folder.isValid() && home.isValid());
    QVERIFY(CopyProgram(folder.path()));
    ImmutableGuard guard;
    const QString placed = hostile::Place(row, folder.path(), guard);
    if (placed.startsWith(QStringLiteral("skip:"))) QSKIP(qPrintable(placed));
    QVERIFY2(placed.isEmpty(), qPrintable(placed));
    if (!row.note.isEmpty()) qInfo("%s", qPrintable(row.note));
    if (row.setup == Setup::ImmutableFolder) {
        // The program then keeps its settings in the user's folder: covered on its own below.
        QSKIP("a read-only program folder is readOnlyProgramFolder");
    }
    const QByteArray shotBefore = hostile::Snapshot(folder.path());

    const Run run = StartProgram(folder.path(), home.path(), true);
    expectClean(run);
    if (QTest::currentTestFailed()) return;
    qInfo("window after %lld ms", static_cast<long long>(run.shownAfterMs));
    QCOMPARE(run.alpha, hostile::ExpectedAlpha(row.expected));
    QCOMPARE(run.compact, row.expected.small == -1 ? 1 : 0);

    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    // A store that failed is said, and only then.
    QCOMPARE(run.output.contains(QStringLiteral("probe: store refused \"无法保存设置。")), !row.writable);
    if (!row.writable) {
        QCOMPARE(hostile::Snapshot(folder.path()), shotBefore);
        return;
    }
    const bool on = row.expected.on == -1;
    const QList<QByteArray> lines = hostile::Lines(hostile::ReadBytes(path));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent")), QByteArray(on ? "1" : "0"));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent_deep")),
             QByteArray::number(on ? row.expected.level : 0));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "state_smallfrm")),
             QByteArray(row.expected.small == -1 ? "1" : ""));
    const QString lost = hostile::LinesSurvive(hostile::Lines(row.content), lines);
    QVERIFY2(lost.isEmpty(), qPrintable(lost));
}

// A copy whose folder refuses writes: the settings beside it are read, OK stores them in the
// user's configuration folder, and from then on that file is read first, the one beside the
// program left as it was.
void TestHostileStartup::readOnlyProgramFolder() {
    QTemporaryDir folder;
    QTemporaryDir home;
    QVERIFY(folder.isValid() && home.isValid());
    QVERIFY(CopyProgram(folder.path()));
    QVERIFY(hostile::WriteBytes(folder.filePath(QStringLiteral("settings.ini")),
                                hostile::Keys("1", "40", "1")));
    ImmutableGuard guard;
    const QByteArray nativeFolder = QFile::encodeName(folder.path());
    // Permission bits stop anyone but root; root needs the immutable flag.
    struct Restore {
        QByteArray path;
        ~Restore() { ::chmod(path.constData(), 0755); }
    } restore{nativeFolder};
    if (::geteuid() != 0) {
        QCOMPARE(::chmod(nativeFolder.constData(), 0555), 0);
    } else if (!SetImmutable(folder.path(), true)) {
        QSKIP("the immutable flag needs root on a file system with it");
    } else {
        guard.paths.append(folder.path());
    }
    const QByteArray shotBefore = hostile::Snapshot(folder.path());

    Run run = StartProgram(folder.path(), home.path(), true);
    expectClean(run);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(run.alpha, 153);  // level 40
    QCOMPARE(run.compact, 1);
    QVERIFY2(!run.output.contains(QStringLiteral("store refused")), qPrintable(run.output));
    QCOMPARE(hostile::Snapshot(folder.path()), shotBefore);

    const QString stored = home.filePath(QStringLiteral(".config/Tessel/settings.ini"));
    QList<QByteArray> lines = hostile::Lines(hostile::ReadBytes(stored));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent")), QByteArray("1"));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent_deep")),
             QByteArray("40"));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "state_smallfrm")), QByteArray("1"));

    // What was stored last wins over the file beside the program.
    QVERIFY(hostile::WriteBytes(stored, hostile::Keys("1", "20", "0")));
    run = StartProgram(folder.path(), home.path(), false);
    expectClean(run, false);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(run.alpha, 204);  // level 20
    QCOMPARE(run.compact, 0);
    QCOMPARE(hostile::Snapshot(folder.path()), shotBefore);
}

// A folder whose name is not UTF-8 ("caf" and the Latin-1 byte of "é"), with a look-alike beside
// it whose name is what that byte becomes as text (U+FFFD): the program must use its own
// folder's library and settings, byte for byte, and never the look-alike's.
void TestHostileStartup::folderNameNotUtf8() {
    QTemporaryDir base;
    QTemporaryDir home;
    QVERIFY(base.isValid() && home.isValid());
    Latin1Folders folders;
    QVERIFY(MakeLatin1Folders(base, folders));
    const QString& ownFolder = folders.ownFolder;
    const QString& lookAlikeFolder = folders.lookAlikeFolder;

    QVERIFY(CopyProgram(ownFolder));
    QVERIFY(hostile::WriteBytes(ownFolder + QStringLiteral("/settings.ini"), hostile::Keys("1", "40", "0")));
    QVERIFY(CopyProgram(lookAlikeFolder));
    QVERIFY(QFile::remove(lookAlikeFolder + QStringLiteral("/libOrrin.so")));
    QVERIFY(QFile::copy(QStringLiteral(OTHER_EXPORT_LIBRARY_FILE), lookAlikeFolder + QStringLiteral("/libOrrin.so")));
    const QByteArray lookAlikeSettings = hostile::Keys("1", "80", "1");
    QVERIFY(hostile::WriteBytes(lookAlikeFolder + QStringLiteral("/settings.ini"), lookAlikeSettings));
    const QByteArray lookAlikeBefore = hostile::Snapshot(lookAlikeFolder);

    const Run run = StartProgram(ownFolder, home.path(), true, QStringLiteral("6*7"));
    expectClean(run);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(run.result == QStringLiteral("42"), qPrintable(run.output));
    QCOMPARE(run.alpha, 153);  // level 40
    QCOMPARE(run.compact, 0);
    QCOMPARE(hostile::Snapshot(lookAlikeFolder), lookAlikeBefore);
    const QList<QByteArray> lines = hostile::Lines(hostile::ReadBytes(ownFolder + QStringLiteral("/settings.ini")));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent")), QByteArray("1"));
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent_deep")), QByteArray("40"));
    QDirIterator stored(home.path(), {QStringLiteral("settings.ini")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
    QVERIFY2(!stored.hasNext(), qPrintable(stored.hasNext() ? stored.next() : QString()));
}

// Another user's hand in the program's folder: theirs, or above a folder of root's, or one that
// anyone may write. Root runs the copy and presses OK: nothing there is read, written or
// followed (their settings.ini leads to a file of root's), and the settings go to root's own
// configuration folder.
void TestHostileStartup::anotherUsersFolder_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("victimIsRoot");  // else a normal user, 65534
    QTest::newRow("another user's folder, a link to root's file") << QStringLiteral("link") << true;
    QTest::newRow("another user's sticky folder, a link to a user's file")
        << QStringLiteral("sticky") << false;
    QTest::newRow("root's folder inside another user's") << QStringLiteral("parent") << true;
    QTest::newRow("a folder anyone may write") << QStringLiteral("open") << true;
}

void TestHostileStartup::anotherUsersFolder() {
    QFETCH(QString, layout);
    QFETCH(bool, victimIsRoot);
    if (::geteuid() != 0) QSKIP("folders of another user need root");
    if (!victimIsRoot && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        QSKIP("setpriv (util-linux) is not installed");
    }
    // The victim runs the program; the other user owns the folder.
    const uid_t victimUser = victimIsRoot ? 0 : 65534;
    const uid_t kOtherUser = victimIsRoot ? 65534 : 65533;
    QTemporaryDir base;
    QTemporaryDir home;
    QVERIFY(base.isValid() && home.isValid());
    QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    QCOMPARE(::chown(QFile::encodeName(home.path()).constData(), victimUser, victimUser), 0);
    // A file of the victim's that the other user cannot even read.
    const QString victim = home.filePath(QStringLiteral("victim.conf"));
    QVERIFY(hostile::WriteBytes(victim, QByteArray("Host *\n    ForwardAgent no\n")));
    QCOMPARE(::chmod(QFile::encodeName(victim).constData(), victimIsRoot ? 0440 : 0600), 0);
    QCOMPARE(::chown(QFile::encodeName(victim).constData(), victimUser, victimUser), 0);

    QString program = base.filePath(QStringLiteral("program"));
    if (layout == QStringLiteral("parent")) {
        const QString theirs = base.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(theirs));
        program = theirs + QStringLiteral("/program");
    }
    QVERIFY(QDir().mkdir(program));
    QVERIFY(CopyProgram(program));
    const QByteArray nativeProgram = QFile::encodeName(program);
    const QByteArray settings = nativeProgram + "/settings.ini";
    if (layout == QStringLiteral("link") || layout == QStringLiteral("sticky")) {
        QCOMPARE(::symlink(QFile::encodeName(victim).constData(), settings.constData()), 0);
        QCOMPARE(::lchown(settings.constData(), kOtherUser, kOtherUser), 0);
        QCOMPARE(::chown(nativeProgram.constData(), kOtherUser, kOtherUser), 0);
        // A shared folder that the victim, too, may write in.
        if (layout == QStringLiteral("sticky"))
            QCOMPARE(::chmod(nativeProgram.constData(), 01777), 0);
    } else {
        QVERIFY(hostile::WriteBytes(QFile::decodeName(settings), hostile::Keys("1", "40", "1")));
        if (layout == QStringLiteral("parent")) {
            QCOMPARE(::chown(QFile::encodeName(base.filePath(QStringLiteral("theirs"))).constData(),
                             kOtherUser, kOtherUser),
                     0);
        } else {
            QCOMPARE(::chmod(nativeProgram.constData(), 0777), 0);
        }
    }
    const QByteArray programBefore = TreeShot(base.path());

    const Run run = StartProgram(program, home.path(), true, QString(), {}, victimUser);
    expectClean(run);
    if (QTest::currentTestFailed()) return;
    // OK wrote nothing through the link, nor anything in the folder.
    QCOMPARE(hostile::ReadBytes(victim), QByteArray("Host *\n    ForwardAgent no\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(victim).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t{victimIsRoot ? 0440u : 0600u});
    QCOMPARE(st.st_uid, victimUser);
    QCOMPARE(TreeShot(base.path()), programBefore);
    // Nor was anything there read at start.
    QCOMPARE(run.alpha, 255);
    QCOMPARE(run.compact, 0);
    QVERIFY2(!run.output.contains(QStringLiteral("store refused")), qPrintable(run.output));
    const QString stored = home.filePath(QStringLiteral(".config/Tessel/settings.ini"));
    QCOMPARE(StoredKeys(stored), QByteArray("0 0 "));
    QCOMPARE(::stat(QFile::encodeName(stored).constData(), &st), 0);
    QCOMPARE(st.st_uid, victimUser);
}

// Folders whose names are not UTF-8 ("caf" and the Latin-1 byte of "é") on the settings file's
// way, each with a look-alike beside it named as that byte comes back from text (U+FFFD): the
// program must read and write the real one, byte for byte, and leave the look-alike alone.
void TestHostileStartup::pathsNotUtf8_data() {
    QTest::addColumn<QString>("layout");
    QTest::newRow("a relative link in a Latin-1 program folder") << QStringLiteral("relative");
    QTest::newRow("a link into a Latin-1 folder") << QStringLiteral("into");
    QTest::newRow("an installed copy, a Latin-1 HOME") << QStringLiteral("home");
    QTest::newRow("an installed copy, a Latin-1 XDG_CONFIG_HOME") << QStringLiteral("config");
}

void TestHostileStartup::pathsNotUtf8() {
    QFETCH(QString, layout);
    QTemporaryDir base;
    QTemporaryDir home;
    QVERIFY(base.isValid() && home.isValid());
    Latin1Folders folders;
    QVERIFY(MakeLatin1Folders(base, folders));
    const QByteArray& own = folders.own;
    const QString& ownFolder = folders.ownFolder;
    const QString& lookAlikeFolder = folders.lookAlikeFolder;
    const QString plain = base.filePath(QStringLiteral("plain"));
    QVERIFY(QDir().mkdir(plain));

    QString program = plain;
    QString stored;  // where OK must store, reached by a plain name
    RawEnvironment raw;
    const QByteArray ownKeys = hostile::Keys("1", "40", "0");
    const QByteArray lookAlikeKeys = hostile::Keys("1", "80", "1");
    if (layout == QStringLiteral("relative") || layout == QStringLiteral("into")) {
        QVERIFY(hostile::WriteBytes(ownFolder + QStringLiteral("/real.ini"), ownKeys));
        QVERIFY(hostile::WriteBytes(lookAlikeFolder + QStringLiteral("/real.ini"), lookAlikeKeys));
        stored = ownFolder + QStringLiteral("/real.ini");
        if (layout == QStringLiteral("relative")) {
            program = ownFolder;
            QCOMPARE(::symlink("real.ini", (own + "/settings.ini").constData()), 0);
        } else {
            QCOMPARE(::symlink((own + "/real.ini").constData(),
                               QFile::encodeName(plain + "/settings.ini").constData()),
                     0);
        }
    } else {
        QVERIFY(QFile(plain + QStringLiteral("/installed-copy")).open(QIODevice::WriteOnly));
        const QString below = layout == QStringLiteral("home") ? QStringLiteral("/.config/Tessel")
                                                                : QStringLiteral("/config/Tessel");
        QVERIFY(QDir().mkpath(ownFolder + below) && QDir().mkpath(lookAlikeFolder + below));
        QVERIFY(hostile::WriteBytes(ownFolder + below + QStringLiteral("/settings.ini"), ownKeys));
        QVERIFY(hostile::WriteBytes(lookAlikeFolder + below + QStringLiteral("/settings.ini"),
                                    lookAlikeKeys));
        stored = ownFolder + below + QStringLiteral("/settings.ini");
        if (layout == QStringLiteral("home")) {
            raw.append({QByteArray("HOME"), own});
        } else {
            raw.append({QByteArray("XDG_CONFIG_HOME"), own + "/config"});
        }
    }
    QVERIFY(CopyProgram(program));
    const QByteArray lookAlikeBefore = TreeShot(lookAlikeFolder);

    const Run run = StartProgram(program, home.path(), true, QString(), raw);
    expectClean(run);
    if (!QTest::currentTestFailed()) {
        QCOMPARE(run.alpha, 153);  // level 40, from the real file
        QCOMPARE(run.compact, 0);
        QVERIFY2(!run.output.contains(QStringLiteral("store refused")), qPrintable(run.output));
        QCOMPARE(TreeShot(lookAlikeFolder), lookAlikeBefore);
        QCOMPARE(StoredKeys(stored), QByteArray("1 40 "));
        if (layout == QStringLiteral("relative"))
            QVERIFY(QFileInfo(ownFolder + QStringLiteral("/settings.ini")).isSymLink());
        if (layout == QStringLiteral("into"))
            QVERIFY(QFileInfo(plain + QStringLiteral("/settings.ini")).isSymLink());
        QDirIterator elsewhere(home.path(), {QStringLiteral("settings.ini")},
                               QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!elsewhere.hasNext(),
                 qPrintable(elsewhere.hasNext() ? elsewhere.next() : QString()));
    }
    // The scratch folder's own clean-up goes through text names, which miss these.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), base.path()});
}

QTEST_GUILESS_MAIN(TestHostileStartup)
#include "startup_test.moc"
