// The accessibility tree as a screen reader walks it: roles, names, read-only boxes, the panel
// moved out of sight in each layout, and the alert raised when "=" writes the result.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "calculator_test_support.h"
#include "platform/accessibility.h"
#include "platform/dialog_controls.h"
#include "platform/message_box.h"
#include "platform/program_folders.h"
#include "platform/twips.h"
#include "platform/window_services.h"
#include "shell/frm_setting.h"
#include "shell/frm_splash.h"

using namespace calctest;

namespace {

// The text is copied while the event is being delivered, because by the time a test looks at the
// list the box may hold something else. The object pointer is used for comparing identity and is
// not dereferenced by the tests.
struct SeenEvent {
    QAccessible::Event type;
    QObject* object;
    QString value;  // the object's text at the moment of the event
};

// RecordEvent is a plain function without a fixture to refer to, so it reaches the test's list
// through this pointer. While it is null, events are dropped.
QList<SeenEvent>* g_events = nullptr;

// An event whose object has no interface is still recorded, with an empty value, so checks on type
// and object keep working for it.
void RecordEvent(QAccessibleEvent* event) {
    if (g_events == nullptr) return;
    QString value;
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        value = iface->text(QAccessible::Value);
    }
    g_events->append({event->type(), event->object(), value});
}

// Qt's accessibility cache owns the returned interface, so callers must not delete it. It is null
// for an object without an interface, and most callers here use it unchecked.
QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Everything a reader reaches from `root`, skipping what reports itself invisible.
void Walk(QAccessibleInterface* root, QList<QAccessibleInterface*>& seen) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // The skip comes before the recursion, so an invisible child takes its whole subtree with
        // it. The root itself is neither tested nor appended.
        if (child == nullptr || child->state().invisible) continue;
        seen.append(child);
        Walk(child, seen);
    }
}

QList<QAccessibleInterface*> Reachable(QWidget* window) {
    QList<QAccessibleInterface*> seen;
    Walk(Of(window), seen);
    return seen;
}

// Role and name must both match exactly. A count is returned rather than a yes or no because two
// boxes share the name "结果", and a count of 2 would show that both panels are reachable at once.
int CountReachable(const QList<QAccessibleInterface*>& seen, QAccessible::Role role,
                   const QString& name) {
    int count = 0;
    for (QAccessibleInterface* iface : seen) {
        if (iface->role() == role && iface->text(QAccessible::Name) == name) ++count;
    }
    return count;
}

// Compares object identity, which tells apart controls that carry the same role and name.
bool Reaches(const QList<QAccessibleInterface*>& seen, QObject* object) {
    for (QAccessibleInterface* iface : seen) {
        if (iface->object() == object) return true;
    }
    return false;
}

}  // namespace

// Qt Test runs init and cleanup around each data row, so a row starts with a fresh window, while
// the library folder and the event observer are set up once for the whole run.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysArePushButtonsWithSpokenNames_data();
    void keysArePushButtonsWithSpokenNames();
    void pressActionWorksLikeAClick();
    void pressActionReturnsBeforeAnErrorBox();
    void boxesAreNamedAndReadOnly_data();
    void boxesAreNamedAndReadOnly();
    void compactToggleHasNameAndCheckedState();
    void outOfSightPanelIsHidden_data();
    void outOfSightPanelIsHidden();
    void resultIsAnnouncedAfterEquals_data();
    void resultIsAnnouncedAfterEquals();
    void settingDialogIsNamed();
    void aboutWindowIsNamed();
    void messageBoxesAreNamed_data();
    void messageBoxesAreNamed();

private:
    // Valid between init and cleanup, while shown_ holds a window.
    frmMain& w() { return *shown_->window; }

    QTemporaryDir programFolder_;
    // Records the modal windows that appear. A test that expects one must take it out, or cleanup
    // fails.
    ModalWatch watch_;
    std::unique_ptr<ShownWindow> shown_;
    QList<SeenEvent> events_;
};

// The library is put in place before the program folder is pointed at it, so a later "=" can find
// it there. Each QVERIFY leaves the function on failure, which keeps a half-built folder from
// being used.
void TestAccessibility::initTestCase() {
    QVERIFY(programFolder_.isValid());
    QVERIFY(InstallLibrary(programFolder_.path()));
    platform::SetProgramDirectoryForTesting(programFolder_.path());
    platform::SetEventObserverForTesting(&RecordEvent);
    g_events = &events_;
}

