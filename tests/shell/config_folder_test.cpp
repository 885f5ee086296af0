// The user's settings folder, used when the program's own folder is read-only: the base-directory
// rules for HOME and XDG_CONFIG_HOME, and no folder at all, so nothing stored, when the user has
// none of their own. Whatever the environment, no folder appears outside the user's.
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile.h"
#include "platform/program_folders.h"
#include "shell/module1.h"
#include "shell/settings_file.h"

namespace {

// Checks which settings folder is chosen for a given HOME and XDG_CONFIG_HOME, and which folders
// that choice creates on disk. Each row of the table builds a scratch tree, sets the two
// variables, lists the tree before and after the call, and compares the difference with the
// folders the expected path needs. A last test follows the case without a folder through to
// reading and writing a setting. Environment and current folder belong to the whole process, so
// they are saved once at the start and put back after each test.
constexpr uid_t kOtherUser = 65534;

// A name as the table writes it: text when it is UTF-8, else each byte past ASCII as "\\xNN".
QString Shown(const QByteArray& name) {
    if (QString::fromUtf8(name).toUtf8() == name) return QString::fromUtf8(name);
    QString shown;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        shown += u < 0x80 ? QString(QLatin1Char(c))
                          : QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

// Every path below `root`, with its kind, to see what a call created; walked as bytes, since
// text would take a folder whose name is not UTF-8 for its look-alike.
void Walk(const QByteArray& folder, const QString& shownFolder, QStringList* paths) {
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << name;
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const QByteArray path = folder + '/' + name;
        const QString shown =
            shownFolder.isEmpty() ? Shown(name) : shownFolder + QLatin1Char('/') + Shown(name);
        struct stat st {};
        const bool isDir = ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        paths->append(shown + (isDir ? QStringLiteral("/") : QString()));
        if (isDir) Walk(path, shown, paths);
    }
}

QStringList Tree(const QString& root) {
    QStringList paths;
    Walk(QFile::encodeName(root), QString(), &paths);
    paths.sort();
    return paths;
}

bool GiveAway(const QString& path) {
    return ::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

// A path of the table as bytes: "@" for the scratch root, "\\xe9" for that byte.
QByteArray Native(const QString& value, const QString& root) {
    QString text = value;
    text.replace(QLatin1Char('@'), root);
    return QFile::encodeName(text).replace("\\xe9", "\xe9");
}

// An environment value: "-" for unset, "@" for the scratch root, anything else as given.
void SetVariable(const char* name, const QString& value, const QString& root) {
    if (value == QStringLiteral("-")) {
        qunsetenv(name);
        return;
    }
    qputenv(name, Native(value, root));
}

}  // namespace

class TestConfigFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void folder_data();
    void folder();
    void noHomeNothingStored();

private:
    QByteArray home_;
    QByteArray configHome_;
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag is
    // what lets cleanup() restore the right one.
    bool hadConfigHome_ = false;
    QString startDirectory_;
};

void TestConfigFolder::initTestCase() {
    // The application name is the last part of the folder paths expected below.
    QCoreApplication::setApplicationName(QStringLiteral("Tessel"));
    home_ = qgetenv("HOME");
    hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    configHome_ = qgetenv("XDG_CONFIG_HOME");
    startDirectory_ = QDir::currentPath();
}

void TestConfigFolder::cleanup() {
    qputenv("HOME", home_);
    if (hadConfigHome_) {
        qputenv("XDG_CONFIG_HOME", configHome_);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
    // The tests move into a scratch folder that is deleted when they return, so the process must
    // be taken out of it before the next one runs.
    QDir::setCurrent(startDirectory_);
}

void TestConfigFolder::folder_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("expected");  // below the scratch root; empty for none
    QTest::addColumn<bool>("needsRoot");

    // In the scratch root: home/ and config/ are the user's, someone/ another user's; the
    // current folder is cwd/, where a relative path would land.
    QTest::newRow("usual home") << "@/home" << "-" << "home/.config/Tessel" << false;
    QTest::newRow("existing .config") << "@/home-with-config" << "-" << "home-with-config/.config/Tessel"
                                      << false;
    QTest::newRow("home with a trailing slash") << "@/home/" << "-" << "home/.config/Tessel" << false;
    QTest::newRow("HOME unset") << "-" << "-" << "" << false;
    QTest::newRow("HOME empty") << "" << "-" << "" << false;
    QTest::newRow("HOME relative") << "home" << "-" << "" << false;
    QTest::newRow("HOME a missing folder") << "@/nowhere" << "-" << "" << false;
    QTest::newRow("HOME a file") << "@/file" << "-" << "" << false;
    QTest::newRow("HOME another user's") << "@/someone" << "-" << "" << true;
    QTest::newRow("another user's .config") << "@/home-with-their-config" << "-" << "" << true;
    QTest::newRow("XDG_CONFIG_HOME absolute") << "@/home" << "@/config" << "config/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME missing, inside the user's")
        << "@/home" << "@/config/deeper/still" << "config/deeper/still/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME without HOME") << "-" << "@/config" << "config/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME relative") << "@/home" << "config" << "home/.config/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME relative, no HOME") << "-" << "config" << "" << false;
    QTest::newRow("XDG_CONFIG_HOME dot") << "@/home" << "." << "home/.config/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME empty") << "@/home" << "" << "home/.config/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME a file") << "@/home" << "@/file" << "home/.config/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME another user's")
        << "@/home" << "@/someone/config" << "home/.config/Tessel" << true;
    // Folders that others could change are no place for this user's settings.
    QTest::newRow("HOME others may write") << "@/open" << "-" << "" << false;
    QTest::newRow("HOME inside a folder others may write") << "@/open/home" << "-" << "" << false;
    QTest::newRow("XDG_CONFIG_HOME others may write") << "@/home"
                                                      << "@/open"
                                                      << "home/.config/Tessel" << false;
    // Names that are not UTF-8 ("caf" and Latin-1 "é"), beside look-alikes named as the byte
    // comes back from text.
    QTest::newRow("HOME not UTF-8") << "@/caf\\xe9" << "-" << "caf\\xe9/.config/Tessel" << false;
    QTest::newRow("XDG_CONFIG_HOME not UTF-8") << "@/home"
                                               << "@/caf\\xe9"
                                               << "caf\\xe9/Tessel" << false;
}

