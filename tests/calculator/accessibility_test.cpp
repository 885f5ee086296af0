// The accessibility tree as a screen reader walks it: roles, names, read-only boxes and where
// their characters lie, the panel moved out of sight in each layout, the notification raised
// when "=" writes the result, and the controls Tab reaches.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "calculator_test_support.h"
#include "platform/accessibility.h"
#include "platform/dialog_controls.h"
#include "platform/message_box.h"
#include "platform/program_folders.h"
#include "platform/twips.h"
#include "shell/frm_setting.h"
#include "shell/frm_splash.h"

using namespace calctest;

namespace {

struct SeenEvent {
    QAccessible::Event type;
    QObject* object;
    QString value;  // the object's text at the moment of the event
    QString name;
    QAccessible::Role role;
};

QList<SeenEvent>* g_events = nullptr;

void RecordEvent(QAccessibleEvent* event) {
    if (g_events == nullptr) return;
    QString value, name;
    QAccessible::Role role = QAccessible::NoRole;
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        value = iface->text(QAccessible::Value);
        name = iface->text(QAccessible::Name);
        role = iface->role();
    }
    g_events->append({event->type(), event->object(), value, name, role});
}

QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Everything a reader reaches from `root`, skipping what reports itself invisible.
void Walk(QAccessibleInterface* root, QList<QAccessibleInterface*>& seen) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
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

int CountReachable(const QList<QAccessibleInterface*>& seen, QAccessible::Role role,
                   const QString& name) {
    int count = 0;
    for (QAccessibleInterface* iface : seen) {
        if (iface->role() == role && iface->text(QAccessible::Name) == name) ++count;
    }
    return count;
}

bool AnyKeyPressed(frmMain& window) {
    for (int i = 0; i < 20; ++i) {
        if (Key(window, i)->isChecked()) return true;
    }
    return false;
}

// The notifications a reader was shown, by what they said.
QStringList NoticesShown(const QList<SeenEvent>& events) {
    QStringList said;
    for (const SeenEvent& event : events) {
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification) {
            said.append(event.name);
        }
    }
    return said;
}

// The notification a reader finds now among the window's showing objects, or null.
QAccessibleInterface* ShowingNotice(QWidget* window) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child != nullptr && child->role() == QAccessible::Notification &&
            !child->state().invisible) {
            return child;
        }
    }
    return nullptr;
}

bool Reaches(const QList<QAccessibleInterface*>& seen, QObject* object) {
    for (QAccessibleInterface* iface : seen) {
        if (iface->object() == object) return true;
    }
    return false;
}

}  // namespace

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
    void boxesTellWhereEachCharacterIs_data();
    void boxesTellWhereEachCharacterIs();
    void compactToggleHasNameAndCheckedState();
    void toggleReportsItsNewStateAsItChanges();
    void outOfSightPanelIsHidden_data();
    void outOfSightPanelIsHidden();
    void resultIsAnnouncedAfterEquals_data();
    void resultIsAnnouncedAfterEquals();
    void tabReachesTheControlsInReadingOrder_data();
    void tabReachesTheControlsInReadingOrder();
    void focusedControlsKeepTheKeyboardRules();
    void settingDialogIsNamed();
    void levelIsReadAsPercent();
    void aboutWindowIsNamed();
    void messageBoxesAreNamed_data();
    void messageBoxesAreNamed();

   private:
    frmMain& w() { return *shown_->window; }

    QTemporaryDir programFolder_;
    ModalWatch watch_;
    std::unique_ptr<ShownWindow> shown_;
    QList<SeenEvent> events_;
};

void TestAccessibility::initTestCase() {
    QVERIFY(programFolder_.isValid());
    QVERIFY(InstallLibrary(programFolder_.path()));
    platform::SetProgramDirectoryForTesting(programFolder_.path());
    platform::SetEventObserverForTesting(&RecordEvent);
    g_events = &events_;
}

void TestAccessibility::init() {
    watch_.take();
    shown_ = std::make_unique<ShownWindow>();
    QVERIFY(shown_->open());
    events_.clear();
}

void TestAccessibility::cleanup() {
    shown_.reset();
    QVERIFY2(watch_.empty(), qPrintable(watch_.describe()));
}