void TestAccessibility::init() {
    // Throws away boxes left over from an earlier test that failed before taking them, so they are
    // not blamed on this one.
    watch_.take();
    shown_ = std::make_unique<ShownWindow>();
    QVERIFY(shown_->open());
    // Cleared after the window is open, so the events raised by opening it do not count towards a
    // test.
    events_.clear();
}

void TestAccessibility::cleanup() {
    // The window goes first, so a box raised while it closes is caught by the check below as well.
    shown_.reset();
    QVERIFY2(watch_.empty(), qPrintable(watch_.describe()));
}

void TestAccessibility::keysArePushButtonsWithSpokenNames_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spoken");
    const char* digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    // Digit keys have the digit itself as index: row "7" is key 7, drawn as "7" and spoken as "七".
    for (int i = 0; i <= 9; ++i) {
        QTest::addRow("%d", i) << i << QString::number(i) << QString::fromUtf8(digits[i]);
    }
    // The two leading spaces belong to the drawn caption, and the comparison is exact.
    QTest::newRow("point") << 10 << QStringLiteral("  .") << QStringLiteral("小数点");
    QTest::newRow("plus") << 11 << QStringLiteral("+") << QStringLiteral("加");
    QTest::newRow("minus") << 12 << QStringLiteral("-") << QStringLiteral("减");
    QTest::newRow("times") << 13 << QStringLiteral("×") << QStringLiteral("乘");
    QTest::newRow("divide") << 14 << QStringLiteral("÷") << QStringLiteral("除");
    QTest::newRow("open") << 15 << QStringLiteral("(") << QStringLiteral("左括号");
    QTest::newRow("close") << 16 << QStringLiteral(")") << QStringLiteral("右括号");
    QTest::newRow("CE") << 17 << QStringLiteral("CE") << QStringLiteral("清除");
    QTest::newRow("back") << 18 << QStringLiteral("←") << QStringLiteral("退格");
    QTest::newRow("equals") << 19 << QStringLiteral("=") << QStringLiteral("等于");
}

void TestAccessibility::keysArePushButtonsWithSpokenNames() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, spoken);
    platform::KeyButton* key = Key(w(), index);
    QVERIFY(key != nullptr);
    QCOMPARE(key->text(), caption);  // what is drawn does not change
    QAccessibleInterface* iface = Of(key);
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), spoken);
    // The keys have a checked state of their own, which pressActionWorksLikeAClick reads, yet a
    // reader must meet a plain button and not a toggle.
    QVERIFY(!iface->state().checkable);
    QVERIFY(iface->actionInterface() != nullptr);
    QVERIFY(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    if (index == 10)
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("此版本屏蔽了小数点的输入"));
}

void TestAccessibility::pressActionWorksLikeAClick() {
    // Indexes 1, 2, 11, 3, 19 are the keys 1, 2, +, 3 and =, hence "12+3" in the expression box
    // and 15 as the result.
    for (int index : {1, 2, 11, 3, 19}) {
        Of(Key(w(), index))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The key's work may still be queued when doAction returns, so pending events run before
        // the key's state is read and the next key is pressed.
        QCoreApplication::processEvents();
        QVERIFY2(!Key(w(), index)->isChecked(), "a key pressed by a reader must come up again");
    }
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("12+3"));
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), QStringLiteral("15"));
}

// A reader waits for the answer to its action before it reads anything; an action that opens a
// box and waits for it would leave the reader stuck, unable to read the very box it opened.
void TestAccessibility::pressActionReturnsBeforeAnErrorBox() {
    // A product beyond the largest double: its text is the overflow error's box.
    QString overflow = QStringLiteral("99999999");
    // 41 factors of almost 10^8 give about 10^328, while the largest double is near 1.8 × 10^308.
    for (int i = 0; i < 40; ++i) overflow += QStringLiteral("*99999999");
    PressKeys(w(), overflow);
    QVERIFY(watch_.empty());
    Of(Key(w(), 19))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Taken before the event loop runs again, so whatever is found here was opened inside doAction
    // itself.
    const QList<ModalSeen> during = watch_.take();
    // Spins the event loop until the box appears. The second condition ends the wait at once if
    // the box came too early, so the failure is reported by the clearer message below and not as a
    // timeout.
    QTRY_VERIFY(!watch_.empty() || !during.isEmpty());
    const QList<ModalSeen> after = watch_.take();
    QVERIFY2(during.isEmpty(), "the error box was up before the reader's action returned");
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.front().title, QStringLiteral("ERROR"));
}

