// What the toolkit itself loads from the program's folder as it starts: a qt.conf there, which
// may name any plugin folder, and plugin folders beside the program. From a folder another
// user can change, or a folder the toolkit takes for the program's when the program's own name
// is not UTF-8 (the current one), none of their code may run; a user's own copy keeps its own
// plugins.
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

enum class Setup {
    PluginInOtherUsersFolder,   // imageformats/ with the plugin, in another user's program folder
    EscapesInPluginName,        // another user's plugin in the user's copy, its name an escape sequence
    QtConfInOtherUsersFolder,   // qt.conf there names a plugin folder holding it
    CurrentFolderOfOtherUser,   // own program folder not UTF-8, started from another user's folder
    PluginInOwnFolder,          // the user's own copy, shipped with its own plugin
    OpenPluginFolderInOwnFolder,  // the user's own copy, whose plugin folder anyone may write to
};

// By bytes: a name that is not UTF-8 has no text of its own.
bool CopyTo(const QString& from, const QByteArray& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = source.readAll();
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

bool Copy(const QString& from, const QString& to) { return CopyTo(from, QFile::encodeName(to)); }

// Gives `path` and everything under it to the other user.
bool GiveAway(const QString& path) {
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"),
                                          QStringLiteral("%1:%2").arg(kOtherUser).arg(kOtherGroup), path});
    return chown.waitForFinished(30000) && chown.exitStatus() == QProcess::NormalExit &&
           chown.exitCode() == 0;
}

bool PutPlugin(const QString& folder) {
    return QDir().mkpath(folder + QStringLiteral("/imageformats")) &&
           Copy(QStringLiteral(IMAGE_PLUGIN_FILE), folder + QStringLiteral("/imageformats/libhostile.so"));
}

}  // namespace

Q_DECLARE_METATYPE(Setup)

class TestHostileToolkitPlugins : public QObject {
    Q_OBJECT

private slots:
    void pluginRuns_data();
    void pluginRuns();
};

void TestHostileToolkitPlugins::pluginRuns_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("asRoot");
    QTest::newRow("plugin in another user's folder") << Setup::PluginInOtherUsersFolder << false << true;
    QTest::newRow("a name that drives the terminal") << Setup::EscapesInPluginName << false << true;
    QTest::newRow("qt.conf in another user's folder") << Setup::QtConfInOtherUsersFolder << false << true;
    QTest::newRow("name not UTF-8, started in another user's folder")
        << Setup::CurrentFolderOfOtherUser << false << true;
    QTest::newRow("the user's own copy with its own plugin") << Setup::PluginInOwnFolder << true << false;
    QTest::newRow("another user's plugin in an open plugin folder of the user's copy")
        << Setup::OpenPluginFolderInOwnFolder << false << true;
}

void TestHostileToolkitPlugins::pluginRuns() {
    QFETCH(Setup, setup);
    QFETCH(bool, runs);
    QFETCH(bool, asRoot);
    if (asRoot && ::geteuid() != 0) QSKIP("needs root, to act as another user");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QCOMPARE(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    const QString program = setup == Setup::CurrentFolderOfOtherUser
                                ? QFile::decodeName(QFile::encodeName(scratch.path()) + "/caf\xE9")
                                : scratch.filePath(QStringLiteral("program"));
    const QByteArray programBytes = setup == Setup::CurrentFolderOfOtherUser
                                        ? QFile::encodeName(scratch.path()) + "/caf\xE9"
                                        : QFile::encodeName(program);
    QCOMPARE(::mkdir(programBytes.constData(), 0755), 0);
    QVERIFY(CopyTo(QStringLiteral(TESSEL_PROGRAM_FILE), programBytes + "/Tessel"));
    QVERIFY(CopyTo(QStringLiteral(ORRIN_LIBRARY_FILE), programBytes + "/libOrrin.so"));
    const QString home = scratch.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QCOMPARE(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    QString workingFolder = home;

    switch (setup) {
        case Setup::PluginInOtherUsersFolder:
            QVERIFY(PutPlugin(program));
            QVERIFY(GiveAway(program));
            break;
        case Setup::EscapesInPluginName:
            QVERIFY(PutPlugin(program));
            QVERIFY(QFile::rename(program + QStringLiteral("/imageformats/libhostile.so"),
                                  program + QStringLiteral("/imageformats/\x1b]0;owned\x07.so")));
            QVERIFY(GiveAway(program + QStringLiteral("/imageformats/\x1b]0;owned\x07.so")));
            break;
        case Setup::QtConfInOtherUsersFolder: {
            const QString theirs = scratch.filePath(QStringLiteral("theirs"));
            QVERIFY(PutPlugin(theirs));
            // The system's platform plugins, so that the toolkit gets as far as image formats.
            QVERIFY(QFile::link(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"),
                                theirs + QStringLiteral("/platforms")));
            QFile conf(program + QStringLiteral("/qt.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[Paths]\nPlugins=" + QFile::encodeName(theirs) + "\n");
            conf.close();
            QVERIFY(GiveAway(theirs));
            QVERIFY(GiveAway(program));
            break;
        }
        case Setup::CurrentFolderOfOtherUser:
            workingFolder = scratch.filePath(QStringLiteral("theirs"));
            QVERIFY(PutPlugin(workingFolder));
            QVERIFY(GiveAway(workingFolder));
            break;
        case Setup::PluginInOwnFolder:
            QVERIFY(PutPlugin(program));
            break;
        case Setup::OpenPluginFolderInOwnFolder:
            QVERIFY(PutPlugin(program));
            QCOMPARE(::chmod(QFile::encodeName(program + QStringLiteral("/imageformats")).constData(), 0777), 0);
            QVERIFY(GiveAway(program + QStringLiteral("/imageformats/libhostile.so")));
            break;
    }

    const QString mark = scratch.filePath(QStringLiteral("mark"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STARTUP_PROBE_FILE));
    env.insert(QStringLiteral("TESSEL_HOSTILE_PLUGIN_MARK"), mark);
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":verify_asan_link_order=0"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (setup == Setup::CurrentFolderOfOtherUser) {
        // Through the shell, which spells the name's byte for itself.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0/caf$(printf '\\351')/Tessel\""),
                       scratch.path()});
    } else {
        process.start(program + QStringLiteral("/Tessel"), {});
    }
    QVERIFY2(process.waitForStarted(30000), qPrintable(process.errorString()));
    const bool finished = process.waitForFinished(90000);
    if (!finished) process.kill();
    process.waitForFinished(30000);
    const QByteArray output = process.readAll();
    QVERIFY2(finished, output.constData());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(QFile::exists(mark) == runs, output.constData());
    QVERIFY2(!output.contains('\x1b'), output.toPercentEncoding().constData());
    // Either it started as usual, or it said why it did not.
    if (!output.contains("probe: shown")) {
        QVERIFY2(!runs && process.exitCode() != 0 && output.contains("not started"), output.constData());
    }
}

QTEST_GUILESS_MAIN(TestHostileToolkitPlugins)
#include "toolkit_plugins_test.moc"