void TestAccessibility::keysArePushButtonsWithSpokenNames_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spoken");
    const char* digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    for (int i = 0; i <= 9; ++i) {
        QTest::addRow("%d", i) << i << QString::number(i) << QString::fromUtf8(digits[i]);
    }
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
    QVERIFY(!iface->state().checkable);
    QVERIFY(iface->actionInterface() != nullptr);
    QVERIFY(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    if (index == 10)
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("此版本屏蔽了小数点的输入"));
}

void TestAccessibility::pressActionWorksLikeAClick() {
    for (int index : {1, 2, 11, 3, 19}) {
        Of(Key(w(), index))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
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
    for (int i = 0; i < 40; ++i) overflow += QStringLiteral("*99999999");
    PressKeys(w(), overflow);
    QVERIFY(watch_.empty());
    Of(Key(w(), 19))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    const QList<ModalSeen> during = watch_.take();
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
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->state().editable);
}

void TestAccessibility::compactToggleHasNameAndCheckedState() {
    QAccessibleInterface* iface = Of(w().Check1);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("缩小窗口"));
    QVERIFY(iface->state().checkable);
    QVERIFY(!iface->state().checked);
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

void TestAccessibility::boxesTellWhereEachCharacterIs_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("box");
    QTest::newRow("expression") << QStringLiteral("12+3*4=") << QStringLiteral("Text1");
    QTest::newRow("operand") << QStringLiteral("12+3*4") << QStringLiteral("Txtshow1(0)");
    QTest::newRow("result") << QStringLiteral("12+3*4=") << QStringLiteral("Txtshow1(1)");
    QTest::newRow("error text, wider than the box")
        << QStringLiteral("7/0=") << QStringLiteral("Txtshow1(1)");
}

// A reader's review finds text on the screen by the place of each character: every character
// shown has its ink inside its rectangle, and no ink lies outside them.
void TestAccessibility::boxesTellWhereEachCharacterIs() {
    QFETCH(QString, keys);
    QFETCH(QString, box);
    PressKeys(w(), keys);
    QLineEdit* edit = Box(w(), qPrintable(box));
    QVERIFY(edit != nullptr);
    QAccessibleTextInterface* text = Of(edit)->textInterface();
    QVERIFY(text != nullptr);
    const int count = text->characterCount();
    QCOMPARE(count, static_cast<int>(edit->text().size()));
    QVERIFY(count > 0);

    const QImage image = edit->grab().toImage();
    QCOMPARE(image.size(), edit->size());
    const QRect inside = edit->rect().adjusted(3, 3, -3, -3);  // within the frame
    // Dark text on a light face; the full stop's small ring is drawn in grey only.
    const auto ink = [&](int x, int y) { return qGray(image.pixel(x, y)) < 200; };
    QList<QRect> shown;
    QRect previous;
    for (int i = 0; i < count; ++i) {
        const QRect global = text->characterRect(i);
        QVERIFY2(!global.isEmpty(), qPrintable(QStringLiteral("character %1").arg(i)));
        const QRect local(edit->mapFromGlobal(global.topLeft()), global.size());
        if (i > 0) QCOMPARE(local.left(), previous.right() + 1);  // side by side, in order
        previous = local;
        if (!inside.contains(local)) continue;  // beyond the end of the box
        bool inked = false;
        for (int y = local.top(); y <= local.bottom() && !inked; ++y) {
            for (int x = local.left(); x <= local.right() && !inked; ++x) inked = ink(x, y);
        }
        QVERIFY2(inked, qPrintable(QStringLiteral("no ink in character %1's rectangle").arg(i)));
        QCOMPARE(text->offsetAtPoint(global.center()), i);
        shown.append(local);
    }
    QVERIFY(!shown.isEmpty());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!ink(x, y)) continue;
            bool inRectangle = false;
            for (const QRect& r : shown) inRectangle |= r.contains(x, y);
            // The last character shown may be cut by the box's edge.
            inRectangle |= x > shown.last().right() && previous.right() > inside.right();
            QVERIFY2(inRectangle, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
        }
    }
    QCOMPARE(text->offsetAtPoint(edit->mapToGlobal(QPoint(-5, -5))), -1);
}

