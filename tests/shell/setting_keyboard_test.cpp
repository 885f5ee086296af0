// The settings dialog worked from the keyboard alone: where the focus opens and where Tab takes
// it, the slider's keys, and which keys press the push buttons.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "platform/dialog_controls.h"
#include "platform/window_style.h"
#include "shell/frm_setting.h"
#include "shell/module1.h"
#include "shell_support.h"
#include "window/frm_main.h"

using shelltest::MainWindow;

namespace {

const QByteArray kOffIni("[settings]\ntransparent=0\ntransparent_deep=0\nstate_smallfrm=0\n");

// OnIni(40) yields transparent=1 and transparent_deep=40, the state in which the slider is enabled
// and can take the focus.
QByteArray OnIni(int level) {
    return "[settings]\ntransparent=1\ntransparent_deep=" + QByteArray::number(level) +
           "\nstate_smallfrm=0\n";
}

QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    // The placeholder name makes a lost focus show up as a readable mismatch in the comparison,
    // with no null pointer followed.
    return focus != nullptr ? focus->objectName() : QStringLiteral("<none>");
}

// A key as the user types it: to whatever has the focus.
void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    // On failure the macro returns from Type only: the test is marked as failed, but the caller
    // goes on with its next statement.
    QVERIFY2(focus != nullptr, "nothing has the focus");
    QTest::keyClick(focus, key, modifiers);
}

// Waits inside the dialog's modal loop until the focus has come to it.
bool FocusArrived(frmSetting* dialog) {
    // Waiting is needed because the window system activates the dialog through events. Having some
    // focus widget is not enough, as it may still belong to the main window, so its window is
    // compared too. A timeout gives false, and the callers then leave their lambda without typing.
    return QTest::qWaitFor([dialog] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && focus->window() == dialog;
    });
}

}  // namespace

class SettingKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void focusChain_data();
    void focusChain();
    void sliderKeys_data();
    void sliderKeys();
    void buttonKeys_data();
    void buttonKeys();
    void optionArrows_data();
    void optionArrows();
    void optionArrowThenOk();
    void sliderShowsFocus();
};

void SettingKeyboardTest::focusChain_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("stops");  // the first is where the dialog opens
    // The first stop is repeated at the end to show that the chain wraps round: six names mean
    // five presses of Tab.
    const QStringList withSlider = {"Option1",  "Check1",   "HScroll1",
                                    "Command1", "Command2", "Option1"};
    const QStringList withoutSlider = {"Option1", "Check1", "Command1", "Command2", "Option1"};
    QTest::newRow("transparency on: Tab") << OnIni(40) << false << withSlider;
    QTest::newRow("transparency off: the disabled slider is skipped")
        << kOffIni << false << withoutSlider;
    // Built from the back, this reads Option1, Command2, Command1, HScroll1, Check1, Option1; it
    // starts at Option1 too, so the opening focus is checked again.
    QStringList reversed(withSlider.rbegin(), withSlider.rend());
    QTest::newRow("transparency on: Shift+Tab") << OnIni(40) << true << reversed;
}

void SettingKeyboardTest::focusChain() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, backwards);
    QFETCH(QStringList, stops);
    MainWindow main(ini);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QStringList seen;
    bool spaceSelects = false;
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* d) {
        if (!FocusArrived(d)) return;
        seen << FocusName();
        // Starts at 1 because stop 0, the opening focus, was recorded before any key was typed.
        for (int i = 1; i < stops.size(); ++i) {
            if (backwards) {
                // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab, so
                // the test has to send it in that form.
                Type(Qt::Key_Backtab, Qt::ShiftModifier);
            } else {
                Type(Qt::Key_Tab);
            }
            seen << FocusName();
        }
        // Where the dialog opens, Space selects the option: the focus is on a control that acts.
        d->Option1->setFocus(Qt::TabFocusReason);
        Type(Qt::Key_Space);
        spaceSelects = d->Option1->value();
        // Cancel ends the modal loop and drops the option that Space has just chosen.
        d->Command2->click();
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    // An early return from the lambda leaves the list empty, so a focus that never arrived fails
    // here.
    QCOMPARE(seen, stops);
    QVERIFY(spaceSelects);
}

