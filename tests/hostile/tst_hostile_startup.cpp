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
Run StartProgram(const QString& folder, const QString& home, bool pressOk,
                 const QString& evaluate = QString()) {
    QTemporaryDir runtime;
    Run run;
    if (!runtime.isValid() || ::chmod(QFile::encodeName(runtime.path()).constData(), 0700) != 0) {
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
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A reader that runs away with an endless file is stopped at 2 GiB instead of the machine's
    // memory; the sanitizer's shadow memory needs the address space unbounded.
    process.setChildProcessModifier([] {
        if (kSanitized) return;
        const rlimit limit{2ull << 30, 2ull << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QDir(folder).filePath(QStringLiteral("Tessel")), {});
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

bool CopyProgram(const QString& folder) {
    for (const char* file : {TESSEL_PROGRAM_FILE, ORRIN_LIBRARY_FILE}) {
        const QString source = QString::fromLocal8Bit(file);
        const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
        if (!QFile::copy(source, target)) return false;
        QFile::setPermissions(target, QFile::permissions(source));
    }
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
    if (!SetImmutable(folder.path(), true)) {
        QSKIP("the immutable flag needs root on a file system with it");
    }
    guard.paths.append(folder.path());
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
    QCOMPARE(hostile::ValueAt(lines, hostile::KeyLine(lines, "transparent_deep")), QByteArray("40"));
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
    const QByteArray root = QFile::encodeName(base.path());
    const QByteArray own = root + "/caf\xe9";
    const QByteArray lookAlike = root + "/caf\xef\xbf\xbd";
    QCOMPARE(::mkdir(own.constData(), 0755), 0);
    QCOMPARE(::mkdir(lookAlike.constData(), 0755), 0);
    // Plain names to reach both through; the program itself runs from its real folder.
    QCOMPARE(::symlink("caf\xe9", (root + "/own").constData()), 0);
    QCOMPARE(::symlink("caf\xef\xbf\xbd", (root + "/look-alike").constData()), 0);
    const QString ownFolder = base.filePath(QStringLiteral("own"));
    const QString lookAlikeFolder = base.filePath(QStringLiteral("look-alike"));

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

QTEST_GUILESS_MAIN(TestHostileStartup)
#include "tst_hostile_startup.moc"