// Qt reports a toggle's change right after its toggled signal, and a reader then asks for the
// state: it must already be the new one.
void TestAccessibility::toggleReportsItsNewStateAsItChanges() {
    QAccessibleInterface* iface = Of(w().Check1);
    QList<bool> seen;
    connect(w().Check1, &QAbstractButton::toggled, this,
            [&] { seen.append(iface->state().checked); });
    w().Check1->setValue(1);
    w().Check1->setValue(0);
    QTest::mouseClick(w().Check1, Qt::LeftButton);
    QCOMPARE(w().Check1->value(), 1);
    QTest::mouseClick(w().Check1, Qt::LeftButton);
    QCOMPARE(seen, (QList<bool>{true, false, true, false}));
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
    QVERIFY(away->isVisible());

    const QList<QAccessibleInterface*> seen = Reachable(&w());
    QCOMPARE(CountReachable(seen, QAccessible::EditableText, QStringLiteral("结果")), 1);
    QCOMPARE(CountReachable(seen, QAccessible::EditableText, QStringLiteral("表达式")), 1);
    int keys = 0;
    for (int i = 0; i < 20; ++i) keys += Reaches(seen, Key(w(), i)) ? 1 : 0;
    QCOMPARE(keys, compact ? 0 : 20);
    QCOMPARE(Reaches(seen, w().Txtshow1[1]), !compact);
    QCOMPARE(Reaches(seen, w().txtshow2[1]), compact);
    QVERIFY(Of(away)->state().invisible);
    QVERIFY(!Of(inUse)->state().invisible);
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
    w().Check1->setValue(compact ? 0 : 1);
    bool hidden = false, shown = false;
    for (const SeenEvent& event : events_) {
        hidden |= event.type == QAccessible::ObjectHide && event.object == inUse;
        shown |= event.type == QAccessible::ObjectShow && event.object == away;
    }
    QVERIFY(hidden);
    QVERIFY(shown);
    QVERIFY(!Of(away)->state().invisible);
    // Its controls are announced as new, so that a reader's review finds them.
    bool resultAdded = false;
    for (const SeenEvent& event : events_) {
        resultAdded |= event.type == QAccessible::ObjectCreated && event.object == awayResult;
    }
    QVERIFY(resultAdded);
}

void TestAccessibility::resultIsAnnouncedAfterEquals_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("request");  // how "=" is asked for
    QTest::addColumn<QString>("expected");
    QTest::newRow("value, a click")
        << false << QStringLiteral("10/4") << QStringLiteral("click") << QStringLiteral("2.5");
    QTest::newRow("division by zero, Enter")
        << false << QStringLiteral("7/0") << QStringLiteral("Enter")
        << QStringLiteral("除数不能为零，请检查。");
    QTest::newRow("parentheses, =") << false << QStringLiteral("(1+2") << QStringLiteral("=")
                                    << QStringLiteral("左右括号数目不匹配，请检查。");
    QTest::newRow("operands, keypad Enter")
        << false << QStringLiteral("1++2") << QStringLiteral("keypad Enter")
        << QStringLiteral("运算符操作数不匹配，请检查。");
    QTest::newRow("compact, typed")
        << true << QStringLiteral("6*7") << QStringLiteral("=") << QStringLiteral("42");
}