void TestAccessibility::boxesAreNamedAndReadOnly_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("expression") << QStringLiteral("Text1") << QStringLiteral("表达式");
    // The two operand boxes have different names, "当前操作数值" and "当前操作", whereas both result boxes
    // are "结果".
    QTest::newRow("operand") << QStringLiteral("Txtshow1(0)") << QStringLiteral("当前操作数值");
    QTest::newRow("result") << QStringLiteral("Txtshow1(1)") << QStringLiteral("结果");
    QTest::newRow("compact operand") << QStringLiteral("txtshow2(0)") << QStringLiteral("当前操作");
    QTest::newRow("compact result") << QStringLiteral("txtshow2(1)") << QStringLiteral("结果");
}

void TestAccessibility::boxesAreNamedAndReadOnly() {
    QFETCH(QString, box);
    QFETCH(QString, name);
    QLineEdit* edit = w().findChild<QLineEdit*>(box);
    QVERIFY(edit != nullptr);
    QAccessibleInterface* iface = Of(edit);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // Read-only and editable are separate flags in Qt's accessible state, so one being right does
    // not prove the other.
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->state().editable);
}

void TestAccessibility::compactToggleHasNameAndCheckedState() {
    QAccessibleInterface* iface = Of(w().Check1);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("缩小窗口"));
    QVERIFY(iface->state().checkable);
    QVERIFY(!iface->state().checked);
    // The same interface is kept throughout. Its state is fetched anew for each check, so it has
    // to follow a value set by the program as well as one set by a reader.
    w().Check1->setValue(1);
    QVERIFY(iface->state().checked);
    w().Check1->setValue(0);
    QVERIFY(!iface->state().checked);
    // A reader's toggle is the user's click: the layout switches with it.
    QAccessibleActionInterface* action = iface->actionInterface();
    QVERIFY(action != nullptr);
    action->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(w().Check1->value(), 1);
    QVERIFY(iface->state().checked);
    // The position proves that the layout really switched, beyond the check mark: the panel in use
    // stands at 120 twips, the other one far to the left.
    QCOMPARE(w().Picture2->x(), platform::Twips(120));
    action->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(w().Check1->value(), 0);
    QCOMPARE(w().Picture1->x(), platform::Twips(120));
    // The menus keep their captions as names.
    QAccessibleInterface* bar = Of(w().menuBar());
    QCOMPARE(bar->childCount(), 3);
    QCOMPARE(bar->child(0)->text(QAccessible::Name), QStringLiteral("编辑"));
    QCOMPARE(bar->child(2)->text(QAccessible::Name), QStringLiteral("帮助"));
}

void TestAccessibility::outOfSightPanelIsHidden_data() {
    QTest::addColumn<bool>("compact");
    QTest::newRow("full") << false;
    QTest::newRow("compact") << true;
}