void SettingKeyboardTest::sliderKeys_data() {
    QTest::addColumn<int>("from");
    // Kept as int, which QtTest can fetch without a declared metatype, and cast back to Qt::Key
    // when typed.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("Right raises by 1") << 40 << int(Qt::Key_Right) << 41;
    QTest::newRow("Down raises by 1") << 40 << int(Qt::Key_Down) << 41;
    QTest::newRow("Left lowers by 1") << 40 << int(Qt::Key_Left) << 39;
    QTest::newRow("Up lowers by 1") << 40 << int(Qt::Key_Up) << 39;
    QTest::newRow("PageDown raises by 5") << 40 << int(Qt::Key_PageDown) << 45;
    QTest::newRow("PageUp lowers by 5") << 40 << int(Qt::Key_PageUp) << 35;
    QTest::newRow("Home goes to 0") << 40 << int(Qt::Key_Home) << 0;
    QTest::newRow("End goes to 80") << 40 << int(Qt::Key_End) << 80;
    QTest::newRow("Left at 1 reaches 0") << 1 << int(Qt::Key_Left) << 0;
    // 78 + 5 would be 83, past the end of the range, so the slider stops at 80.
    QTest::newRow("PageDown near the end stops at 80") << 78 << int(Qt::Key_PageDown) << 80;
    // 3 - 5 would be -2, so the slider stops at 0.
    QTest::newRow("PageUp near the start stops at 0") << 3 << int(Qt::Key_PageUp) << 0;
}

void SettingKeyboardTest::sliderKeys() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    // OnIni has transparency on in every row; with it off the slider would be disabled and Tab
    // would pass over it.
    MainWindow main(OnIni(from));
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QString focusAtKey;
    // -1 lies outside the slider's range, so a lambda that stops early cannot match a row that
    // expects 0.
    int value = -1;
    QString label;
    int alpha = -1;
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* d) {
        if (!FocusArrived(d)) return;
        // Two steps from the opening focus: Option1 to Check1, then Check1 to HScroll1.
        Type(Qt::Key_Tab);
        Type(Qt::Key_Tab);
        focusAtKey = FocusName();
        Type(static_cast<Qt::Key>(key));
        value = d->HScroll1->value();
        label = d->Label3->text();
        // Read while the dialog is still open, as Cancel would put the stored level back on the
        // main window.
        alpha = platform::WindowAlpha(MainForm());
        d->Command2->click();
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QCOMPARE(focusAtKey, QStringLiteral("HScroll1"));
    QCOMPARE(value, to);
    // The change handler ran: the label and the preview follow the new level.
    QCOMPARE(label, QStringLiteral("当前值： %1%").arg(to));
    QCOMPARE(alpha, int(AlphaForLevel(static_cast<int16_t>(to))));
}

void SettingKeyboardTest::buttonKeys_data() {
    // The disabled slider is skipped, so 1 is Check1, 2 is Command1 and 3 is Command2.
    QTest::addColumn<int>("tabs");  // from Option1, with transparency off
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("writes");  // OK writes the file, Cancel does not
    QTest::newRow("Space on OK") << 2 << int(Qt::Key_Space) << "Command1" << true << true;
    QTest::newRow("Enter on OK") << 2 << int(Qt::Key_Return) << "Command1" << true << true;
    QTest::newRow("keypad Enter on OK") << 2 << int(Qt::Key_Enter) << "Command1" << true << true;
    QTest::newRow("Space on Cancel") << 3 << int(Qt::Key_Space) << "Command2" << true << false;
    QTest::newRow("Enter on Cancel") << 3 << int(Qt::Key_Return) << "Command2" << true << false;
    // Esc does not act as Cancel even with the focus on the Cancel button; the dialog stays open.
    QTest::newRow("Esc on Cancel") << 3 << int(Qt::Key_Escape) << "Command2" << false << false;
    QTest::newRow("Esc on OK") << 2 << int(Qt::Key_Escape) << "Command1" << false << false;
    QTest::newRow("Enter on an option") << 0 << int(Qt::Key_Return) << "Option1" << false << false;
    QTest::newRow("Enter on the check box")
        << 1 << int(Qt::Key_Return) << "Check1" << false << false;
}

void SettingKeyboardTest::buttonKeys() {
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(bool, closes);
    QFETCH(bool, writes);
    MainWindow main(kOffIni);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    // Taken before the dialog opens, as the reference for the rows that must leave the file byte
    // for byte as it was.
    const QByteArray before = shelltest::FileBytes(main.path);
    QString focusAtKey;
    bool closed = false;
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* d) {
        if (!FocusArrived(d)) return;
        for (int i = 0; i < tabs; ++i) Type(Qt::Key_Tab);
        focusAtKey = FocusName();
        // The key may close the dialog and so lead to its deletion. The QPointer turns null in
        // that case, where the plain pointer d would dangle.
        QPointer<frmSetting> guard(d);
        Type(static_cast<Qt::Key>(key));
        closed = guard == nullptr || !guard->isVisible();
        // Rows whose key does nothing still have to end the modal loop, and Cancel does that
        // without writing the file.
        if (!closed) guard->Command2->click();
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    QCOMPARE(focusAtKey, focus);
    QCOMPARE(closed, closes);
    // OK from the keyboard stores what the dialog holds: nothing ticked, no option chosen.
    if (writes) {
        // The empty state_smallfrm comes from neither option being chosen; the keys are listed in
        // alphabetical order, whatever their order in the file.
        QCOMPARE(shelltest::SettingsSection(main.path),
                 QStringLiteral("state_smallfrm= transparent=0 transparent_deep=0"));
    } else {
        QCOMPARE(shelltest::FileBytes(main.path), before);
    }
}