// A reader presents a text change only on the object with the focus, and Qt's bridge drops
// alerts; what it speaks wherever the focus is, is a notification that comes into view.
void TestAccessibility::resultIsAnnouncedAfterEquals() {
    QFETCH(bool, compact);
    QFETCH(QString, keys);
    QFETCH(QString, request);
    QFETCH(QString, expected);
    w().Check1->setValue(compact ? 1 : 0);
    if (compact) {
        TypeKeys(w(), keys);
    } else {
        PressKeys(w(), keys);
    }
    QCOMPARE(NoticesShown(events_), QStringList());
    const auto ask = [&] {
        if (request == QLatin1String("click")) {
            PressKey(w(), 19);
        } else if (request == QLatin1String("=")) {
            TypeKeys(w(), QStringLiteral("="));
        } else {
            const bool keypad = request == QLatin1String("keypad Enter");
            QTest::sendKeyEvent(QTest::Click, w().windowHandle(),
                                keypad ? Qt::Key_Enter : Qt::Key_Return, QStringLiteral("\r"),
                                keypad ? Qt::KeypadModifier : Qt::NoModifier);
        }
    };
    events_.clear();
    ask();
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), expected);
    QCOMPARE(NoticesShown(events_), QStringList{expected});
    QAccessibleInterface* notice = ShowingNotice(&w());
    QVERIFY(notice != nullptr);
    QCOMPARE(notice->text(QAccessible::Name), expected);
    QVERIFY(notice->state().invisible == false);

    // The same request again is a new answer, said again.
    events_.clear();
    ask();
    QCOMPARE(NoticesShown(events_), QStringList{expected});

    // Cleared, the box has nothing to say, and the notification leaves with its text.
    events_.clear();
    PressKey(w(), 17);
    QCOMPARE(NoticesShown(events_), QStringList());
    QVERIFY(ShowingNotice(&w()) == nullptr);
    bool withdrawn = false;
    for (const SeenEvent& event : events_) {
        withdrawn |=
            event.type == QAccessible::ObjectHide && event.role == QAccessible::Notification;
    }
    QVERIFY(withdrawn);
}

void TestAccessibility::tabReachesTheControlsInReadingOrder_data() {
    QTest::addColumn<QList<int>>("layouts");  // the toggle's values in turn; -1 focuses 结果
    QTest::addColumn<QString>("start");       // where the focus is before the first Tab
    QTest::addColumn<QStringList>("stops");   // the round Tab makes, from the start
    QStringList full = {QStringLiteral("Check1"), QStringLiteral("Txtshow1(0)"),
                        QStringLiteral("Txtshow1(1)")};
    // The keypad row by row, as it is drawn.
    for (int index : {15, 16, 17, 18, 7, 8, 9, 14, 4, 5, 6, 13, 1, 2, 3, 12, 0, 10, 19, 11}) {
        full << QStringLiteral("cmdkey(%1)").arg(index);
    }
    const QStringList compact = {QStringLiteral("Check1"), QStringLiteral("txtshow2(0)"),
                                 QStringLiteral("txtshow2(1)")};
    // The window opens holding the focus itself, so a stray Space presses nothing, and the first
    // Tab goes to the first stop; a layout switch that takes the focused control away moves the
    // focus on.
    QTest::newRow("full") << QList<int>{} << QStringLiteral("frmMain") << full;
    QTest::newRow("from the result box to compact")
        << QList<int>{-1, 1} << QStringLiteral("Check1") << compact;
    QTest::newRow("compact") << QList<int>{1} << QStringLiteral("frmMain") << compact;
    QTest::newRow("full after compact") << QList<int>{1, 0} << QStringLiteral("frmMain") << full;
}

void TestAccessibility::tabReachesTheControlsInReadingOrder() {
    QFETCH(QList<int>, layouts);
    QFETCH(QString, start);
    QFETCH(QStringList, stops);
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    for (int value : layouts) {
        if (value < 0) {
            Box(w(), "Txtshow1(1)")->setFocus(Qt::TabFocusReason);
        } else {
            w().Check1->setValue(value);
        }
    }
    const auto focused = [] {
        QWidget* widget = QApplication::focusWidget();
        return widget == nullptr ? QStringLiteral("<none>") : widget->objectName();
    };
    QCOMPARE(focused(), start);
    // From the window itself, the round starts at the first stop.
    const qsizetype from =
        start == QStringLiteral("frmMain") ? stops.size() - 1 : stops.indexOf(start);
    QVERIFY(from >= 0);
    QStringList expected, reached;
    for (qsizetype i = 1; i <= stops.size(); ++i) {
        expected << stops[(from + i) % stops.size()];
        QTest::keyClick(w().windowHandle(), Qt::Key_Tab);
        reached << focused();
    }
    QCOMPARE(reached, expected);
    QTest::keyClick(w().windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focused(), stops[(from + stops.size() - 1) % stops.size()]);
    // Tab changed nothing.
    QCOMPARE(BoxText(w(), "Text1"), QString());
    QVERIFY(!AnyKeyPressed(w()));
}

