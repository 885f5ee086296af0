// Window appearance: the level-to-alpha rule, layered windows and the main window's place in the
// topmost band.
#include <QtTest>

#include "platform/run_time_error.h"
#include "platform/window_style.h"
#include "shell/module1.h"
#include "shell_support.h"
#include "window/frm_main.h"

// Checks how a transparency level becomes an alpha value, how that alpha reaches a window, and how
// the main window keeps its topmost place. The conversion is tested at fixed points and then over
// levels 0 to 80. The alpha tests use plain widgets and read the result back through the platform
// layer. The last test moves activation between two real windows, so it waits for each activation
// before it looks at the band.
class AppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void alphaForLevel_data();
    void alphaForLevel();
    void alphaForLevelOverTheSliderRange();
    void setWindowAlpha_data();
    void setWindowAlpha();
    void setWindowAlphaRejects_data();
    void setWindowAlphaRejects();
    void mainWindowIsTopmostOnEveryActivation();
};

void AppearanceTest::alphaForLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("alpha");
    // Each alpha is 255 - 2.55 x level, rounded: level 1 gives 252.45 and so 252, level 79 gives
    // 53.55 and so 54. Level 50 is an exact half, 127.5, and is pinned to 128.
    const int table[][2] = {{0, 255}, {1, 252}, {20, 204}, {40, 153},
                            {50, 128}, {60, 102}, {79, 54},  {80, 51}};
    for (const auto& row : table) {
        QTest::addRow("level %d", row[0]) << row[0] << row[1];
    }
}

void AppearanceTest::alphaForLevel() {
    QFETCH(int, level);
    QFETCH(int, alpha);
    QCOMPARE(AlphaForLevel(static_cast<int16_t>(level)), alpha);
}

// The halves (10, 30, 70) may go either way; every level must still land next to 255 - 2.55 x level.
void AppearanceTest::alphaForLevelOverTheSliderRange() {
    // One above the highest alpha, so that level 0 with its 255 passes the strictly falling check.
    int previous = 256;
    for (int16_t level = 0; level <= 80; ++level) {
        const int alpha = AlphaForLevel(level);
        const double exact = 255.0 - 2.55 * level;
        // Rounding can move a value by 0.5 at most; the 1e-9 absorbs the floating-point error, so
        // level 10 (229.5) passes as 229 or 230.
        QVERIFY2(std::fabs(alpha - exact) <= 0.5 + 1e-9, qPrintable(QString::number(level)));
        QVERIFY2(alpha < previous, qPrintable(QString::number(level)));
        previous = alpha;
    }
}

void AppearanceTest::setWindowAlpha_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("alpha");
    QTest::newRow("hidden, 0") << false << 0;
    QTest::newRow("hidden, 153") << false << 153;
    QTest::newRow("shown, 170") << true << 170;
    QTest::newRow("shown, 255") << true << 255;
}

void AppearanceTest::setWindowAlpha() {
    QFETCH(bool, shown);
    QFETCH(int, alpha);
    QWidget window;
    window.resize(100, 80);
    if (shown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The starting state matters: without it the checks below could pass on a window that was
    // layered before the call.
    QVERIFY(!platform::IsLayered(&window));
    QCOMPARE(platform::WindowAlpha(&window), 255);
    SetWindowAlpha(&window, static_cast<int16_t>(alpha));
    QVERIFY(platform::IsLayered(&window));
    QCOMPARE(platform::WindowAlpha(&window), alpha);
    // Opaque again is still layered: the bit is never taken off.
    SetWindowAlpha(&window, 255);
    QVERIFY(platform::IsLayered(&window));
    QCOMPARE(platform::WindowAlpha(&window), 255);
    // Setting the alpha must neither show a hidden window nor hide a shown one.
    QCOMPARE(window.isVisible(), shown);
}

void AppearanceTest::setWindowAlphaRejects_data() {
    QTest::addColumn<int>("alpha");
    QTest::newRow("256") << 256;
    QTest::newRow("-1") << -1;
}

void AppearanceTest::setWindowAlphaRejects() {
    QFETCH(int, alpha);
    QWidget window;
    // Stays 0 when the call returns without throwing.
    int number = 0;
    try {
        SetWindowAlpha(&window, static_cast<int16_t>(alpha));
    } catch (const platform::RunTimeError& error) {
        number = error.number();
    }
    QCOMPARE(number, platform::kErrorOverflow);
    // A refused value still turns the window into a layered one, but leaves it opaque.
    QVERIFY(platform::IsLayered(&window));
    QCOMPARE(platform::WindowAlpha(&window), 255);
}

void AppearanceTest::mainWindowIsTopmostOnEveryActivation() {
    shelltest::MainWindow main;
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QVERIFY(platform::IsTopmost(main.get()));

    // Out of the band while another window is active; the next activation brings it back.
    QWidget other;
    // The main window has to lose activation first, or activating it later would change nothing.
    other.resize(50, 50);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The zeros for position and size are ignored because of the two flags; only the stacking
    // changes.
    platform::SetWindowPos(main.get(), platform::HWND_BOTTOM, 0, 0, 0, 0,
                           platform::SWP_NOMOVE | platform::SWP_NOSIZE);
    QVERIFY(!platform::IsTopmost(main.get()));
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QVERIFY(platform::IsTopmost(main.get()));
    QVERIFY(main->isVisible());
}

QTEST_MAIN(AppearanceTest)
#include "appearance_test.moc"