void TestAccessibility::outOfSightPanelIsHidden() {
    QFETCH(bool, compact);
    w().Check1->setValue(compact ? 1 : 0);
    // The layouts themselves: the panel not in use is moved, never hidden.
    QWidget* away = compact ? w().Picture1 : w().Picture2;
    QWidget* inUse = compact ? w().Picture2 : w().Picture1;
    QCOMPARE(away->x(), platform::Twips(-120000));
    QCOMPARE(inUse->x(), platform::Twips(120));
    // The panel still counts as visible for Qt's widgets, so widget visibility alone cannot
    // explain its absence from the tree, which the checks below require.
    QVERIFY(away->isVisible());

    const QList<QAccessibleInterface*> seen = Reachable(&w());
    // Each panel has a box named "结果", so exactly 1 means that one panel is reachable and the
    // other is not. The expression box must be reachable in both layouts.
    QCOMPARE(CountReachable(seen, QAccessible::EditableText, QStringLiteral("结果")), 1);
    QCOMPARE(CountReachable(seen, QAccessible::EditableText, QStringLiteral("表达式")), 1);
    int keys = 0;
    // The twenty keys belong to the full layout's panel, so all are reached there and none in the
    // compact layout.
    for (int i = 0; i < 20; ++i) keys += Reaches(seen, Key(w(), i)) ? 1 : 0;
    QCOMPARE(keys, compact ? 0 : 20);
    QCOMPARE(Reaches(seen, w().Txtshow1[1]), !compact);
    QCOMPARE(Reaches(seen, w().txtshow2[1]), compact);
    QVERIFY(Of(away)->state().invisible);
    QVERIFY(!Of(inUse)->state().invisible);
    // Covers a reader that walks children without looking at the invisible flag: the panel offers
    // it none.
    QCOMPARE(Of(away)->childCount(), 0);
    // What lies in the panel away is out of sight too: a reader that follows an event to its
    // source (the result box's new text, a key's state) must not take it for a control in view.
    QLineEdit* awayResult = compact ? w().Txtshow1[1] : w().txtshow2[1];
    QLineEdit* shownResult = compact ? w().txtshow2[1] : w().Txtshow1[1];
    QVERIFY(Of(awayResult)->state().invisible);
    QVERIFY(Of(awayResult)->state().offscreen);
    QVERIFY(!Of(shownResult)->state().invisible);
    QCOMPARE(Of(Key(w(), 19))->state().invisible, compact);

    // A reader is told when the panel goes and when it comes back.
    events_.clear();
    // Switches to the opposite layout. The names inUse and away keep their old meaning, so inUse
    // is now the panel that must report hiding and away the one that must report showing. Their
    // order is not checked.
    w().Check1->setValue(compact ? 0 : 1);
    bool hidden = false, shown = false;
    for (const SeenEvent& event : events_) {
        hidden |= event.type == QAccessible::ObjectHide && event.object == inUse;
        shown |= event.type == QAccessible::ObjectShow && event.object == away;
    }
    QVERIFY(hidden);
    QVERIFY(shown);
    QVERIFY(!Of(away)->state().invisible);
}

void TestAccessibility::resultIsAnnouncedAfterEquals_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("value") << false << QStringLiteral("10/4=") << QStringLiteral("2.5");
    // Error texts are written to the result box like a value, so they must be announced in the
    // same way.
    QTest::newRow("division by zero")
        << false << QStringLiteral("7/0=") << QStringLiteral("除数不能为零，请检查。");
    QTest::newRow("parentheses") << false << QStringLiteral("(1+2=")
                                 << QStringLiteral("左右括号数目不匹配，请检查。");
    QTest::newRow("compact, typed") << true << QStringLiteral("6*7=") << QStringLiteral("42");
}

void TestAccessibility::resultIsAnnouncedAfterEquals() {
    QFETCH(bool, compact);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    w().Check1->setValue(compact ? 1 : 0);
    // Splits off the final "=", so "10/4=" becomes "10/4" first and "=" later. That lets the test
    // show that entering the operands raises no alert.
    const QString operands = keys.chopped(1);
    if (compact) {
        TypeKeys(w(), operands);
    } else {
        PressKeys(w(), operands);
    }
    for (const SeenEvent& event : events_) QVERIFY(event.type != QAccessible::Alert);
    events_.clear();
    if (compact) {
        TypeKeys(w(), QStringLiteral("="));
    } else {
        PressKey(w(), 19);
    }
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), expected);
    int alerts = 0;
    for (const SeenEvent& event : events_) {
        if (event.type != QAccessible::Alert) continue;
        ++alerts;
        // The full layout's result box is the source in the compact layout too, although its panel
        // is then out of sight.
        QCOMPARE(event.object, static_cast<QObject*>(w().Txtshow1[1]));
        // This value was captured during the event, so the comparison proves that the text was in
        // the box before the alert went out. Reading the box now would not show that order.
        QCOMPARE(event.value, expected);
    }
    // Exactly one: a second alert would make a reader speak the result twice.
    QCOMPARE(alerts, 1);
}