// With a key or a box holding the focus, every typed character still reaches the key map,
// Space presses the focused key, Enter is "=" once, and Ctrl+C and Ctrl+X still copy.
void TestAccessibility::focusedControlsKeepTheKeyboardRules() {
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    QSignalSpy clicks(w().cmdkey, &platform::KeyGroup::Click);
    Key(w(), 5)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w().windowHandle(), Qt::Key_Space);
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("5"));
    QVERIFY(!AnyKeyPressed(w()));
    TypeKeys(w(), QStringLiteral("+3"));
    QTest::keyClick(w().windowHandle(), Qt::Key_Return);
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), QStringLiteral("8"));
    QList<int16_t> pressed;
    for (const QList<QVariant>& click : clicks) pressed << click[0].value<int16_t>();
    QCOMPARE(pressed, (QList<int16_t>{5, 11, 3, 19}));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Key(w(), 5)));

    for (const char* name : {"Txtshow1(0)", "Txtshow1(1)"}) {
        Box(w(), name)->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Box(w(), name)));
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
        QTest::keyClick(w().windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("5+3"));
        QTest::keyClick(w().windowHandle(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("8"));
        TypeKeys(w(), QStringLiteral("2"));
        QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("5+32"));
        QTest::keyClick(w().windowHandle(), Qt::Key_Backspace);
        QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("5+3"));
    }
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
    QVERIFY(Of(dialog->HScroll1)->valueInterface() != nullptr);
}

// A reader tells the level as a percent of the value's scale; the level is a percentage itself.
void TestAccessibility::levelIsReadAsPercent() {
    frmSetting* dialog = SettingForm();
    QAccessibleInterface* level = Of(dialog->HScroll1);
    QCOMPARE(level->text(QAccessible::Name), QStringLiteral("透明度"));
    // A reader names a control by a label that is related to it before its own name; the frame
    // around it is no such label, a reader knows it for an ancestor.
    for (const auto& relation : level->relations(QAccessible::Label)) {
        QVERIFY2(qobject_cast<QLabel*>(relation.first->object()) == nullptr,
                 qPrintable(relation.first->text(QAccessible::Name)));
    }
    QAccessibleValueInterface* value = level->valueInterface();
    QVERIFY(value != nullptr);
    dialog->HScroll1->setEnabled(true);
    for (int at : {0, 5, 40, 80}) {
        dialog->HScroll1->setValue(at);
        const double current = value->currentValue().toDouble();
        const double low = value->minimumValue().toDouble();
        const double high = value->maximumValue().toDouble();
        QCOMPARE(current, double(at));
        QCOMPARE(100.0 * (current - low) / (high - low), double(at));
        QCOMPARE(level->text(QAccessible::Value), QStringLiteral("%1 %").arg(at));
    }
    // A reader cannot set a level beyond the slider's own range.
    value->setCurrentValue(95);
    QCOMPARE(dialog->HScroll1->value(), 80);
    value->setCurrentValue(-3);
    QCOMPARE(dialog->HScroll1->value(), 0);
}

void TestAccessibility::aboutWindowIsNamed() {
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
    QAccessible::Role role = QAccessible::NoRole;
    QString name, value;
    int buttons = 0;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QAccessibleInterface* iface = Of(box);
            role = iface->role();
            name = iface->text(QAccessible::Name);
            value = iface->text(QAccessible::Value) + iface->text(QAccessible::Description);
            QList<QAccessibleInterface*> seen;
            Walk(iface, seen);
            for (QAccessibleInterface* child : seen) {
                if (child->role() == QAccessible::Button &&
                    !child->text(QAccessible::Name).isEmpty()) {
                    ++buttons;
                }
            }
            box->close();
        }
    });
    platform::MessageBox(
        text, title, question ? platform::MessageIcon::Question : platform::MessageIcon::Critical,
        question ? platform::MessageButtons::YesNo : platform::MessageButtons::Ok);
    watch_.take();
    QCOMPARE(role, QAccessible::AlertMessage);
    QCOMPARE(name, title);
    QVERIFY2(value.contains(QStringLiteral("错误代号：53")), qPrintable(value));
    QCOMPARE(buttons, question ? 2 : 1);
}

QTEST_MAIN(TestAccessibility)
#include "accessibility_test.moc"
