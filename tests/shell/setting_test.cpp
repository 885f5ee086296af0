// The settings dialog: what OK writes and puts into effect, what Cancel and the close box put
// back, the live preview, and the dialog's own look.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <vector>

#include "platform/dialog_controls.h"
#include "platform/run_time_error.h"
#include "platform/window_style.h"
#include "shell/frm_setting.h"
#include "shell/module1.h"
#include "shell_support.h"
#include "window/frm_main.h"

using shelltest::MainWindow;
using DialogStep = std::function<void(frmSetting*)>;
using DialogSteps = std::vector<DialogStep>;
// Lets a table row carry its whole list of steps as one column, which QFETCH hands back to the
// test.
Q_DECLARE_METATYPE(DialogSteps)

// What the dialog's controls hold once its button has run.
struct DialogAfter {
    int ticked;  // Check1's value
    bool sliderEnabled;
    int slider;
};
Q_DECLARE_METATYPE(DialogAfter)

// What is in force afterwards: the main window, and the settings variables.
struct InForce {
    int alpha;
    bool compact;
    int on;     // TransparentOn
    int deep;   // TransparentDeep
    int small;  // SmallFormOn
};
Q_DECLARE_METATYPE(InForce)

namespace {

// Rows store these as int, so the enum needs no metatype of its own.
enum Ending { kOk, kCancel, kCloseBox };

// Clicks land on the indicator: a caption shorter than half the box would miss at the centre.
void ClickIndicator(QWidget* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// A click toggles, so the same step ticks the box in a row that starts with transparency off and
// unticks it in one that starts with it on.
const DialogStep kTick = [](frmSetting* d) { ClickIndicator(d->Check1); };
const DialogStep kCompactOption = [](frmSetting* d) { ClickIndicator(d->Option2); };

DialogStep SetLevel(int level) {
    // Sets the level without the thumb being held, unlike DragTo. The level is captured by value,
    // as the step runs long after this function has returned.
    return [level](frmSetting* d) { d->HScroll1->setValue(level); };
}

// The thumb held, moved and let go: Scroll on the way, Change at the release.
DialogStep DragTo(int level) {
    return [level](frmSetting* d) {
        d->HScroll1->setSliderDown(true);
        d->HScroll1->setValue(level);
        d->HScroll1->setSliderDown(false);
    };
}

const QByteArray kOffIni("[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=0\n");
const QByteArray kOn40Ini("[settings]\ntransparent=1\ntransparent_deep=40\nstate_smallfrm=0\n");

}  // namespace

class SettingTest : public QObject {
    Q_OBJECT
   private slots:
    void dialog_data();
    void dialog();
    void mainWindowActiveAgainAfterClose_data();
    void mainWindowActiveAgainAfterClose();
    void levelLabel();
    void layoutAndStartState();
};

void SettingTest::dialog_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("toggleFirst");  // the user's own toggle on the main window
    QTest::addColumn<DialogSteps>("steps");
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("previewAlpha");  // the main window's alpha before the ending; -1: any
    QTest::addColumn<QString>("file");      // null: unchanged
    QTest::addColumn<DialogAfter>("dialogAfter");
    QTest::addColumn<InForce>("inForce");

    QTest::newRow("tick, 40, compact, OK")
        << QByteArray() << false << DialogSteps{kTick, DragTo(40), kCompactOption} << int(kOk)
        << 153 << QStringLiteral("transparent=1 transparent_deep=40 state_smallfrm=1")
        << DialogAfter{1, true, 40} << InForce{153, true, -1, 40, -1};
    QTest::newRow("no option, OK")
        << kOffIni << false << DialogSteps{} << int(kOk) << 255
        << QStringLiteral("transparent=0 transparent_deep=0 state_smallfrm=")
        << DialogAfter{0, false, 0} << InForce{255, false, 0, 0, 0};
    QTest::newRow("on at 40, untick, OK")
        << kOn40Ini << false << DialogSteps{kTick} << int(kOk) << 255
        << QStringLiteral("transparent=0 transparent_deep=40 state_smallfrm=")
        << DialogAfter{0, false, 40} << InForce{255, false, 0, 40, 0};
    QTest::newRow("off with deep 25, OK")
        << QByteArray("[settings]\ntransparent=0\ntransparent_deep=25\n") << false << DialogSteps{}
        << int(kOk) << 255 << QStringLiteral("transparent=0 transparent_deep=0 state_smallfrm=")
        << DialogAfter{0, false, 0} << InForce{255, false, 0, 0, 0};
    QTest::newRow("off with unused deep 100, OK")
        << QByteArray("[settings]\ntransparent=0\ntransparent_deep=100\n") << false << DialogSteps{}
        << int(kOk) << 255 << QStringLiteral("transparent=0 transparent_deep=0 state_smallfrm=")
        << DialogAfter{0, false, 0} << InForce{255, false, 0, 0, 0};
    QTest::newRow("off, tick, 60, Cancel")
        << kOffIni << false << DialogSteps{kTick, SetLevel(60)} << int(kCancel) << 102 << QString()
        << DialogAfter{0, false, 60} << InForce{255, false, 0, 0, 0};
    QTest::newRow("on at 40, 60, Cancel")
        << kOn40Ini << false << DialogSteps{DragTo(60)} << int(kCancel) << 102 << QString()
        << DialogAfter{1, true, 40} << InForce{153, false, -1, 40, 0};
    QTest::newRow("compact by hand, Cancel")
        << kOffIni << true << DialogSteps{} << int(kCancel) << -1 << QString()
        << DialogAfter{0, false, 0} << InForce{255, false, 0, 0, 0};
    QTest::newRow("compact by hand, OK without option")
        << kOffIni << true << DialogSteps{} << int(kOk) << -1
        << QStringLiteral("transparent=0 transparent_deep=0 state_smallfrm=")
        << DialogAfter{0, false, 0} << InForce{255, false, 0, 0, 0};
    QTest::newRow("compact stored, full by hand, Cancel")
        << QByteArray("[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=1\n") << true
        << DialogSteps{} << int(kCancel) << -1 << QString() << DialogAfter{0, false, 0}
        << InForce{255, true, 0, 0, -1};
    QTest::newRow("preview, close box")
        << kOffIni << false << DialogSteps{kTick, SetLevel(60)} << int(kCloseBox) << 102
        << QString() << DialogAfter{1, true, 60} << InForce{102, false, 0, 0, 0};
}