void TestConfigFolder::folder() {
    QFETCH(QString, home);
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0) QSKIP("giving a folder to another user needs root");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = scratch.path();
    for (const char* folder : {"home", "home-with-config/.config", "home-with-their-config/.config",
                               "config", "someone", "cwd", "open/home", "caf\xef\xbf\xbd"}) {
        QVERIFY(QDir(root).mkpath(QString::fromUtf8(folder)));
    }
    const QByteArray latin = QFile::encodeName(root) + "/caf\xe9";
    QCOMPARE(::mkdir(latin.constData(), 0755), 0);
    QCOMPARE(
        ::chmod(QFile::encodeName(QDir(root).filePath(QStringLiteral("open"))).constData(), 0777),
        0);
    QVERIFY(QFile(QDir(root).filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
    if (::geteuid() == 0) {
        QVERIFY(GiveAway(QDir(root).filePath(QStringLiteral("someone"))));
        QVERIFY(GiveAway(QDir(root).filePath(QStringLiteral("home-with-their-config/.config"))));
    }
    QVERIFY(QDir::setCurrent(QDir(root).filePath(QStringLiteral("cwd"))));
    SetVariable("HOME", home, root);
    SetVariable("XDG_CONFIG_HOME", configHome, root);
    const QStringList before = Tree(root);
    const bool systemConfigBefore = QFileInfo::exists(QStringLiteral("/.config"));

    const QByteArray directory = platform::UserConfigFolder();

    QCOMPARE(directory,
             expected.isEmpty() ? QByteArray() : Native(QStringLiteral("@/") + expected, root));
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.config")), systemConfigBefore);
    QStringList created = Tree(root);
    for (const QString& path : before) created.removeOne(path);
    QStringList expectedCreated;
    for (QString path = expected; !path.isEmpty() && !before.contains(path + QLatin1Char('/'));
         path = QFileInfo(path).path() == QStringLiteral(".") ? QString() : QFileInfo(path).path()) {
        expectedCreated.prepend(path + QLatin1Char('/'));
    }
    expectedCreated.sort();
    QCOMPARE(created, expectedCreated);
    if (!directory.isEmpty()) {
        struct stat st {};
        QCOMPARE(::stat(directory.constData(), &st), 0);
        QCOMPARE(st.st_uid, ::geteuid());
        if (!created.isEmpty()) QCOMPARE(st.st_mode & 0777, mode_t{0700});
    }
    // The scratch folder's own clean-up goes through text names, which miss some of these.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), root});
}

// An installed copy run without a home: the settings are neither read from nor written to
// anywhere, and the run goes on with the defaults.
void TestConfigFolder::noHomeNothingStored() {
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString cwd = scratch.filePath(QStringLiteral("cwd"));
    QVERIFY(QDir().mkdir(cwd) && QDir::setCurrent(cwd));
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const bool systemConfigBefore = QFileInfo::exists(QStringLiteral("/.config"));
    const bool rootSettingsBefore = QFileInfo::exists(QStringLiteral("/settings.ini"));

    // A program folder that cannot be written (it does not exist) sends the settings away.
    const QByteArray path = SettingsPathFor(
        QFile::encodeName(scratch.filePath(QStringLiteral("installed/lib/tessel"))));
    QCOMPARE(path, QByteArray());
    QCOMPARE(platform::GetPrivateProfileIntA(QStringLiteral("settings"), QStringLiteral("transparent"), 0,
                                             path),
             0);
    QVERIFY(!platform::WritePrivateProfileStringA(QStringLiteral("settings"), QStringLiteral("transparent"),
                                                  QStringLiteral("1"), path));
    QCOMPARE(Tree(scratch.path()), QStringList{QStringLiteral("cwd/")});
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.config")), systemConfigBefore);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/settings.ini")), rootSettingsBefore);
}

QTEST_GUILESS_MAIN(TestConfigFolder)
#include "config_folder_test.moc"