void TestAccessibility::settingDialogIsNamed() {
    frmSetting* dialog = SettingForm();
    QAccessibleInterface* iface = Of(dialog);
    QCOMPARE(iface->role(), QAccessible::Dialog);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("程序选项"));
    struct Expect {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    };
    const Expect expected[] = {
        {dialog->Frame1, QAccessible::Grouping, "窗体模式"},
        {dialog->Option1, QAccessible::RadioButton, "使用默认大小窗体。"},
        {dialog->Option2, QAccessible::RadioButton, "使用缩小窗体模式，以节省屏幕空间。"},
        {dialog->Frame2, QAccessible::Grouping, "透明度设置"},
        {dialog->Check1, QAccessible::CheckBox, "是否启用自定义的窗体透明度。"},
        {dialog->HScroll1, QAccessible::ScrollBar, "透明度"},
        {dialog->Command1, QAccessible::Button, "确定"},
        {dialog->Command2, QAccessible::Button, "取消"},
    };
    for (const Expect& e : expected) {
        QAccessibleInterface* control = Of(e.control);
        QCOMPARE(control->role(), e.role);
        QCOMPARE(control->text(QAccessible::Name), QString::fromUtf8(e.name));
    }
    // A scroll bar's position reaches a reader through the value interface; role and name alone
    // would not convey it.
    QVERIFY(Of(dialog->HScroll1)->valueInterface() != nullptr);
}

void TestAccessibility::aboutWindowIsNamed() {
    // Built on the stack with the main window as parent. It is destroyed at the end of this test,
    // before cleanup destroys the window, so the parent does not delete it again.
    frmSplash splash(&w());
    QAccessibleInterface* iface = Of(&splash);
    QCOMPARE(iface->role(), QAccessible::Dialog);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("关于 Vantor"));
    QVERIFY2(iface->text(QAccessible::Description).contains(QStringLiteral("版本 1.0.0")),
             qPrintable(iface->text(QAccessible::Description)));
    QCOMPARE(Of(splash.Image1)->text(QAccessible::Name), QStringLiteral("Vantor 图标"));
    QCOMPARE(Of(splash.Label4)->text(QAccessible::Name), QStringLiteral("作者： Orvan + Delmi"));
}

void TestAccessibility::messageBoxesAreNamed_data() {
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("title");
    QTest::newRow("error") << false << QStringLiteral("ERROR");
    QTest::newRow("instance question") << true << QStringLiteral("请选择");
}

void TestAccessibility::messageBoxesAreNamed() {
    QFETCH(bool, question);
    QFETCH(QString, title);
    const QString text = QStringLiteral("错误代号：53\r\n除数不能为0 或者 文件未找到");
    // The results are carried out of the callback in locals and compared after the box has closed,
    // since a failing QCOMPARE inside the lambda would leave only the lambda. If no box is found,
    // NoRole remains and the role check fails.
    QAccessible::Role role = QAccessible::NoRole;
    QString name, value;
    int buttons = 0;
    // Queued before the call that opens the box, because that call does not return until the box
    // is closed. The timer then fires in the box's own event loop, while the captured locals are
    // still alive.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QAccessibleInterface* iface = Of(box);
            role = iface->role();
            name = iface->text(QAccessible::Name);
            // Joined because the message may be offered as value or as description; either one
            // satisfies the check.
            value = iface->text(QAccessible::Value) + iface->text(QAccessible::Description);
            QList<QAccessibleInterface*> seen;
            Walk(iface, seen);
            for (QAccessibleInterface* child : seen) {
                // Buttons without a name are left out, so the count also proves that each expected
                // button can be spoken: 2 for Yes and No, 1 for Ok.
                if (child->role() == QAccessible::Button &&
                    !child->text(QAccessible::Name).isEmpty()) {
                    ++buttons;
                }
            }
            // Comes last, after everything has been read, and lets the blocked call below return.
            box->close();
        }
    });
    platform::MessageBox(
        text, title, question ? platform::MessageIcon::Question : platform::MessageIcon::Critical,
        question ? platform::MessageButtons::YesNo : platform::MessageButtons::Ok);
    // Removes the box this test opened on purpose, which cleanup would otherwise report as
    // unexpected.
    watch_.take();
    QCOMPARE(role, QAccessible::AlertMessage);
    QCOMPARE(name, title);
    QVERIFY2(value.contains(QStringLiteral("错误代号：53")), qPrintable(value));
    QCOMPARE(buttons, question ? 2 : 1);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