void SettingTest::dialog() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, toggleFirst);
    QFETCH(DialogSteps, steps);
    QFETCH(int, ending);
    QFETCH(int, previewAlpha);
    QFETCH(QString, file);
    QFETCH(DialogAfter, dialogAfter);
    QFETCH(InForce, inForce);
    const auto [ticked, sliderEnabled, slider] = dialogAfter;
    const auto [alpha, compact, on, deep, small] = inForce;

    MainWindow main(ini);
    const QByteArray before = shelltest::FileBytes(main.path);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    if (toggleFirst) {
        const bool wasCompact = shelltest::IsCompact(main.get());
        QTest::mouseClick(main->Check1, Qt::LeftButton);
        QCOMPARE(shelltest::IsCompact(main.get()), !wasCompact);
    }

    QString failure;
    bool topmostWhileOpen = false;
    bool topmostAfterClose = true;
    int seenPreview = -1;
    int seenTicked = -1;
    bool seenEnabled = false;
    int seenSlider = -1;
    QPointer<frmSetting> shown;
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* d) {
        shown = d;
        topmostWhileOpen = platform::IsTopmost(d);
        try {
            for (const DialogStep& step : steps) step(d);
            seenPreview = platform::WindowAlpha(MainForm());
            if (ending == kOk) QTest::mouseClick(d->Command1, Qt::LeftButton);
            if (ending == kCancel) QTest::mouseClick(d->Command2, Qt::LeftButton);
            if (ending == kCloseBox) d->close();
        } catch (const platform::RunTimeError& error) {
            failure = QStringLiteral("run-time error %1").arg(error.number());
        }
        topmostAfterClose = platform::IsTopmost(d);
        seenTicked = d->Check1->value();
        seenEnabled = d->HScroll1->isEnabled();
        seenSlider = d->HScroll1->value();
    });
    main->opti[1]->trigger();

    QVERIFY(driver.ran());
    QCOMPARE(failure, QString());
    QVERIFY(!driver.leftOpen());
    QVERIFY(topmostWhileOpen);
    QVERIFY(!topmostAfterClose);
    if (previewAlpha >= 0) QCOMPARE(seenPreview, previewAlpha);
    QCOMPARE(seenTicked, ticked);
    QCOMPARE(seenEnabled, sliderEnabled);
    QCOMPARE(seenSlider, slider);

    if (file.isNull()) {
        QCOMPARE(shelltest::FileBytes(main.path), before);
    } else {
        QCOMPARE(shelltest::SettingsSection(main.path), shelltest::Sorted(file));
    }
    QCOMPARE(platform::WindowAlpha(main.get()), alpha);
    QVERIFY(compact ? shelltest::IsCompact(main.get()) : shelltest::IsFull(main.get()));
    QCOMPARE(TransparentOn, on);
    QCOMPARE(TransparentDeep, deep);
    QCOMPARE(SmallFormOn, small);

    // Closed means gone: the next use loads a fresh dialog from the settings now in force.
    QVERIFY(shown == nullptr);
    frmSetting* fresh = SettingForm();
    QCOMPARE(fresh->Check1->value(), on == kFlagOn ? 1 : 0);
    QCOMPARE(fresh->HScroll1->value(), on == kFlagOn ? deep : 0);
    QCOMPARE(fresh->Option2->value(), small == kFlagOn);
}

void SettingTest::mainWindowActiveAgainAfterClose_data() {
    QTest::addColumn<int>("ending");
    QTest::newRow("OK") << int(kOk);
    QTest::newRow("Cancel") << int(kCancel);
    QTest::newRow("close box") << int(kCloseBox);
}

