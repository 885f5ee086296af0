// Start-up: the settings file as the main window's load reads it, the fallback of a broken
// file, the settings path, and the end of the program.
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "platform/dialog_controls.h"
#include "platform/run_time_error.h"
#include "platform/window_style.h"
#include "shell/frm_setting.h"
#include "shell/module1.h"
#include "shell/settings_file.h"
#include "shell_support.h"
#include "window/frm_main.h"

using shelltest::MainWindow;

// Runs the main window's start-up against scratch settings files and checks what the load leaves
// in the globals TransparentOn, TransparentDeep and SmallFormOn, in the window and in the settings
// dialog. Each MainWindow takes the bytes of its file, so a case starts from known settings; the
// tests then read the shared globals and the one dialog that SettingForm() returns. Qt Test pairs
// a slot with its _data slot by name and runs the tests in declaration order. That order matters
// for the last one, which runs and ends the event loop.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void settingsFile_data();
    void settingsFile();
    void fallbackThenDialog_data();
    void fallbackThenDialog();
    void settingsPath_data();
    void settingsPath();
    void closingEndsTheProgramAndWritesNothing();
};

// The first four columns after the file are the globals and the layered state right after load; a
// flag that is on reads -1 there, while the dialog's check box reads 1 for the same setting.
void StartupTest::settingsFile_data() {
    QTest::addColumn<QByteArray>("ini");  // null: no file
    QTest::addColumn<int>("on");
    QTest::addColumn<int>("deep");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("layered");  // -1: either way
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("dialogTicked");
    QTest::addColumn<int>("dialogSlider");
    QTest::addColumn<bool>("dialogCompactOption");

    QTest::newRow("no file") << QByteArray() << 0 << 0 << 0 << 0 << 255 << false << 0 << 0 << false;
    QTest::newRow("transparent 7 is on")
        << QByteArray("[settings]\ntransparent=7\n") << -1 << 0 << 0 << 1 << 255 << false << 1 << 0
        << false;
    // A deep of 40 takes 40 percent off full opacity: 255 * (100 - 40) / 100 = 153.
    QTest::newRow("on at 40")
        << QByteArray("[settings]\ntransparent=1\ntransparent_deep=40\n") << -1 << 40 << 0 << 1
        << 153 << false << 1 << 40 << false;
    // One bad value drops the whole file: state_smallfrm=1 is valid here, yet small is expected to
    // be 0 and the window full.
    QTest::newRow("on at 100 falls back")
        << QByteArray("[settings]\ntransparent=1\ntransparent_deep=100\nstate_smallfrm=1\n") << 0 << 255
        << 0 << -1 << 255 << false << 0 << 0 << false;
    QTest::newRow("deep 40000 falls back")
        << QByteArray("[settings]\ntransparent=1\ntransparent_deep=40000\nstate_smallfrm=1\n") << 0
        << 255 << 0 << -1 << 255 << false << 0 << 0 << false;
    // The same 100 that breaks the load above is kept as it is when transparency is off; only the
    // dialog's slider shows 0 instead.
    QTest::newRow("off keeps an unused deep 100")
        << QByteArray("[settings]\ntransparent=0\ntransparent_deep=100\n") << 0 << 100 << 0 << 0
        << 255 << false << 0 << 0 << false;
    QTest::newRow("compact before first show")
        << QByteArray("[settings]\nstate_smallfrm=1\n") << 0 << 0 << -1 << 0 << 255 << true << 0
        << 0 << true;
}

void StartupTest::settingsFile() {
    // QFETCH finds a column by the variable's name and needs the same type, so a change here has
    // to be made in addColumn too.
    QFETCH(QByteArray, ini);
    QFETCH(int, on);
    QFETCH(int, deep);
    QFETCH(int, small);
    QFETCH(int, layered);
    QFETCH(int, alpha);
    QFETCH(bool, compact);
    QFETCH(int, dialogTicked);
    QFETCH(int, dialogSlider);
    QFETCH(bool, dialogCompactOption);

    // Constructed before the window, so that a modal box put up during the load would be recorded
    // in seen.
    shelltest::ModalSpy spy;
    // Held by pointer so that the load can run inside the try block and the window still outlive
    // it.
    std::unique_ptr<MainWindow> main;
    try {
        main = std::make_unique<MainWindow>(ini);
    } catch (const platform::RunTimeError& error) {
        QFAIL(qPrintable(QStringLiteral("load raised %1").arg(error.number())));
    }
    QCOMPARE(spy.seen, QStringList());
    QCOMPARE(TransparentOn, on);
    QCOMPARE(TransparentDeep, deep);
    QCOMPARE(SmallFormOn, small);
    // Rows with -1 skip this check; the fallback rows still have to show an alpha of 255.
    if (layered >= 0) QCOMPARE(platform::IsLayered(main->get()), layered == 1);
    QCOMPARE(platform::WindowAlpha(main->get()), alpha);
    QVERIFY(!(*main)->isVisible());
    QVERIFY(compact ? shelltest::IsCompact(main->get()) : shelltest::IsFull(main->get()));
    QCOMPARE((*main)->Check1->value(), compact ? 1 : 0);

    frmSetting* dialog = SettingForm();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->Check1->value(), dialogTicked);
    QCOMPARE(dialog->HScroll1->isEnabled(), dialogTicked == 1);
    QCOMPARE(dialog->HScroll1->value(), dialogSlider);
    QCOMPARE(dialog->Option2->value(), dialogCompactOption);
    // False in every row: with a full window neither option is chosen, not Option1 by default.
    QVERIFY(!dialog->Option1->value());
}

