// The about window: its look on every opening, what closes it, and the main window after it.
#include <QLabel>
#include <QtTest>

#include "platform/window_style.h"
#include "shell/frm_splash.h"
#include "shell_support.h"
#include "window/frm_main.h"

using shelltest::MainWindow;
using shelltest::ModalDriver;

// Drives the about window from inside its own modal loop and checks how it looks and what closes
// it. Each test starts a ModalDriver and then triggers help[2] on a freshly built main window;
// that call returns only once the about window has closed, so the driver's action does all the
// work in between. The action copies what it sees into locals, and the checks run after the
// trigger returns, since a failed QVERIFY inside the lambda would leave only the lambda. Actions
// end by sending a letter key, which closes a window still open.
class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sameLookOnEveryOpening();
    void mainWindowActiveAgainAfterClose();
    void keys_data();
    void keys();
    void clicks_data();
    void clicks();
    void pressAndRelease_data();
    void pressAndRelease();
    void thinBorderNoTitleBar();

private:
    std::unique_ptr<MainWindow> main_;
};

// QtTest runs this before each test function and each data row, so no row inherits window state
// from the one before. Waiting for activation gives every test an active main window to open the
// about window from.
void SplashTest::init() {
    main_ = std::make_unique<MainWindow>();
    (*main_)->show();
    QVERIFY(QTest::qWaitForWindowActive(main_->get()));
}

// Destroying the fixture here, not in the next init, ends the old form before a new one is built.
// Its members go in reverse order, so the form is gone before its temporary folder is removed.
void SplashTest::cleanup() { main_.reset(); }

void SplashTest::sameLookOnEveryOpening() {
    // The second pass catches anything set up on the first opening only, or lost when the window
    // closes.
    for (int opening = 1; opening <= 2; ++opening) {
        QString version;
        bool layered = false;
        int alpha = 0;
        bool topmost = false;
        ModalDriver<frmSplash> driver([&](frmSplash* splash) {
            version = splash->Label3->text();
            layered = platform::IsLayered(splash);
            alpha = platform::WindowAlpha(splash);
            topmost = platform::IsTopmost(splash);
            // Must come after the readings, because this key closes the window.
            QTest::keyClick(splash, Qt::Key_A);
        });
        (*main_)->help[2]->trigger();
        QVERIFY(driver.ran());
        QVERIFY(!driver.leftOpen());
        QCOMPARE(version, QStringLiteral("版本 1.0.0"));
        QVERIFY(layered);
        QCOMPARE(alpha, 170);
        QVERIFY(topmost);
    }
}

void SplashTest::mainWindowActiveAgainAfterClose() {
    ModalDriver<frmSplash> driver([](frmSplash* splash) { QTest::keyClick(splash, Qt::Key_Space); });
    (*main_)->help[2]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    // Activation comes back from the window system as a later event, so it is polled for up to a
    // second; a single immediate check could run too early.
    QTRY_VERIFY_WITH_TIMEOUT(main_->get()->isActiveWindow(), 1000);
    QVERIFY(platform::IsTopmost(main_->get()));
}

void SplashTest::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");  // what the window system gives; empty: the test tool's own
    QTest::addColumn<bool>("closes");
    QTest::newRow("a") << int(Qt::Key_A) << QString() << true;
    QTest::newRow("5") << int(Qt::Key_5) << QString() << true;
    QTest::newRow("space") << int(Qt::Key_Space) << QString() << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QString() << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QString() << true;
    QTest::newRow("Left") << int(Qt::Key_Left) << QString() << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << QString() << false;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << QString() << false;
    // X gives Delete the character DEL; it types nothing.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QStringLiteral("\x7f") << false;
}

void SplashTest::keys() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    bool closed = false;
    ModalDriver<frmSplash> driver([&](frmSplash* splash) {
        if (text.isEmpty()) {
            QTest::keyClick(splash, static_cast<Qt::Key>(key));
        } else {
            QTest::sendKeyEvent(QTest::Click, splash, static_cast<Qt::Key>(key), text, Qt::NoModifier);
        }
        // Read before the fallback key below, which would hide the difference. For "Left" the
        // window is still visible, so closed stays false and X then closes it; leftOpen() being
        // false afterwards also shows that an ignored key leaves the window responsive.
        closed = !splash->isVisible();
        if (!closed) QTest::keyClick(splash, Qt::Key_X);
    });
    (*main_)->help[2]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    QCOMPARE(closed, closes);
}

