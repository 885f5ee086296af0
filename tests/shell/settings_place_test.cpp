// Where the settings file lives: beside a build or portable copy, in the user's configuration
// folder for an installed copy, whoever runs it (root can write into the install folder).
#include <QDir>
#include <QFile>
#include <QtTest>

#include "platform/program_folders.h"
#include "shell/module1.h"

class SettingsPlaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void place_data();
    void place();
    void markerMustBeAFile();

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
    QCOMPARE(QFile::decodeName(SettingsPathFor(QFile::encodeName(program))), besideProgram ? beside : user);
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

QTEST_MAIN(SettingsPlaceTest)
#include "settings_place_test.moc"