// The fallback leaves 255 in TransparentDeep; neither button of the next dialog may trip on it.
void StartupTest::fallbackThenDialog_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("ok");
    const QByteArray deep100("[settings]\ntransparent=1\ntransparent_deep=100\nstate_smallfrm=1\n");
    const QByteArray deep40000("[settings]\ntransparent=1\ntransparent_deep=40000\nstate_smallfrm=1\n");
    QTest::newRow("deep 100, Cancel") << deep100 << false;
    QTest::newRow("deep 100, OK") << deep100 << true;
    QTest::newRow("deep 40000, Cancel") << deep40000 << false;
    QTest::newRow("deep 40000, OK") << deep40000 << true;
}

void StartupTest::fallbackThenDialog() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, ok);
    MainWindow main(ini);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    QCOMPARE(TransparentDeep, 255);

    // The second opening starts from whatever the first button left behind, so a bad value stored
    // by OK or kept by Cancel would show up there.
    for (int opening = 1; opening <= 2; ++opening) {
        QString failure;
        // -1 lies outside the accepted 0 to 80, so a callback that stops before reading the slider
        // cannot pass.
        int sliderBefore = -1;
        int sliderAfter = -1;
        // Set up before the trigger, because the dialog is driven while it is open. The callback
        // only collects values: a failing QCOMPARE inside it would return from the lambda and let
        // the test run on.
        shelltest::ModalDriver<frmSetting> driver([&](frmSetting* dialog) {
            sliderBefore = dialog->HScroll1->value();
            try {
                // Caught here because an exception must not travel through Qt's event handling;
                // the dialog is then closed so that the test can go on and report the error.
                QTest::mouseClick(ok ? dialog->Command1 : dialog->Command2, Qt::LeftButton);
            } catch (const platform::RunTimeError& error) {
                failure = QStringLiteral("run-time error %1").arg(error.number());
                dialog->close();
            }
            sliderAfter = dialog->HScroll1->value();
        });
        main->opti[1]->trigger();
        QVERIFY(driver.ran());
        QVERIFY(!driver.leftOpen());
        QCOMPARE(failure, QString());
        QVERIFY2(sliderBefore >= 0 && sliderBefore <= 80, qPrintable(QString::number(sliderBefore)));
        QVERIFY2(sliderAfter >= 0 && sliderAfter <= 80, qPrintable(QString::number(sliderAfter)));
        QCOMPARE(TransparentOn, kFlagOff);
        QCOMPARE(SmallFormOn, kFlagOff);
        QCOMPARE(platform::WindowAlpha(main.get()), 255);
        QVERIFY(shelltest::IsFull(main.get()));
    }
    // OK stores the slider's 0 over the 255, while Cancel leaves the 255 in place after both
    // openings.
    QCOMPARE(TransparentDeep, ok ? 0 : 255);
}

// A directory that already ends in a separator gets no second one. The paths are byte arrays so
// that the lone byte E9, which is not valid UTF-8, has to come through unchanged.
void StartupTest::settingsPath_data() {
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("root") << QByteArray("/") << QByteArray("/settings.ini");
    QTest::newRow("folder") << QByteArray("/opt/x") << QByteArray("/opt/x/settings.ini");
    QTest::newRow("drive root") << QByteArray("C:\\") << QByteArray("C:\\settings.ini");
    QTest::newRow("not UTF-8") << QByteArray("/opt/caf\xe9")
                               << QByteArray("/opt/caf\xe9/settings.ini");
}

void StartupTest::settingsPath() {
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, path);
    QCOMPARE(SettingsPathIn(directory), path);
}

// Kept last: it runs the application's own event loop.
void StartupTest::closingEndsTheProgramAndWritesNothing() {
    const QByteArray ini("[settings]\ntransparent=1\ntransparent_deep=40\nstate_smallfrm=0\n");
    MainWindow main(ini);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // A preview that was never confirmed, so there would be something to write.
    SettingForm()->HScroll1->setValue(60);
    // A QPointer turns null if the dialog is deleted, which lets the end of the test show that the
    // dialog outlived the close.
    const QPointer<frmSetting> hiddenDialog = SettingForm();

    // Only the close handler may end the loop, not the last window going away.
    QApplication::setQuitOnLastWindowClosed(false);
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    // Fires once exec() is running; a quit requested before the loop starts would have no effect.
    QTimer::singleShot(0, main.get(), [&main] { main->close(); });
    // Ends a loop that the close did not end: after ten seconds exec() returns 99 and the test
    // fails instead of hanging.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
    const int code = QApplication::exec();
    // Put back before the checks, since a failing QCOMPARE returns at once.
    QApplication::setQuitOnLastWindowClosed(true);

    QCOMPARE(code, 0);
    QCOMPARE(aboutToQuit.count(), 1);
    // The file must still hold 40, not the previewed 60, byte for byte.
    QCOMPARE(shelltest::FileBytes(main.path), ini);
    QVERIFY(hiddenDialog != nullptr);
    QCOMPARE(SettingForm(), hiddenDialog.data());
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