void SettingKeyboardTest::optionArrows_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QList<int>>("keys");  // typed from where the dialog opens, on Option1
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("selected");  // "" for neither
    const QByteArray compactIni("[settings]\nstate_smallfrm=1\n");
    QTest::newRow("nothing typed: neither option") << kOffIni << QList<int>{} << "Option1" << "";
    QTest::newRow("Down selects Option2") << kOffIni << QList<int>{Qt::Key_Down} << "Option2"
                                          << "Option2";
    QTest::newRow("Right selects Option2") << kOffIni << QList<int>{Qt::Key_Right} << "Option2"
                                           << "Option2";
    QTest::newRow("Down, Up selects Option1")
        << kOffIni << QList<int>{Qt::Key_Down, Qt::Key_Up} << "Option1" << "Option1";
    QTest::newRow("Down, Left selects Option1")
        << kOffIni << QList<int>{Qt::Key_Down, Qt::Key_Left} << "Option1" << "Option1";
    QTest::newRow("compact stored: Down keeps Option2")
        << compactIni << QList<int>{Qt::Key_Down} << "Option2" << "Option2";
    QTest::newRow("compact stored: Down, Up selects Option1")
        << compactIni << QList<int>{Qt::Key_Down, Qt::Key_Up} << "Option1" << "Option1";
    QTest::newRow("Down, Tab: the choice stays with Option2")
        << kOffIni << QList<int>{Qt::Key_Down, Qt::Key_Tab} << "Check1" << "Option2";
}

// Option buttons follow the focus that the arrow keys move between them.
void SettingKeyboardTest::optionArrows() {
    QFETCH(QByteArray, ini);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focus);
    QFETCH(QString, selected);
    MainWindow main(ini);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QString focusAfter;
    QString selectedAfter = QStringLiteral("<not run>");
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* d) {
        if (!FocusArrived(d)) return;
        for (int key : keys) Type(static_cast<Qt::Key>(key));
        focusAfter = FocusName();
        selectedAfter = d->Option1->value() && d->Option2->value() ? QStringLiteral("both")
                        : d->Option1->value()                      ? QStringLiteral("Option1")
                        : d->Option2->value()                      ? QStringLiteral("Option2")
                                                                   : QString();
        d->Command2->click();
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QCOMPARE(focusAfter, focus);
    QCOMPARE(selectedAfter, selected);
}

// The fault a user met: Down to the compact option and OK stored an empty mode.
void SettingKeyboardTest::optionArrowThenOk() {
    MainWindow main(kOffIni);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QString focusAtOk;
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* d) {
        if (!FocusArrived(d)) return;
        Type(Qt::Key_Down);
        Type(Qt::Key_Tab);
        Type(Qt::Key_Tab);
        focusAtOk = FocusName();
        if (focusAtOk == QStringLiteral("Command1")) {
            Type(Qt::Key_Space);
        } else {
            d->Command2->click();
        }
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    QCOMPARE(focusAtOk, QStringLiteral("Command1"));
    QCOMPARE(shelltest::SettingsSection(main.path),
             QStringLiteral("state_smallfrm=1 transparent=0 transparent_deep=0"));
    QCOMPARE(main->Check1->value(), 1);  // the compact layout is in force
}

// A keyboard user must see where the arrows will act: the focused slider looks different.
void SettingKeyboardTest::sliderShowsFocus() {
    MainWindow main(OnIni(40));
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QImage focused;
    QImage unfocused;
    shelltest::ModalDriver<frmSetting> driver([&](frmSetting* d) {
        if (!FocusArrived(d)) return;
        Type(Qt::Key_Tab);
        Type(Qt::Key_Tab);
        // Leaving here keeps both images null, and the isNull check after the loop then fails.
        if (FocusName() != QStringLiteral("HScroll1")) return;
        focused = d->HScroll1->grab().toImage();
        // Only the focus moves on, to Command1; the level stays at 40, so a moved thumb cannot
        // account for a difference between the two pictures.
        Type(Qt::Key_Tab);
        unfocused = d->HScroll1->grab().toImage();
        d->Command2->click();
    });
    main->opti[1]->trigger();
    QVERIFY(driver.ran());
    QVERIFY(!focused.isNull());
    // Sizes are compared first, so that the inequality below can only come from the pixels.
    QCOMPARE(focused.size(), unfocused.size());
    QVERIFY(focused != unfocused);
}

QTEST_MAIN(SettingKeyboardTest)
#include "setting_keyboard_test.moc"