void SplashTest::clicks_data() {
    QTest::addColumn<QString>("target");  // empty: the window's own surface
    QTest::addColumn<bool>("closes");
    QTest::newRow("surface") << QString() << true;
    // These are object names, looked up with findChild; each must belong to a direct child of the
    // window, because its geometry is used as window coordinates.
    for (const char* name : {"Label2", "Label3", "Label4", "Label1", "Image1"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
}

// Clicks go to the window as the system delivers them, so the widget under the point gets it.
void SplashTest::clicks() {
    QFETCH(QString, target);
    QFETCH(bool, closes);
    bool hitRightWidget = false;
    bool closed = false;
    ModalDriver<frmSplash> driver([&](frmSplash* splash) {
        QWidget* widget = target.isEmpty() ? static_cast<QWidget*>(splash)
                                           : splash->findChild<QWidget*>(target);
        // The surface point lies 8 pixels in from the lower right corner, inside the border.
        const QPoint point = target.isEmpty() ? QPoint(splash->width() - 8, splash->height() - 8)
                                              : widget->geometry().center();
        // childAt gives null where no child lies, which is what the surface row needs. Checking
        // the target keeps a row from passing on the wrong widget if the layout moves.
        QWidget* under = splash->childAt(point);
        hitRightWidget = target.isEmpty() ? under == nullptr : under == widget;
        QTest::mouseClick(splash->windowHandle(), Qt::LeftButton, {}, point);
        // Handles whatever the click left queued before visibility is read.
        QCoreApplication::processEvents();
        closed = !splash->isVisible();
        if (!closed) QTest::keyClick(splash, Qt::Key_X);
    });
    (*main_)->help[2]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    QVERIFY(hitRightWidget);
    QCOMPARE(closed, closes);
}

// Where the press and the release land: the surface, a label, off the window, or nowhere.
void SplashTest::pressAndRelease_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("release");
    QTest::addColumn<bool>("closes");
    QTest::newRow("press and release on the surface") << "surface" << "surface" << true;
    QTest::newRow("release elsewhere on the surface") << "surface" << "other surface" << true;
    QTest::newRow("press alone") << "surface" << "" << false;
    // Qt delivers a release to the widget that took the press, so the window itself gets this one;
    // only its position tells it from a release on the surface.
    QTest::newRow("released on a label") << "surface" << "Label2" << false;
    QTest::newRow("released off the window") << "surface" << "outside" << false;
    QTest::newRow("pressed on the picture, released on the surface")
        << "Image1" << "surface" << false;
    QTest::newRow("on the border") << "border" << "border" << false;
}

void SplashTest::pressAndRelease() {
    QFETCH(QString, press);
    QFETCH(QString, release);
    QFETCH(bool, closes);
    bool closedAfterPress = false;
    bool closed = false;
    ModalDriver<frmSplash> driver([&](frmSplash* splash) {
        const int w = splash->width();
        const int h = splash->height();
        // Turns a place name into window coordinates. In a 481 x 360 window, "surface" is (473,
        // 352), "other surface" (240, 340), "outside" (511, 180) and "border" (0, 180); other
        // names are taken as child widgets.
        const auto at = [splash, w, h](const QString& where) {
            if (where == QLatin1String("surface")) return QPoint(w - 8, h - 8);
            if (where == QLatin1String("other surface")) return QPoint(w / 2, h - 20);
            if (where == QLatin1String("outside")) return QPoint(w + 30, h / 2);
            if (where == QLatin1String("border")) return QPoint(0, h / 2);
            return splash->findChild<QWidget*>(where)->geometry().center();
        };
        QTest::mousePress(splash->windowHandle(), Qt::LeftButton, {}, at(press));
        QCoreApplication::processEvents();
        // Sampled between the two halves of the click, so that a window closing on the press is
        // told from one closing on the release.
        closedAfterPress = !splash->isVisible();
        if (!release.isEmpty()) {
            QTest::mouseRelease(splash->windowHandle(), Qt::LeftButton, {}, at(release));
            QCoreApplication::processEvents();
        }
        closed = !splash->isVisible();
        if (!closed) QTest::keyClick(splash, Qt::Key_X);
    });
    (*main_)->help[2]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    // Holds for every row, including those that close: the release must do it.
    QVERIFY(!closedAfterPress);
    QCOMPARE(closed, closes);
}

// The window system's frame would bring a title bar; the window draws its own thin border
// around a client area of 7185 x 5370 twips.
void SplashTest::thinBorderNoTitleBar() {
    QSize size;
    QRect client;
    Qt::WindowFlags flags;
    QImage image;
    ModalDriver<frmSplash> driver([&](frmSplash* splash) {
        size = splash->size();
        flags = splash->windowFlags();
        // The picture has to be taken while the window is still open, so it precedes the closing
        // key.
        image = splash->grab().toImage();
        QTest::keyClick(splash, Qt::Key_X);
    });
    (*main_)->help[2]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(flags & Qt::FramelessWindowHint);
    // At 15 twips to the pixel the client area is 7185 / 15 = 479 by 5370 / 15 = 358 pixels. A
    // width of 481 gives a border of 1. The division drops an odd remainder, so 482 also gives 1,
    // but the size comparison below then expects 481 and fails.
    const int border = (size.width() - 479) / 2;
    QVERIFY2(border >= 1 && border <= 3, qPrintable(QString::number(border)));
    QCOMPARE(size, QSize(479 + 2 * border, 358 + 2 * border));
    // The outermost ring is drawn in one dark colour all round.
    const QRgb edge = image.pixel(0, 0);
    QVERIFY(qGray(edge) < 128);
    // Samples two more corners and the middles of the bottom and right sides; an exact match with
    // the top left pixel rules out a bevel with lighter and darker sides.
    for (const QPoint p : {QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                           QPoint(size.width() / 2, size.height() - 1),
                           QPoint(size.width() - 1, size.height() / 2)}) {
        QCOMPARE(image.pixel(p), edge);
    }
}

// Creates a full QApplication, which the widgets and modal loops here need.
QTEST_MAIN(SplashTest)
#include "splash_test.moc"