void SettingTest::mainWindowActiveAgainAfterClose() {
    QFETCH(int, ending);
    MainWindow main(kOffIni);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    shelltest::ModalDriver<frmSetting> driver([ending](frmSetting* d) {
        if (ending == kOk) QTest::mouseClick(d->Command1, Qt::LeftButton);
        if (ending == kCancel) QTest::mouseClick(d->Command2, Qt::LeftButton);
        if (ending == kCloseBox) d->close();
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    // Activation arrives later as a window system event, so the state is polled for up to a
    // second.
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), 1000);
    QVERIFY(platform::IsTopmost(main.get()));
}

void SettingTest::levelLabel() {
    {
        // Lives in its own block so that this main window is destroyed before the second one is
        // built on other settings.
        MainWindow main(kOffIni);
        frmSetting* d = SettingForm();
        QCOMPARE(d->Label3->text(), QStringLiteral("当前值： "));
        ClickIndicator(d->Check1);
        QCOMPARE(d->Check1->value(), 1);
        // Ticking leaves the slider at 0, so no change is reported and the label still shows no
        // number.
        QCOMPARE(d->Label3->text(), QStringLiteral("当前值： "));
        d->HScroll1->setValue(40);
        QCOMPARE(d->Label3->text(), QStringLiteral("当前值： 40%"));
        // The arrow button at the right end.
        QTest::mouseClick(d->HScroll1, Qt::LeftButton, {},
                          QPoint(d->HScroll1->width() - 4, d->HScroll1->height() / 2));
        // One click on the arrow adds the single step of 1 to the 40 set before.
        QCOMPARE(d->Label3->text(), QStringLiteral("当前值： 41%"));
        QCOMPARE(platform::WindowAlpha(main.get()), AlphaForLevel(41));
    }
    MainWindow main(kOn40Ini);
    // With transparency on, the label has its number as soon as the dialog is loaded, before the
    // slider is touched.
    QCOMPARE(SettingForm()->Label3->text(), QStringLiteral("当前值： 40%"));
}

void SettingTest::layoutAndStartState() {
    MainWindow main(kOffIni);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    frmSetting* d = SettingForm();
    QCOMPARE(d->windowTitle(), QStringLiteral("程序选项"));
    QCOMPARE(d->size(), QSize(343, 348));
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(d->Frame2->geometry(), QRect(24, 136, 289, 153));
    QCOMPARE(d->HScroll1->geometry(), QRect(16, 80, 257, 25));
    QCOMPARE(d->Command1->geometry(), QRect(144, 304, 81, 33));
    QCOMPARE(d->Command2->text(), QStringLiteral("取消"));
    QCOMPARE(d->Option2->text(), QStringLiteral("使用缩小窗体模式，以节省屏幕空间。"));
    QCOMPARE(d->HScroll1->orientation(), Qt::Horizontal);
    QCOMPARE(d->HScroll1->minimum(), 0);
    QCOMPARE(d->HScroll1->maximum(), 80);
    QCOMPARE(d->HScroll1->singleStep(), 1);
    QCOMPARE(d->HScroll1->pageStep(), 5);
    QCOMPARE(d->HScroll1->value(), 0);
    QVERIFY(!d->HScroll1->isEnabled());
    QCOMPARE(d->Check1->value(), 0);
    QVERIFY(!d->Option1->value());
    QVERIFY(!d->Option2->value());
    QVERIFY(!d->Command1->isDefault() && !d->Command1->autoDefault());
    QVERIFY(!d->Command2->isDefault() && !d->Command2->autoDefault());

    const QList<QWidget*> expected = {d->Frame1, d->Frame2,   d->Option1,  d->Option2,
                                      d->Check1, d->HScroll1, d->Command1, d->Command2,
                                      d->Label1, d->Label2,   d->Label3};
    QList<QWidget*> chain;
    QWidget* w = d->Frame1;
    for (int i = 0; i < 100 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
        if (expected.contains(w) && !chain.contains(w)) chain << w;
    }
    QCOMPARE(chain, expected);

    // A level the slider cannot hold is refused, not clamped.
    int number = 0;
    try {
        d->HScroll1->setValue(81);
    } catch (const platform::RunTimeError& error) {
        number = error.number();
    }
    QCOMPARE(number, platform::kErrorInvalidValue);
    QCOMPARE(d->HScroll1->value(), 0);

    // Enter and Esc are nobody's: the open dialog stays open.
    bool stillOpen = false;
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* shown) {
        QTest::keyClick(shown, Qt::Key_Escape);
        QTest::keyClick(shown, Qt::Key_Return);
        stillOpen = shown->isVisible();
        QTest::mouseClick(shown->Command2, Qt::LeftButton);
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(stillOpen);
    QVERIFY(!driver.leftOpen());
}

QTEST_MAIN(SettingTest)
#include "setting_test.moc"
