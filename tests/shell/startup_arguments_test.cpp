// The real program started with arguments: --help and --version answer on standard output and
// end before any display, window or instance check; every other argument, the toolkit's own
// options among them, changes nothing.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// A runtime folder of the run's own, so that a lock the program takes can be seen.
QProcessEnvironment Environment(const QString& runtime, bool display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (display) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // Where the toolkit would fail to start.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    // A sanitized build's runtime must otherwise come first in the library list.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    return environment;
}

Run Start(const QStringList& arguments, const QProcessEnvironment& environment, int withinMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSEL_EXECUTABLE), arguments);
    Run run;
    if (!process.waitForStarted(30000)) return run;
    run.finished = process.waitForFinished(withinMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(30000);
    }
    run.status = process.exitStatus();
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

}  // namespace

class StartupArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void answeredBeforeTheWindow_data();
    void answeredBeforeTheWindow();
    void otherArgumentsChangeNothing_data();
    void otherArgumentsChangeNothing();
    void answerThatCannotBeWritten_data();
    void answerThatCannotBeWritten();
    void closedStreamsTakeNoFile_data();
    void closedStreamsTakeNoFile();
};

void StartupArgumentsTest::answeredBeforeTheWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("version");  // else the usage
    QTest::addColumn<bool>("display");
    const QStringList help{QStringLiteral("--help")};
    const QStringList version{QStringLiteral("--version")};
    QTest::newRow("--help, no display") << help << false << false;
    QTest::newRow("--help") << help << false << true;
    QTest::newRow("--version, no display") << version << true << false;
    QTest::newRow("--version") << version << true << true;
    QTest::newRow("after an ignored argument") << QStringList{QStringLiteral("-reverse"), QStringLiteral("--version")}
                                               << true << true;
    QTest::newRow("the first of the two") << QStringList{QStringLiteral("--help"), QStringLiteral("--version")}
                                          << false << true;
}

void StartupArgumentsTest::answeredBeforeTheWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, version);
    QFETCH(bool, display);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const Run run = Start(arguments, Environment(runtime.path(), display), 10000);
    QVERIFY2(run.finished, "still running: the window or the question opened");
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());
    if (version) {
        QCOMPARE(run.out, QByteArray("Tessel " TESSEL_EXPECTED_VERSION "\n"));
    } else {
        QVERIFY2(run.out.startsWith("Usage: "), run.out.constData());
        QVERIFY2(run.out.contains("--help") && run.out.contains("--version"), run.out.constData());
        QVERIFY(run.out.endsWith('\n'));
    }
    // Nothing was asked of the instance check, which leaves its lock file behind.
    QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void StartupArgumentsTest::otherArgumentsChangeNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("-reverse") << QStringList{QStringLiteral("-reverse")};
    QTest::newRow("-platform minimal") << QStringList{QStringLiteral("-platform"), QStringLiteral("minimal")};
    QTest::newRow("unknown ones") << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("file.txt")};
    QTest::newRow("--help after --") << QStringList{QStringLiteral("--"), QStringLiteral("--help")};
}

void StartupArgumentsTest::otherArgumentsChangeNothing() {
    QFETCH(QStringList, arguments);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment environment = Environment(runtime.path(), true);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ARGUMENTS_PROBE_FILE));
    const Run run = Start(arguments, environment, 60000);
    QVERIFY2(run.finished, run.err.constData());
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray());
    const QRegularExpression report(QStringLiteral("probe: (.*)\n"));
    const QRegularExpressionMatch match = report.match(QString::fromLocal8Bit(run.err));
    QVERIFY2(match.hasMatch(), run.err.constData());
    // The environment's platform, captions left to right, and no argument the toolkit kept.
    QCOMPARE(match.captured(1), QStringLiteral("platform offscreen direction ltr key ltr arguments 1"));
}

// An answer that cannot be written is a failure, and standard error says why.
void StartupArgumentsTest::answerThatCannotBeWritten_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("closed");  // else a full device
    QTest::newRow("--help, output closed") << QStringLiteral("--help") << true;
    QTest::newRow("--help, output full") << QStringLiteral("--help") << false;
    QTest::newRow("--version, output closed") << QStringLiteral("--version") << true;
    QTest::newRow("--version, output full") << QStringLiteral("--version") << false;
}

void StartupArgumentsTest::answerThatCannotBeWritten() {
    QFETCH(QString, argument);
    QFETCH(bool, closed);
    if (!closed && !QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess process;
    process.setProcessEnvironment(Environment(runtime.path(), false));
    if (closed) {
        process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    } else {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    }
    process.start(QStringLiteral(TESSEL_EXECUTABLE), {argument});
    QVERIFY(process.waitForStarted(30000));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray error = process.readAllStandardError();
    QVERIFY2(process.exitCode() != 0, error.constData());
    QVERIFY2(error.contains("write error"), error.constData());
}

// Started with standard streams closed (as some launchers leave them): a file or connection
// opened later must not take their numbers, or the toolkit's warnings are written into it (into
// the display's connection, where they freeze the window before it shows).
void StartupArgumentsTest::closedStreamsTakeNoFile_data() {
    QTest::addColumn<QList<int>>("closed");
    QTest::newRow("input") << QList<int>{0};
    QTest::newRow("output") << QList<int>{1};
    QTest::newRow("error") << QList<int>{2};
    QTest::newRow("output and error") << QList<int>{1, 2};
    QTest::newRow("all three") << QList<int>{0, 1, 2};
}

void StartupArgumentsTest::closedStreamsTakeNoFile() {
    QFETCH(QList<int>, closed);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess process;
    process.setProcessEnvironment(Environment(runtime.path(), true));
    process.setChildProcessModifier([closed] {
        for (const int stream : closed) ::close(stream);
    });
    process.start(QStringLiteral(TESSEL_EXECUTABLE), QStringList());
    QVERIFY(process.waitForStarted(30000));
    // The instance check's lock comes after the toolkit's own files and connections.
    const QString lock = runtime.filePath(QStringLiteral("tessel-instance.lock"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock) || process.state() == QProcess::NotRunning, 60000);
    QStringList taken;
    for (const int stream : closed) {
        const QString target =
            QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(process.processId()).arg(stream));
        if (target != QStringLiteral("/dev/null")) {
            taken << QStringLiteral("%1 -> %2").arg(stream).arg(target);
        }
    }
    const bool ran = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(30000);
    QVERIFY2(ran, "the program ended before its instance check");
    QVERIFY2(taken.isEmpty(), qPrintable(taken.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(StartupArgumentsTest)
#include "startup_arguments_test.moc"
