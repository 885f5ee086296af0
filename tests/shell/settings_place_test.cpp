// Where the settings file lives: beside a build or portable copy, in the user's configuration
// folder for an installed copy, whoever runs it (root can write into the install folder), and
// for a copy whose folder someone else could change; and which file the start reads.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/program_folders.h"
#include "shell/module1.h"
#include "shell/settings_file.h"

class SettingsPlaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void place_data();
    void place();
    void markerMustBeAFile();
    void folderOthersCouldChange_data();
    void folderOthersCouldChange();
    void readFirst_data();
    void readFirst();

private:
    QTemporaryDir config_;
};

void SettingsPlaceTest::initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void SettingsPlaceTest::place_data() {
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("besideProgram");
    QTest::newRow("build folder") << false << true << true;
    QTest::newRow("installed copy, writable folder") << true << true << false;
    QTest::newRow("folder that cannot be written") << false << false << false;
}

void SettingsPlaceTest::place() {
    QFETCH(bool, marker);
    QFETCH(bool, folderExists);
    QFETCH(bool, besideProgram);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // A folder that does not exist cannot be written by anyone, root included.
    const QString program = folderExists ? scratch.path() : scratch.filePath(QStringLiteral("gone"));
    if (marker) {
        QFile file(QDir(program).filePath(QString::fromLatin1(platform::kInstalledMarkerName)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString beside = QDir(program).filePath(QStringLiteral("settings.ini"));
    const QString user =
        QDir(config_.path()).filePath(QCoreApplication::applicationName() + QStringLiteral("/settings.ini"));
    QCOMPARE(QFile::decodeName(SettingsPathFor(QFile::encodeName(program))),
             besideProgram ? beside : user);
    if (folderExists) {
        // Deciding leaves nothing behind in the program's folder.
        const QStringList expected = marker ? QStringList{QString::fromLatin1(platform::kInstalledMarkerName)}
                                            : QStringList{};
        QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
    }
}

void SettingsPlaceTest::markerMustBeAFile() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    QVERIFY(QDir(program.path()).mkdir(QString::fromLatin1(platform::kInstalledMarkerName)));
    QVERIFY(!platform::IsInstalledCopy(QFile::encodeName(program.path())));
    QCOMPARE(QFile::decodeName(SettingsPathFor(QFile::encodeName(program.path()))),
             QDir(program.path()).filePath(QStringLiteral("settings.ini")));
}

// A folder of the program's that anyone but this user and root could change: the settings go to
// the user's folder, whoever runs the program (root can write every folder).
void SettingsPlaceTest::folderOthersCouldChange_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("theirs");        // the folder belongs to another user
    QTest::addColumn<bool>("parentTheirs");  // the folder above it does
    QTest::newRow("own folder") << 0755 << false << false;
    QTest::newRow("group may write") << 0775 << false << false;
    QTest::newRow("anyone may write") << 0777 << false << false;
    QTest::newRow("anyone may write, sticky") << 01777 << false << false;
    QTest::newRow("another user's") << 0755 << true << false;
    QTest::newRow("in another user's folder") << 0755 << false << true;
}

void SettingsPlaceTest::folderOthersCouldChange() {
    QFETCH(int, mode);
    QFETCH(bool, theirs);
    QFETCH(bool, parentTheirs);
    if ((theirs || parentTheirs) && ::geteuid() != 0)
        QSKIP("handing a folder to another user needs root");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray parent = QFile::encodeName(scratch.path()) + "/parent";
    const QByteArray program = parent + "/program";
    QCOMPARE(::mkdir(parent.constData(), 0755), 0);
    QCOMPARE(::mkdir(program.constData(), 0755), 0);
    QCOMPARE(::chmod(program.constData(), static_cast<mode_t>(mode)), 0);
    if (theirs) QCOMPARE(::chown(program.constData(), 65534, 65534), 0);
    if (parentTheirs) QCOMPARE(::chown(parent.constData(), 65534, 65534), 0);
    // Only a folder that no one else may write holds them: in a sticky one, others could put a
    // file of theirs at the settings file's name before this user's first save.
    const bool beside = !theirs && !parentTheirs && (mode & 022) == 0;
    const QByteArray user = QFile::encodeName(
        QDir(config_.path())
            .filePath(QCoreApplication::applicationName() + QStringLiteral("/settings.ini")));
    QCOMPARE(SettingsPathFor(program), beside ? program + "/settings.ini" : user);
}

// Which file the start reads: what OK stored last, where it stores, before the one beside
// the program, which counts only while nothing is stored.
void SettingsPlaceTest::readFirst_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<QString>("read");  // "stored" or "beside"
    QTest::newRow("both") << true << true << "stored";
    QTest::newRow("only beside the program") << false << true << "beside";
    QTest::newRow("only the stored one") << true << false << "stored";
    QTest::newRow("neither") << false << false << "stored";
}

void SettingsPlaceTest::readFirst() {
    QFETCH(bool, stored);
    QFETCH(bool, besideProgram);
    QFETCH(QString, read);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray storedPath = QFile::encodeName(scratch.filePath(QStringLiteral("stored.ini")));
    const QByteArray besidePath = QFile::encodeName(scratch.filePath(QStringLiteral("beside.ini")));
    if (stored) QVERIFY(QFile(QFile::decodeName(storedPath)).open(QIODevice::WriteOnly));
    if (besideProgram) QVERIFY(QFile(QFile::decodeName(besidePath)).open(QIODevice::WriteOnly));
    const QByteArray savedPath = SettingsPath;
    const QByteArray savedBeside = ProgramSettingsPath;
    SettingsPath = storedPath;
    ProgramSettingsPath = besidePath;
    const QByteArray source = SettingsSourcePath();
    SettingsPath = savedPath;
    ProgramSettingsPath = savedBeside;
    QCOMPARE(source, read == QStringLiteral("stored") ? storedPath : besidePath);
}

QTEST_MAIN(SettingsPlaceTest)
#include "settings_place_test.moc"
