// The calculator window driven as the user drives it: keypad clicks, typed characters, the
// layout toggle and the menus, with the real evaluation library bound from a scratch folder.
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "calculator_test_support.h"
#include "platform/program_folders.h"
#include "platform/dialog_controls.h"

using namespace calctest;

namespace {

// These three texts are compared whole, punctuation included, with what the result box shows and,
// for the first, with what the clipboard holds. Rewording a message in the evaluator means
// rewording it here.
const QString kDivZero = QStringLiteral("除数不能为零，请检查。");
const QString kParenMismatch = QStringLiteral("左右括号数目不匹配，请检查。");
const QString kOperandMismatch = QStringLiteral("运算符操作数不匹配，请检查。");
const QString kTipUnchecked = QStringLiteral("选中时，缩小窗口。支持键盘方式输入。");
const QString kTipChecked = QStringLiteral("取消选中时，还原窗口原始大小。支持鼠标或者键盘方式输入。");

// Form measures are in twips, 15 to the pixel at 96 dpi, and are rounded one by one: 375 gives 25,
// 6020 gives 401 (401.33), 500 gives 33 (33.33), and -120000 gives -8000.
int Px(int twips) { return qRound(twips / 15.0); }

// Every toggle of every key, in order: a flash is (k, true) then (k, false).
class FlashRecorder {
public:
    // The connections have context_ as their receiver, so they end with the recorder and no lambda
    // can run on a dead this. Toggles made before construction are not recorded, which lets a test
    // click a prefix first.
    explicit FlashRecorder(frmMain& window) {
        // Key numbers used throughout: 0 to 9 are the digits, 10 the point, 11 to 14 plus, minus,
        // times and divide, 15 and 16 the parentheses, 17 CE, 18 backspace, 19 equals.
        for (int i = 0; i < 20; ++i) {
            QObject::connect(Key(window, i), &QAbstractButton::toggled, &context_,
                             [this, i](bool pressed) { toggles_.append({i, pressed}); });
        }
    }
    QList<QPair<int, bool>> toggles() const { return toggles_; }

private:
    QObject context_;
    QList<QPair<int, bool>> toggles_;
};

// A key that is down is a checked button, so after a flash has run its course this must be false
// for all twenty.
bool AnyKeyPressed(frmMain& window) {
    for (int i = 0; i < 20; ++i) {
        if (Key(window, i)->isChecked()) return true;
    }
    return false;
}

// Sends keys to the window as the display does, by name: "Alt", "Down", "Right", "Esc", "Enter"
// or a character; tokens apart by spaces.
void SendKeys(QWindow* window, const QString& keys) {
    // "1 2 Alt Down 7" becomes five tokens sent one after another; doubled spaces yield no empty
    // token, so name.at(0) below has a character to read.
    for (const QString& name : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("Alt")) {
            // As on X: the press comes before Alt is down, the release while it still is.
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Alt, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key_Alt, QString(), Qt::AltModifier);
        } else if (name == QLatin1String("Down")) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Down, QString(), Qt::NoModifier);
        } else if (name == QLatin1String("Right")) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Right, QString(), Qt::NoModifier);
        } else if (name == QLatin1String("Esc")) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Escape, QStringLiteral("\x1b"),
                                Qt::NoModifier);
        } else if (name == QLatin1String("Enter")) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Return, QStringLiteral("\r"),
                                Qt::NoModifier);
        } else {
            // For digits and the ASCII operators the Qt::Key value equals the character code, so
            // "7" is sent as Qt::Key_7 with the text "7". A lower-case letter would not match its
            // key constant this way.
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key(name.at(0).unicode()), name,
                                Qt::NoModifier);
        }
        // Lets the effect of this key settle before the next is sent: a menu opened by Down has to
        // be up before a following 7 can go to it.
        QCoreApplication::processEvents();
    }
}

// Holds back every key from the display and sends a copy of it on answer(), as the
// accessibility bridge does while a screen reader looks at each key first.
class LateReader : public QObject {
public:
    // A filter on the application object sees the events of every object in the main thread, so
    // keys are caught before the window gets them.
    LateReader() { qApp->installEventFilter(this); }
    // Copies that were not answered still belong to the reader and are freed here; those already
    // posted have left held_ and belong to the event queue.
    ~LateReader() override {
        qApp->removeEventFilter(this);
        for (const Held& held : held_) delete held.copy;
    }
    LateReader(const LateReader&) = delete;
    LateReader& operator=(const LateReader&) = delete;

    void answer() {
        // The list is emptied before delivery starts, so a posted copy can't also be deleted by
        // the destructor, and a key caught while these are being processed goes into a fresh list.
        const QList<Held> held = std::exchange(held_, {});
        for (const Held& h : held) {
            // The target may have been destroyed while its key was held back; the QPointer is then
            // null and the copy is freed instead of sent.
            if (h.target != nullptr) {
                // postEvent takes ownership of the copy. A posted event is not spontaneous, so
                // eventFilter lets it through instead of holding it a second time.
                QCoreApplication::postEvent(h.target, h.copy);
            } else {
                delete h.copy;
            }
        }
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        // Spontaneous events are those that come from the window system, which QTest::sendKeyEvent
        // on a QWindow imitates. Events that the program sends or posts itself pass, as does
        // everything that is not a key press or release.
        if (!event->spontaneous() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // The original event lives only as long as its delivery, so a full copy is kept, with
        // native codes, text and the auto-repeat mark, for the window to treat like the first one.
        held_.append({target, new QKeyEvent(key->type(), key->key(), key->modifiers(),
                                            key->nativeScanCode(), key->nativeVirtualKey(),
                                            key->nativeModifiers(), key->text(),
                                            key->isAutoRepeat(),
                                            static_cast<quint16>(key->count()))});
        // Returning true ends the delivery here; the window learns of the key when answer() posts
        // the copy.
        return true;
    }

private:
    // One key held back: the copy is owned by held_ until answer() posts it or one of the two
    // deletes frees it.
    struct Held {
        QPointer<QObject> target;
        QKeyEvent* copy;
    };
    QList<Held> held_;
};

// Milliseconds on a clock that does not jump when the system time is set. The held-key test uses
// it both for event timestamps and for the times of effects, so the two can be subtracted.
qint64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Stands in for the browser and the help viewer. QDesktopServices calls a handler by the name of
// its slot, so open must stay an invokable slot taking a QUrl, and the class needs Q_OBJECT.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// QtTest runs the private slots: initTestCase once, then for each test function and each row of
// its _data function init, the test and cleanup. Every row therefore starts with a fresh window in
// shown_, while the program folder and the modal watch are shared by the whole run. A test that
// expects a modal window must take() it from watch_, or cleanup fails the row.
class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyEffects_data();
    void keyEffects();
    void evaluation_data();
    void evaluation();
    void nonFiniteResultIsOverflowError();

    void keyboardMap_data();
    void keyboardMap();
    void mouseClickRaisesOneEffect();
    void typingOrderDuringFlash_data();
    void typingOrderDuringFlash();
    void menusTakeTheKeys_data();
    void menusTakeTheKeys();
    void menuBarShowsItHasTheKeyboard();
    void altWithLateScreenReader_data();
    void altWithLateScreenReader();
    void heldKeyStopsAtRelease_data();
    void heldKeyStopsAtRelease();

    void layoutSwitch_data();
    void layoutSwitch();
    void compactLayoutKeepsKeypadLive();
    void mirrorFollowsEveryChange();

    void editCommands_data();
    void editCommands();
    void editShortcuts_data();
    void editShortcuts();
    void shellCommandsOpenTheirTargets();
    void modalCommandsReturn_data();
    void modalCommandsReturn();

    void controlGeometry_data();
    void controlGeometry();
    void keyCaptionsAndColours_data();
    void keyCaptionsAndColours();
    void labels_data();
    void labels();
    void menus_data();
    void menus();
    void windowFrame();

private:
    // Valid from init to cleanup; outside that span shown_ is null and this dereference is
    // undefined.
    frmMain& w() { return *shown_->window; }
    // Menu items are found by object name, such as "edit(1)". An unknown name gives null, which
    // menus() checks for while the other tests use the result directly.
    QAction* action(const QString& name) { return w().findChild<QAction*>(name); }
    void checkBoxes(const QString& text1, const QString& operand, const QString& result);

    // Members are destroyed in reverse order, so a window still open goes first, then the watch,
    // and the folder holding the library last.
    QTemporaryDir programFolder_;
    ModalWatch watch_;
    std::unique_ptr<ShownWindow> shown_;
};

void TestFrmMain::initTestCase() {
    // If a check in here fails, QtTest runs none of the test functions, so they can rely on the
    // folder and the library being there.
    QVERIFY(programFolder_.isValid());
    QVERIFY(InstallLibrary(programFolder_.path()));
    // From here on the program takes this folder for its own. The evaluation library is bound from
    // it, and the help file's address is built from it too, as shellCommandsOpenTheirTargets
    // checks.
    platform::SetProgramDirectoryForTesting(programFolder_.path());
}

void TestFrmMain::init() {
    // Drops whatever was recorded since the last cleanup, so that a row answers only for its own
    // modal windows.
    watch_.take();
    shown_ = std::make_unique<ShownWindow>();
    QVERIFY(shown_->open());
}

void TestFrmMain::cleanup() {
    // The window is closed before the watch is checked, so a message raised while closing counts
    // as unexpected too.
    shown_.reset();
    QVERIFY2(watch_.empty(), qPrintable(QStringLiteral("unexpected modal window: ") + watch_.describe()));
}

// A QCOMPARE that fails in here marks the test as failed but returns only from this helper; the
// calling test runs on. Text1 is the expression, Txtshow1(0) the current operand and Txtshow1(1)
// the result.
void TestFrmMain::checkBoxes(const QString& text1, const QString& operand, const QString& result) {
    QCOMPARE(BoxText(w(), "Text1"), text1);
    QCOMPARE(BoxText(w(), "Txtshow1(0)"), operand);
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), result);
}

// Rows press keypad keys by number and give what the expression, operand and result boxes hold
// after the last one.
void TestFrmMain::keyEffects_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("result");

    QTest::newRow("digits") << QList<int>{1, 2, 3} << "123" << "123" << "";
    QTest::newRow("every digit") << QList<int>{0, 9, 8, 7, 6, 5, 4, 3} << "09876543" << "09876543" << "";
    // The operand box takes eight digits. The ninth is dropped from the expression as well, so the
    // two stay in step.
    QTest::newRow("ninth digit ignored") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << "12345678"
                                         << "12345678" << "";
    // An operator empties the operand box and with it the count, so eight more digits fit; the
    // ninth after the plus, a 0, is dropped again.
    QTest::newRow("eight again after operator")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 11, 8, 7, 6, 5, 4, 3, 2, 1, 0}
        << "12345678+87654321" << "87654321" << "";
    // A parenthesis goes into the expression alone and does not start a new operand: 12, then (,
    // then 3 leaves 123 in the operand box.
    QTest::newRow("parens keep operand") << QList<int>{1, 2, 15, 3} << "12(3" << "123" << "";
    QTest::newRow("close paren") << QList<int>{1, 16} << "1)" << "1" << "";
    // Digits on both sides of a parenthesis share one limit: 1234 and 5678 make eight, so the
    // closing 9 is dropped. The parentheses take up no place of their own, or the 8 would have
    // been refused.
    QTest::newRow("parens count toward limit")
        << QList<int>{1, 2, 3, 4, 15, 5, 6, 7, 8, 16, 9} << "1234(5678)" << "12345678" << "";
    // The captions of keys 13 and 14 are × and ÷, but the expression gets the * and / that the
    // evaluator reads.
    QTest::newRow("operators write ascii") << QList<int>{1, 11, 2, 12, 3, 13, 4, 14, 5}
                                           << "1+2-3*4/5" << "5" << "";
    QTest::newRow("point does nothing") << QList<int>{1, 10, 2, 10} << "12" << "12" << "";
    QTest::newRow("point alone") << QList<int>{10} << "" << "" << "";
    QTest::newRow("CE empties all three") << QList<int>{1, 11, 2, 19, 17} << "" << "" << "";
    QTest::newRow("backspace on empty") << QList<int>{18} << "" << "" << "";
    QTest::newRow("backspace digit") << QList<int>{1, 2, 18} << "1" << "1" << "";
    // The plus had already emptied the operand box, so taking it back restores the expression to
    // 12 but not the operand.
    QTest::newRow("backspace operator") << QList<int>{1, 2, 11, 18} << "12" << "" << "";
    // Follows from the row above: the 3 joins the expression as 123 while the operand box starts
    // anew with 3.
    QTest::newRow("digit after backspaced operator") << QList<int>{1, 2, 11, 18, 3} << "123" << "3"
                                                     << "";
    // The two removals are independent: the paren goes from the expression, a digit from the box.
    QTest::newRow("backspace paren") << QList<int>{1, 2, 15, 18} << "12" << "1" << "";
    QTest::newRow("backspace to empty") << QList<int>{1, 18, 18} << "" << "" << "";
    // The limit looks at the operand box and not at the expression. With the plus taken back the
    // box is empty, so a ninth digit in a row is accepted and the evaluator gets 123456789.
    QTest::newRow("operand beyond 8 digits after backspace is sent whole")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 11, 18, 9, 19} << "123456789" << "9" << "123456789";
    QTest::newRow("equals") << QList<int>{1, 2, 11, 3, 19} << "12+3" << "3" << "15";
    // The result is not carried into the expression, so a second equals evaluates 1+2 again and
    // does not build on the 3.
    QTest::newRow("equals twice") << QList<int>{1, 11, 2, 19, 19} << "1+2" << "2" << "3";
    QTest::newRow("equals on empty") << QList<int>{19} << "" << "" << "";
    // Backspace empties the expression but not the result, and equals on an empty expression does
    // nothing, so the 1 stays in view.
    QTest::newRow("equals on emptied expression keeps result") << QList<int>{1, 19, 18, 19} << ""
                                                                << "" << "1";
    // The result box changes on equals or CE, not on digits, so after the 5 it still shows the
    // value of the former expression.
    QTest::newRow("digit after equals extends, result stays") << QList<int>{1, 11, 2, 19, 5}
                                                              << "1+25" << "25" << "3";
    QTest::newRow("backspace after equals, result stays") << QList<int>{1, 11, 2, 19, 18} << "1+"
                                                          << "" << "3";
    QTest::newRow("error text stays after digit") << QList<int>{1, 14, 0, 19, 5} << "1/05" << "05"
                                                  << kDivZero;
    // The leading zero in 05 is harmless: 1/05 is evaluated as 1/5 and gives 0.2.
    QTest::newRow("new result replaces error") << QList<int>{1, 14, 0, 19, 5, 19} << "1/05" << "05"
                                               << "0.2";
}

void TestFrmMain::keyEffects() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, text1);
    QFETCH(QString, operand);
    QFETCH(QString, result);

    for (const int key : keys) {
        PressKey(w(), key);
        // The key must be up again by the time PressKey returns; a key left down would show in the
        // window and fail here at the press that caused it.
        QVERIFY(!Key(w(), key)->isChecked());
        // The compact layout's two boxes have to match the full layout's after every single key,
        // not just at the end.
        QCOMPARE(BoxText(w(), "txtshow2(0)"), BoxText(w(), "Txtshow1(0)"));
        QCOMPARE(BoxText(w(), "txtshow2(1)"), BoxText(w(), "Txtshow1(1)"));
    }
    checkBoxes(text1, operand, result);
}

// Below 2^53 results are rounded to four decimals with trailing zeros dropped, while larger ones
// appear with up to 15 significant digits and an exponent. Negative numbers are written as 0-n
// since a leading sign is an operand error.
void TestFrmMain::evaluation_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");

    QTest::newRow("1+2") << "1+2" << "3";
    QTest::newRow("10/3") << "10/3" << "3.3333";
    QTest::newRow("2/3") << "2/3" << "0.6667";
    QTest::newRow("7/8") << "7/8" << "0.875";
    QTest::newRow("100/8") << "100/8" << "12.5";
    // 1/32 is 0.03125, which a double holds exactly, so this is a true tie: rounding half to even
    // would give 0.0312.
    QTest::newRow("1/32 half away from zero") << "1/32" << "0.0313";
    QTest::newRow("0-1/32 half away from zero") << "0-1/32" << "-0.0313";
    // 0.00005 rounds up to the last place kept, while 1/30000, about 0.000033, falls to 0.
    QTest::newRow("1/20000 rounds up to last place") << "1/20000" << "0.0001";
    QTest::newRow("1/30000 rounds to 0") << "1/30000" << "0";
    QTest::newRow("0-1/30000 no negative zero") << "0-1/30000" << "0";
    // In floating point 0 divided by -1 is minus zero; the sign must not reach the display.
    QTest::newRow("0/(0-1) no negative zero") << "0/(0-1)" << "0";
    QTest::newRow("0-7") << "0-7" << "-7";
    QTest::newRow("precedence and parens") << "2*(3+4)-5/(1+1)" << "11.5";
    QTest::newRow("leading zeros") << "007+1" << "8";
    QTest::newRow("12345678*87654321") << "12345678*87654321" << "1082152022374638";
    QTest::newRow("whole above 2^43 in full") << "65687836*32274244" << "2120025246895984";
    // The product is 9007199136250225 and 2^53 is 9007199254740992, so this is still shown digit
    // by digit.
    QTest::newRow("just below 2^53") << "94906265*94906265" << "9007199136250225";
    // Exactly 2^53 already takes the exponent form, so the limit itself belongs to the large
    // numbers: 9007199254740992 cut to 15 digits is 9.00719925474099E+15.
    QTest::newRow("2^53") << "67108864*67108864*2" << "9.00719925474099E+15";
    QTest::newRow("just above 2^53") << "94906266*94906266" << "9.00719932606276E+15";
    // The exact square is 9999999800000001. Fifteen digits give 9.99999980000000, and dropping the
    // zeros leaves 9.9999998.
    QTest::newRow("99999999^2") << "99999999*99999999" << "9.9999998E+15";
    QTest::newRow("99999999^3") << "99999999*99999999*99999999" << "9.9999997E+23";
    QTest::newRow("-99999999^3") << "0-99999999*99999999*99999999" << "-9.9999997E+23";
    QTest::newRow("1/0") << "1/0" << kDivZero;
    // The divisor becomes zero by calculation here, so the check has to look at the value and not
    // at the text after the slash.
    QTest::newRow("5/(3-3)") << "5/(3-3)" << kDivZero;
    QTest::newRow("(1+2") << "(1+2" << kParenMismatch;
    QTest::newRow("1+2)") << "1+2)" << kParenMismatch;
    // A lone parenthesis has no operand either, but the count of parentheses is what gets
    // reported; "()" is balanced and so falls to the operand error.
    QTest::newRow("(") << "(" << kParenMismatch;
    QTest::newRow("1+") << "1+" << kOperandMismatch;
    QTest::newRow("+5") << "+5" << kOperandMismatch;
    QTest::newRow("()") << "()" << kOperandMismatch;
    // A number next to a parenthesis is not taken as a multiplication.
    QTest::newRow("2(3)") << "2(3)" << kOperandMismatch;
    QTest::newRow("5*/3") << "5*/3" << kOperandMismatch;
}

void TestFrmMain::evaluation() {
    QFETCH(QString, expression);
    QFETCH(QString, result);

    // The equals sign is pressed like any other key but leaves no trace in the expression, which
    // must read as it was entered.
    PressKeys(w(), expression + QLatin1Char('='));
    QCOMPARE(BoxText(w(), "Text1"), expression);
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), result);
    QCOMPARE(BoxText(w(), "txtshow2(1)"), result);
}

void TestFrmMain::nonFiniteResultIsOverflowError() {
    // A result on view first, so that emptying the box is seen.
    PressKeys(w(), QStringLiteral("1="));
    PressKey(w(), 18);
    checkBoxes(QString(), QString(), QStringLiteral("1"));

    // Forty factors of nearly 10^8 come to about 10^320, beyond the largest double of about 1.8 *
    // 10^308, so the product becomes infinite. Thirty-eight factors, about 10^304, would still be
    // finite.
    const QString chain = QStringList(40, QStringLiteral("99999999")).join(QLatin1Char('*'));
    PressKeys(w(), chain + QLatin1Char('='));

    // Taking the record also clears it, so the expected message does not make cleanup fail.
    const QList<ModalSeen> seen = watch_.take();
    // The size is checked first because a failed QCOMPARE leaves the function, which keeps seen[0]
    // from being read on an empty list.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].objectName, QStringLiteral("MessageBox"));
    QCOMPARE(seen[0].title, QStringLiteral("ERROR"));
    QCOMPARE(seen[0].text, QStringLiteral("错误代号：6\r\n除数不能为0 或者 溢出"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The expression and its last factor stay for the user to correct; the old result of 1 is gone
    // and its mirror is empty as well.
    checkBoxes(chain, QStringLiteral("99999999"), QString());
    QCOMPARE(BoxText(w(), "txtshow2(1)"), QString());
}

void TestFrmMain::keyboardMap_data() {
    QTest::addColumn<QString>("prefix");  // clicked on the keypad first
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("flashed");  // -1: no key flashes

    // Kept as int because a data column accepts just the type it was declared with; the
    // int(Qt::Key...) casts below are there for the same reason.
    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    const int shift = Qt::ShiftModifier;
    // The main row and the number pad send the same key and text and differ in the modifier alone,
    // which must make no difference.
    for (int d = 0; d <= 9; ++d) {
        const QString digit = QString::number(d);
        QTest::addRow("digit %d", d) << "" << Qt::Key_0 + d << digit << none << digit << digit << ""
                                     << d;
        QTest::addRow("keypad %d", d) << "" << Qt::Key_0 + d << digit << keypad << digit << digit
                                      << "" << d;
    }
    QTest::newRow("(") << "12" << int(Qt::Key_ParenLeft) << "(" << shift << "12(" << "12" << "" << 15;
    QTest::newRow(")") << "12" << int(Qt::Key_ParenRight) << ")" << shift << "12)" << "12" << ""
                       << 16;
    QTest::newRow(".") << "12" << int(Qt::Key_Period) << "." << none << "12" << "12" << "" << 10;
    QTest::newRow("keypad .") << "12" << int(Qt::Key_Period) << "." << keypad << "12" << "12" << ""
                              << 10;
    QTest::newRow("Backspace") << "12" << int(Qt::Key_Backspace) << "\b" << none << "1" << "1" << ""
                               << 18;
    // Escape acts as CE: with a result on view it empties expression, operand and result together.
    QTest::newRow("Esc") << "12+3=" << int(Qt::Key_Escape) << "\x1b" << none << "" << "" << "" << 17;
    QTest::newRow("+") << "12" << int(Qt::Key_Plus) << "+" << shift << "12+" << "" << "" << 11;
    QTest::newRow("keypad +") << "12" << int(Qt::Key_Plus) << "+" << keypad << "12+" << "" << ""
                              << 11;
    QTest::newRow("-") << "12" << int(Qt::Key_Minus) << "-" << none << "12-" << "" << "" << 12;
    QTest::newRow("keypad -") << "12" << int(Qt::Key_Minus) << "-" << keypad << "12-" << "" << ""
                              << 12;
    QTest::newRow("*") << "12" << int(Qt::Key_Asterisk) << "*" << shift << "12*" << "" << "" << 13;
    QTest::newRow("keypad *") << "12" << int(Qt::Key_Asterisk) << "*" << keypad << "12*" << "" << ""
                              << 13;
    QTest::newRow("/") << "12" << int(Qt::Key_Slash) << "/" << none << "12/" << "" << "" << 14;
    QTest::newRow("keypad /") << "12" << int(Qt::Key_Slash) << "/" << keypad << "12/" << "" << ""
                              << 14;
    QTest::newRow("=") << "12+3" << int(Qt::Key_Equal) << "=" << none << "12+3" << "3" << "15" << 19;
    QTest::newRow("Enter") << "12+3" << int(Qt::Key_Return) << "\r" << none << "12+3" << "3" << "15"
                           << 19;
    QTest::newRow("keypad Enter") << "12+3" << int(Qt::Key_Enter) << "\r" << keypad << "12+3" << "3"
                                  << "15" << 19;

    // None of these may change a box or flash a key. The full-width equals sign is U+FF1D, 65309,
    // which reads as -227 in a signed 16-bit number, so it must neither match a key nor upset the
    // lookup.
    const struct {
        const char* name;
        int key;
        const char* text;
        int modifiers;
    } ignored[] = {
        {"x is no multiplication", Qt::Key_X, "x", none},
        {"X", Qt::Key_X, "X", shift},
        {"colon is no division", Qt::Key_Colon, ":", shift},
        {"letter a", Qt::Key_A, "a", none},
        {"space", Qt::Key_Space, " ", none},
        {"comma", Qt::Key_Comma, ",", none},
        {"Delete", Qt::Key_Delete, "\x7f", none},
        {"F2 without text", Qt::Key_F2, "", none},
        {"full-width equals, a negative code", Qt::Key_unknown, "\xef\xbc\x9d", none},
        {"full-width digit one", Qt::Key_unknown, "\xef\xbc\x91", none},
    };
    for (const auto& row : ignored) {
        // The full-width rows are written as UTF-8 bytes, so they must be decoded as such to
        // become a single character each.
        QTest::newRow(row.name) << "12" << row.key << QString::fromUtf8(row.text) << row.modifiers
                                << "12" << "12" << "" << -1;
    }
}

void TestFrmMain::keyboardMap() {
    QFETCH(QString, prefix);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QString, text1);
    QFETCH(QString, operand);
    QFETCH(QString, result);
    QFETCH(int, flashed);

    // The prefix is clicked before the recorder and the spy exist, so their counts cover the one
    // key under test.
    PressKeys(w(), prefix);
    FlashRecorder recorder(w());
    QSignalSpy clicks(w().cmdkey, &platform::KeyGroup::Click);
    // Sent to the native window rather than to a widget, so the key takes the normal route through
    // Qt's focus and shortcut handling. Click means a press followed by a release.
    QTest::sendKeyEvent(QTest::Click, w().windowHandle(), Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));

    checkBoxes(text1, operand, result);
    QVERIFY(!AnyKeyPressed(w()));
    if (flashed < 0) {
        QVERIFY(recorder.toggles().isEmpty());
        QCOMPARE(clicks.size(), 0);
    } else {
        // Exactly one press and one release of this key and no other. Together with the single
        // Click this shows that letting the key up has no second effect.
        const QList<QPair<int, bool>> flash{{flashed, true}, {flashed, false}};
        QCOMPARE(recorder.toggles(), flash);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].value<int16_t>(), int16_t(flashed));
    }
}

void TestFrmMain::mouseClickRaisesOneEffect() {
    platform::KeyButton* one = Key(w(), 1);
    QTest::mouseClick(one, Qt::LeftButton);
    QTest::mouseClick(one, Qt::LeftButton);
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("11"));
    QVERIFY(!one->isChecked());

    QTest::mouseClick(Key(w(), 2), Qt::RightButton);
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("11"));
    QVERIFY(!Key(w(), 2)->isChecked());

    // Any button's release unpresses the key, not only the one that pressed it.
    w().cmdkey->setValue(3, true);
    // Setting a key's value to true from code enters its digit just as a click does but leaves the
    // key down, which sets up the release that follows.
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("113"));
    QVERIFY(Key(w(), 3)->isChecked());
    QTest::mouseRelease(Key(w(), 3), Qt::RightButton);
    QVERIFY(!Key(w(), 3)->isChecked());
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("113"));

    // A click into the expression box leaves the keyboard with the window.
    QTest::mouseClick(Box(w(), "Text1"), Qt::LeftButton);
    TypeKeys(w(), QStringLiteral("4"));
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("1134"));
}

void TestFrmMain::typingOrderDuringFlash_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("result");

    QTest::newRow("12+3") << "12+3" << QList<int>{1, 2, 11, 3} << "12+3" << "";
    QTest::newRow("same key twice") << "77" << QList<int>{7, 7} << "77" << "";
    QTest::newRow("same key three times") << "555" << QList<int>{5, 5, 5} << "555" << "";
    QTest::newRow("evaluate at the end") << "9*9=" << QList<int>{9, 13, 9, 19} << "9*9" << "81";
    // Backspace has to act between the 2 and the 3: handled late it would remove the 3 and leave
    // 12.
    QTest::newRow("backspace in between") << "12\b3" << QList<int>{1, 2, 18, 3} << "13" << "";
}

void TestFrmMain::typingOrderDuringFlash() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, text1);
    QFETCH(QString, result);

    QSignalSpy spy(w().cmdkey, &platform::KeyGroup::Click);
    // All of them wait before the first is handled; the first one's flash lets the rest run.
    for (const QChar c : typed) {
        // Backspace is the one character here whose code, 8, is not its Qt key value; digits,
        // operators and the equals sign can be cast.
        const Qt::Key key = c == QLatin1Char('\b') ? Qt::Key_Backspace : Qt::Key(c.unicode());
        // The event queue owns and deletes the posted event. No releases are sent, so the keys on
        // the screen must come up by themselves when the flash ends.
        QCoreApplication::postEvent(w().windowHandle(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
    }
    QCoreApplication::processEvents();

    QList<int> order;
    for (const QList<QVariant>& click : spy) order.append(click[0].value<int16_t>());
    // Later keys are taken while an earlier flash is still running, so the order of effects could
    // turn round; it must be the order of typing.
    QCOMPARE(order, clicks);
    QCOMPARE(BoxText(w(), "Text1"), text1);
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), result);
    QVERIFY(!AnyKeyPressed(w()));
}

// While the menu bar has the keyboard (Alt pressed and released) or a menu is open, keys are
// the menus' own; once Escape has left the menu bar, typing works at once.
void TestFrmMain::menusTakeTheKeys_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<bool>("menuOpen");

    QTest::newRow("a digit in keyboard mode") << "1 2 Alt 7" << "12" << false;
    QTest::newRow("Escape leaves keyboard mode, clearing nothing") << "1 2 Alt Esc" << "12" << false;
    QTest::newRow("typing right after leaving") << "1 2 Alt 7 Esc 3" << "123" << false;
    // The first Escape is spent on leaving the menu bar; the second reaches the calculator and
    // clears 12.
    QTest::newRow("Escape is CE again after leaving") << "1 2 Alt Esc Esc" << "" << false;
    // Down opens the edit menu, the first on the bar. The 7 then belongs to the menu, and the menu
    // stays open.
    QTest::newRow("a digit in an open menu") << "1 2 Alt Down 7" << "12" << true;
    QTest::newRow("Escape twice from an open menu") << "1 2 Alt Down Esc Esc" << "12" << false;
    QTest::newRow("typing after leaving an open menu") << "1 2 Alt Down Esc Esc 4" << "124" << false;
    QTest::newRow("a second Alt leaves keyboard mode") << "1 2 Alt Alt 5" << "125" << false;
}

void TestFrmMain::menusTakeTheKeys() {
    QFETCH(QString, keys);
    QFETCH(QString, text1);
    QFETCH(bool, menuOpen);
    // Alt and the arrows act on the menu bar through the keyboard focus, which needs the window to
    // be active; activation may take a while, hence the wait.
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    // Runs on every way out, including a failed check. A popup left open would grab the keys of
    // later tests; the loop closes them one by one until none is active.
    const auto closeMenus = qScopeGuard([] {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });

    SendKeys(w().windowHandle(), keys);

    QCOMPARE(BoxText(w(), "Text1"), text1);
    QCOMPARE(QApplication::activePopupWidget() == w().edits, menuOpen);
}

// After Alt the menu the arrows are on is drawn selected, so the user can see that typed keys
// now go to the menus; leaving keyboard mode draws the bar as before.
void TestFrmMain::menuBarShowsItHasTheKeyboard() {
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    QMenuBar* bar = w().menuBar();
    // Takes a picture of just one title on the bar, so the tests below can tell which title
    // changed and which did not.
    const auto itemImage = [bar](QMenu* menu) {
        return bar->grab(bar->actionGeometry(menu->menuAction())).toImage();
    };
    // Pictures of the idle bar, taken before Alt, against which all later ones are compared.
    const QImage edit = itemImage(w().edits);
    const QImage options = itemImage(w().optis);

    SendKeys(w().windowHandle(), QStringLiteral("Alt"));
    QCOMPARE(QApplication::focusWidget(), bar);
    QVERIFY(itemImage(w().edits) != edit);
    // Only the selected title may look different: Alt selects the first, Right moves the selection
    // to the second and must restore the first.
    QCOMPARE(itemImage(w().optis), options);
    SendKeys(w().windowHandle(), QStringLiteral("Right"));
    QCOMPARE(itemImage(w().edits), edit);
    QVERIFY(itemImage(w().optis) != options);
    SendKeys(w().windowHandle(), QStringLiteral("Esc"));
    QCOMPARE(itemImage(w().edits), edit);
    QCOMPARE(itemImage(w().optis), options);
}

// A screen reader's bridge holds each key back until the reader has seen it and then sends a
// copy; a reader busy with a window that has just come back answers after Alt is released.
void TestFrmMain::altWithLateScreenReader_data() {
    QTest::addColumn<bool>("answerAfterRelease");
    QTest::newRow("reader answers after the release") << true;
    QTest::newRow("reader answers between press and release") << false;
}

void TestFrmMain::altWithLateScreenReader() {
    QFETCH(bool, answerAfterRelease);
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    const auto closeMenus = qScopeGuard([] {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    SendKeys(w().windowHandle(), QStringLiteral("1 2"));
    {
        // The reader lives for this block alone, so 1 and 2 before it and Enter after it go
        // straight to the window.
        LateReader reader;
        QWindow* window = w().windowHandle();
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Alt, QString(), Qt::NoModifier);
        // When the answer comes after the release, both copies are delivered together by the next
        // answer(), with the Alt key already up.
        if (!answerAfterRelease) reader.answer();
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_Alt, QString(), Qt::AltModifier);
        reader.answer();
        // Both halves of the click are held back and then delivered in order, so the menu opens on
        // a copied key as well.
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Down, QString(), Qt::NoModifier);
        reader.answer();
    }
    // The edit menu being open shows that the delayed Alt did hand the keyboard to the menu bar;
    // otherwise Down would have opened nothing.
    QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(w().edits));
    // Enter runs the first item, 复制表达式, and evaluates nothing.
    QApplication::clipboard()->clear();
    SendKeys(w().windowHandle(), QStringLiteral("Enter"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12"));
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), QString());
}

// Backspace held over a long expression: the window system repeats it about every 40 ms, faster
// than the 50 ms flash. The repeats come from another thread as posted events, as a screen
// reader's bridge sends keys on, and so reach the window while a flash runs; after the key is
// released at most one more may act after the flash then running. (Keys straight from the
// display wait for the flash to end instead; the end-to-end keyboard test holds a key there.)
void TestFrmMain::heldKeyStopsAtRelease_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("repeats");
    QTest::newRow("repeats marked by the toolkit") << "marked" << true;
    QTest::newRow("repeats as a release and a press at one time") << "paired" << true;
    QTest::newRow("separate presses, each typed") << "typed" << false;
}

void TestFrmMain::heldKeyStopsAtRelease() {
    QFETCH(QString, kind);
    QFETCH(bool, repeats);
    QString expression;
    // 120 characters, well above the 26 that one press and 25 repeats can delete, so the box can't
    // run empty and hide an extra effect.
    for (int i = 0; i < 60; ++i) expression += QStringLiteral("1+");
    PressKeys(w(), expression);
    const int start = int(BoxText(w(), "Text1").size());

    QList<qint64> effects;  // when each backspace took effect
    // Declared after effects and so destroyed before it, which cuts the connection while the list
    // still exists.
    QObject context;
    connect(w().Text1, &QLineEdit::textChanged, &context,
            [&effects] { effects.append(SteadyMs()); });

    constexpr int kRepeats = 25;
    QObject* target = w().windowHandle();
    // Called on the display thread but delivered on the window's own thread. The inner lambda runs
    // after send has returned, so it captures by value.
    const auto send = [target](QEvent::Type type, bool autoRepeat, qint64 time) {
        QMetaObject::invokeMethod(
            target,
            [target, type, autoRepeat, time] {
                QKeyEvent event(type, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"),
                                autoRepeat);
                // The time of sending, not of delivery. A release and a press with the same time
                // can thus be recognised as a repeat even if a flash delayed them both.
                event.setTimestamp(quint64(time));
                // sendEvent does not take ownership, so the event can live on the stack of this
                // call.
                QCoreApplication::sendEvent(target, &event);
            },
            Qt::QueuedConnection);
    };
    // Written by the display thread and read here after join().
    std::atomic<qint64> released{0};
    // A running loop takes each key as soon as it is posted, as the display's keys are taken when
    // nothing flashes; qWait would look for them only every 10 ms.
    QEventLoop loop;
    // Captures loop, released and the rest by reference, which holds because join() comes before
    // any of them leaves scope.
    std::thread display([&] {
        send(QEvent::KeyPress, false, SteadyMs());
        // The pause a window system makes before a held key begins to repeat.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The repeats take 25 times 40 ms, one second, in which at most about twenty 50 ms flashes
        // fit; keys therefore pile up behind the flash.
        for (int i = 0; i < kRepeats; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            qint64 now = SteadyMs();
            send(QEvent::KeyRelease, kind == QLatin1String("marked"), now);
            // Typed presses are apart in time from the release before them.
            if (kind == QLatin1String("typed")) now += 1;
            send(QEvent::KeyPress, kind == QLatin1String("marked"), now);
        }
        const qint64 now = SteadyMs();
        // The real release, which bears no repeat mark in any of the three kinds and ends the
        // hold.
        send(QEvent::KeyRelease, false, now);
        released = now;
        // Queued behind the last key, and so harmless even if it is posted before the loop has
        // started to run.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    display.join();
    // Long enough for every key still waiting to flash.
    QTest::qWait(50 * (kRepeats + 1) + 500);

    const int deleted = start - int(BoxText(w(), "Text1").size());
    // Each change of the expression must have taken away exactly one character, so counting
    // changes is the same as counting deletions.
    QCOMPARE(deleted, int(effects.size()));
    // A flash may just be starting as the key is released; of the repeats that waited for it,
    // one may act after it.
    int afterRelease = 0;
    QString times;  // of each effect, from the release
    for (const qint64 at : effects) {
        // 50 ms for the flash that may be running at the release and 20 ms of slack for
        // scheduling. An effect at 65 ms is not counted, one at 90 ms is.
        if (at > released + 50 + 20) ++afterRelease;
        times += QStringLiteral(" %1").arg(at - released);
    }
    if (repeats) {
        QVERIFY2(afterRelease <= 1,
                 qPrintable(QStringLiteral("%1 after the flash at the release; at%2 ms").arg(afterRelease).arg(times)));
        // The key still repeats while held: one repeat for each flash.
        QVERIFY2(deleted >= 10, qPrintable(QString::number(deleted)));
    } else {
        // Separately typed presses must all act, first press and 25 more, even though they come
        // faster than the flashes and some have to wait until after the release.
        QCOMPARE(deleted, kRepeats + 1);
    }
}

// Values are set one after another: 0 is unchecked, 1 checked, 2 grayed. Compact goes with a final
// value of 1 alone, and setting 1 twice must not switch back.
void TestFrmMain::layoutSwitch_data() {
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<bool>("compact");

    QTest::newRow("checked") << QList<int>{1} << true;
    QTest::newRow("checked twice") << QList<int>{1, 1} << true;
    QTest::newRow("grayed from creation") << QList<int>{2} << false;
    QTest::newRow("checked then unchecked") << QList<int>{1, 0} << false;
    QTest::newRow("checked then grayed") << QList<int>{1, 2} << false;
    QTest::newRow("unchecked, checked, checked") << QList<int>{1, 0, 1, 1} << true;
}

void TestFrmMain::layoutSwitch() {
    QFETCH(QList<int>, values);
    QFETCH(bool, compact);

    auto* check = w().findChild<platform::GraphicalCheckBox*>(QStringLiteral("Check1"));
    auto* picture1 = w().findChild<QWidget*>(QStringLiteral("Picture1"));
    auto* picture2 = w().findChild<QWidget*>(QStringLiteral("Picture2"));
    QVERIFY(check && picture1 && picture2);
    const QPoint position = w().pos();
    const int width = w().width();

    for (const int value : values) check->setValue(value);

    // The layout not in use is moved 8000 pixels to the left and not hidden, so both pictures
    // still count as visible below.
    QCOMPARE(picture1->x(), compact ? Px(-120000) : Px(120));
    QCOMPARE(picture2->x(), compact ? Px(120) : Px(-120000));
    QCOMPARE(picture1->y(), Px(840));
    QCOMPARE(picture2->y(), Px(840));
    QVERIFY(picture1->isVisible() && picture2->isVisible());
    QCOMPARE(check->toolTip(), compact ? kTipChecked : kTipUnchecked);
    QCOMPARE(check->isChecked(), values.last() == 1);
    // The outer height with title bar shrinks from 349 to 133 pixels; width and position stay put.
    QCOMPARE(w().frameGeometry().height(), compact ? Px(2000) : Px(5235));
    QCOMPARE(w().width(), width);
    QCOMPARE(w().pos(), position);
    // Only the settings dialog changes the stored mode.
    QCOMPARE(SmallFormOn, kFlagOff);
}

void TestFrmMain::compactLayoutKeepsKeypadLive() {
    auto* check = w().findChild<platform::GraphicalCheckBox*>(QStringLiteral("Check1"));
    check->setValue(1);
    // The keypad is off the screen now, but typed keys still pass through it to the boxes, and the
    // carriage return evaluates.
    TypeKeys(w(), QStringLiteral("12+3\r"));
    QCOMPARE(BoxText(w(), "txtshow2(0)"), QStringLiteral("3"));
    QCOMPARE(BoxText(w(), "txtshow2(1)"), QStringLiteral("15"));
    checkBoxes(QStringLiteral("12+3"), QStringLiteral("3"), QStringLiteral("15"));

    // The menu's clear-all must empty the compact boxes too, not just those of the full layout.
    action(QStringLiteral("edit(4)"))->trigger();
    checkBoxes(QString(), QString(), QString());
    QCOMPARE(BoxText(w(), "txtshow2(0)"), QString());
    QCOMPARE(BoxText(w(), "txtshow2(1)"), QString());
}

void TestFrmMain::mirrorFollowsEveryChange() {
    // textChanged comes only when the text really changes, so the counts show writes that are lost
    // or made twice, which comparing the final texts would not.
    QSignalSpy mirror0(Box(w(), "txtshow2(0)"), &QLineEdit::textChanged);
    QSignalSpy mirror1(Box(w(), "txtshow2(1)"), &QLineEdit::textChanged);
    PressKeys(w(), QStringLiteral("12+3="));
    // 1, 2, emptied by "+", 3; the result box emptied by "=", then the value.
    QCOMPARE(mirror0.size(), 4);
    QCOMPARE(mirror1.size(), 1);  // empty to empty is no change
    QCOMPARE(BoxText(w(), "txtshow2(1)"), QStringLiteral("15"));

    // Whatever code writes the box, the mirror follows; the expression has none.
    Box(w(), "Txtshow1(0)")->setText(QStringLiteral("abc"));
    Box(w(), "Txtshow1(1)")->setText(QStringLiteral("def"));
    QCOMPARE(BoxText(w(), "txtshow2(0)"), QStringLiteral("abc"));
    QCOMPARE(BoxText(w(), "txtshow2(1)"), QStringLiteral("def"));
}

void TestFrmMain::editCommands_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("copy expression") << "12+3" << "edit(1)" << "12+3";
    QTest::newRow("copy expression after equals") << "12+3=" << "edit(1)" << "12+3";
    QTest::newRow("copy result") << "12+3=" << "edit(2)" << "15";
    QTest::newRow("copy division-by-zero text") << "1/0=" << "edit(2)" << kDivZero;
    // Copying an empty box still replaces the clipboard's contents with empty text; it does not
    // leave the old contents in place.
    QTest::newRow("copy empty expression") << "" << "edit(1)" << "";
    QTest::newRow("copy empty result") << "12" << "edit(2)" << "";
}

void TestFrmMain::editCommands() {
    QFETCH(QString, keys);
    QFETCH(QString, item);
    QFETCH(QString, clipboard);

    PressKeys(w(), keys);
    const QString text1 = BoxText(w(), "Text1");
    const QString result = BoxText(w(), "Txtshow1(1)");
    // A known earlier content, so that a command that copied nothing is caught even where the
    // expected text is empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));

    action(item)->trigger();

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    // Tells a clipboard holding empty text from one holding no text at all; text() would be empty
    // for both.
    QVERIFY(data->hasText());
    QCOMPARE(data->text(), clipboard);
    QCOMPARE(BoxText(w(), "Text1"), text1);
    QCOMPARE(BoxText(w(), "Txtshow1(1)"), result);
}

void TestFrmMain::editShortcuts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("Ctrl+C copies the expression") << int(Qt::Key_C) << "12+3";
    // Despite the usual meaning of the shortcut nothing is cut: the boxes are checked afterwards
    // and still hold expression, operand and result.
    QTest::newRow("Ctrl+X copies the result, cuts nothing") << int(Qt::Key_X) << "15";
}

void TestFrmMain::editShortcuts() {
    QFETCH(int, key);
    QFETCH(QString, clipboard);

    // Shortcuts work in the active window, so the key would be lost without the wait.
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    PressKeys(w(), QStringLiteral("12+3="));
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));

    QTest::keyClick(w().windowHandle(), Qt::Key(key), Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    checkBoxes(QStringLiteral("12+3"), QStringLiteral("3"), QStringLiteral("15"));
}

void TestFrmMain::shellCommandsOpenTheirTargets() {
    UrlRecorder recorder;
    const QStringList schemes{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    // With a handler set for the scheme, openUrl calls the recorder and starts no outside program.
    for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    // The recorder is local, so the handlers must be gone before it is. The guard is declared
    // after it and therefore runs first, also when a check returns early.
    const auto unset = qScopeGuard([&] {
        for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
    });

    action(QStringLiteral("help(1)"))->trigger();
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    QTest::keyClick(w().windowHandle(), Qt::Key_F1);
    action(QStringLiteral("webpage1"))->trigger();
    action(QStringLiteral("webpage2"))->trigger();
    action(QStringLiteral("help(3)"))->trigger();

    // Four openings: the help item, F1 and the two web pages. The fifth trigger, help(3), is a
    // separator and must add none.
    QCOMPARE(recorder.urls.size(), 4);
    const QUrl helpFile = QUrl::fromLocalFile(programFolder_.filePath(QStringLiteral("help.chm")));
    QCOMPARE(recorder.urls[0], helpFile);
    QCOMPARE(recorder.urls[1], helpFile);
    // The pages' addresses are not fixed here: they must be valid, absolute, of an http or https
    // scheme and different from each other.
    for (const QUrl& page : {recorder.urls[2], recorder.urls[3]}) {
        QVERIFY2(page.isValid() && !page.isRelative() && page.scheme().startsWith(QLatin1String("http")),
                 qPrintable(page.toString()));
    }
    QVERIFY(recorder.urls[2] != recorder.urls[3]);
    checkBoxes(QString(), QString(), QString());
}

void TestFrmMain::modalCommandsReturn_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");

    QTest::newRow("settings dialog") << "opti(1)" << "frmSetting";
    QTest::newRow("about window") << "help(2)" << "frmSplash";
}

void TestFrmMain::modalCommandsReturn() {
    QFETCH(QString, item);
    QFETCH(QString, window);

    action(item)->trigger();  // returns once the modal window has been closed

    const QList<ModalSeen> seen = watch_.take();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].objectName, window);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Typing after the modal window has closed shows that the main window is enabled again and has
    // the keyboard.
    TypeKeys(w(), QStringLiteral("5"));
    QCOMPARE(BoxText(w(), "Text1"), QStringLiteral("5"));
}

void TestFrmMain::controlGeometry_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");  // empty: the window's client area
    QTest::addColumn<QRect>("twips");

    // Left, top, width and height are in twips relative to the parent. Picture2 starts far to the
    // left because the full layout is the one shown first.
    const struct {
        const char* control;
        const char* parent;
        int left, top, width, height;
    } rows[] = {
        {"Text1", "", 240, 120, 5655, 495},
        {"Check1", "", 6020, 180, 375, 375},
        {"Picture1", "", 120, 840, 6615, 3735},
        {"Picture2", "", -120000, 840, 6495, 375},
        {"Label1", "Picture1", 240, 960, 1455, 255},
        {"Txtshow1(0)", "Picture1", 240, 1440, 2535, 495},
        {"Label2", "Picture1", 240, 2280, 975, 255},
        {"Txtshow1(1)", "Picture1", 240, 2760, 2535, 495},
        {"Frame1", "Picture1", 3360, 0, 2895, 3495},
        {"Label3", "Picture2", 120, 75, 975, 255},
        {"txtshow2(0)", "Picture2", 1080, 0, 1455, 375},
        {"Label4", "Picture2", 2760, 75, 495, 255},
        {"txtshow2(1)", "Picture2", 3240, 0, 2535, 375},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.control) << row.control << row.parent
                                   << QRect(row.left, row.top, row.width, row.height);
    }

    // The keypad grid: index by row top and column left.
    const int columns[] = {240, 840, 1440, 2160};
    const int tops[] = {360, 960, 1560, 2160, 2760};
    // grid[1][3] is 14, the divide key: second row, fourth column, so left 2160 and top 960 twips,
    // or pixel 144, 64.
    const int grid[5][4] = {{15, 16, 17, 18}, {7, 8, 9, 14}, {4, 5, 6, 13}, {1, 2, 3, 12}, {0, 10, 19, 11}};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 4; ++c) {
            QTest::addRow("cmdkey(%d)", grid[r][c])
                << QStringLiteral("cmdkey(%1)").arg(grid[r][c]) << "Frame1"
                << QRect(columns[c], tops[r], 500, 500);
        }
    }
}

void TestFrmMain::controlGeometry() {
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QFETCH(QRect, twips);

    auto* widget = w().findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    // Controls on the form itself sit in the central widget, so their tops are counted from below
    // the menu bar.
    QWidget* expectedParent =
        parent.isEmpty() ? w().centralWidget() : w().findChild<QWidget*>(parent);
    QCOMPARE(widget->parentWidget(), expectedParent);
    QCOMPARE(widget->geometry(),
             QRect(Px(twips.x()), Px(twips.y()), Px(twips.width()), Px(twips.height())));
}

void TestFrmMain::keyCaptionsAndColours_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");

    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    const QColor green(0, 128, 0);
    for (int d = 0; d <= 9; ++d) QTest::addRow("%d", d) << d << QString::number(d) << blue;
    // The two leading spaces are part of the caption and are compared as well.
    QTest::newRow("point") << 10 << "  ." << blue;
    QTest::newRow("plus") << 11 << "+" << red;
    QTest::newRow("minus") << 12 << "-" << red;
    QTest::newRow("times") << 13 << QStringLiteral("×") << red;
    QTest::newRow("divide") << 14 << QStringLiteral("÷") << red;
    QTest::newRow("open paren") << 15 << "(" << blue;
    QTest::newRow("close paren") << 16 << ")" << blue;
    QTest::newRow("CE") << 17 << "CE" << green;
    QTest::newRow("backspace") << 18 << QStringLiteral("←") << green;
    QTest::newRow("equals") << 19 << "=" << green;
}

void TestFrmMain::keyCaptionsAndColours() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);

    platform::KeyButton* key = Key(w(), index);
    QVERIFY(key != nullptr);
    QCOMPARE(key->text(), caption);
    QCOMPARE(key->palette().color(QPalette::ButtonText), colour);
    QCOMPARE(key->index(), int16_t(index));
    // The tip telling that the decimal point is disabled belongs to key 10; all other keys must
    // have none.
    QCOMPARE(key->toolTip(), index == 10 ? QStringLiteral("此版本屏蔽了小数点的输入") : QString());
    QVERIFY(!key->isChecked());
}

void TestFrmMain::labels_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Label1") << "Label1" << QStringLiteral("当前操作数值");
    QTest::newRow("Label2") << "Label2" << QStringLiteral("结果");
    QTest::newRow("Label3") << "Label3" << QStringLiteral("当前操作");
    QTest::newRow("Label4") << "Label4" << QStringLiteral("结果");
}

void TestFrmMain::labels() {
    QFETCH(QString, label);
    QFETCH(QString, caption);

    auto* widget = w().findChild<QLabel*>(label);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->text(), caption);
    // QFont::family gives the name that was asked for, so this holds even where the font is not
    // installed and another is drawn.
    QCOMPARE(widget->font().family(), QStringLiteral("宋体"));
    QCOMPARE(widget->font().pointSizeF(), 10.5);
    QVERIFY(widget->font().bold());
}

void TestFrmMain::menus_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");  // empty: a separator
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("edit(1)") << "edit(1)" << QStringLiteral("编辑") << QStringLiteral("复制表达式")
                             << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("edit(2)") << "edit(2)" << QStringLiteral("编辑") << QStringLiteral("复制结果")
                             << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("edit(3)") << "edit(3)" << QStringLiteral("编辑") << "" << QKeySequence();
    // The &C marks the mnemonic and is part of the text that QAction returns, so it belongs in the
    // expected caption.
    QTest::newRow("edit(4)") << "edit(4)" << QStringLiteral("编辑") << QStringLiteral("清除所有(&C)")
                             << QKeySequence();
    QTest::newRow("opti(1)") << "opti(1)" << QStringLiteral("选项") << QStringLiteral("程序设置")
                             << QKeySequence();
    QTest::newRow("help(1)") << "help(1)" << QStringLiteral("帮助") << QStringLiteral("帮助文件")
                             << QKeySequence(Qt::Key_F1);
    QTest::newRow("help(2)") << "help(2)" << QStringLiteral("帮助") << QStringLiteral("关于...")
                             << QKeySequence();
    QTest::newRow("help(3)") << "help(3)" << QStringLiteral("帮助") << "" << QKeySequence();
    QTest::newRow("help(4)") << "help(4)" << QStringLiteral("帮助")
                             << QStringLiteral("访问相关WEB网页") << QKeySequence();
    QTest::newRow("webpage1") << "webpage1" << QStringLiteral("访问相关WEB网页")
                              << QStringLiteral("作者Delmi的网站") << QKeySequence();
    QTest::newRow("webpage2") << "webpage2" << QStringLiteral("访问相关WEB网页")
                              << QStringLiteral("作者Orvan的QQ空间") << QKeySequence();
}

void TestFrmMain::menus() {
    QFETCH(QString, item);
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);

    QAction* found = action(item);
    QVERIFY(found != nullptr);
    QCOMPARE(found->isSeparator(), caption.isEmpty());
    QCOMPARE(found->text(), caption);
    QCOMPARE(found->shortcut(), shortcut);
    // The search goes down through nested menus, so the submenu under help(4) is among the holders
    // and the two web page items are found in it.
    const QList<QMenu*> holders = w().menuBar()->findChildren<QMenu*>();
    // The holder is the menu whose own list contains the action, which is then compared by title;
    // an item moved to another menu fails there.
    const auto holder = std::find_if(holders.begin(), holders.end(), [&](QMenu* m) {
        return m->actions().contains(found);
    });
    QVERIFY(holder != holders.end());
    QCOMPARE((*holder)->title(), menu);
}

void TestFrmMain::windowFrame() {
    QCOMPARE(w().windowTitle(), QStringLiteral("Vantor"));
    QVERIFY(w().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean that the user can't resize the window by its border.
    QCOMPARE(w().minimumSize(), w().maximumSize());
    // The full layout's outer height holds from the first show; the area under the menu bar is
    // what it leaves, 4545 twips under a usual title bar.
    QCOMPARE(w().centralWidget()->width(), Px(6540));
    QCOMPARE(w().frameGeometry().height(), Px(5235));

    QStringList titles;
    for (QAction* menu : w().menuBar()->actions()) titles << menu->text();
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(titles, (QStringList{QStringLiteral("编辑"), QStringLiteral("选项"), QStringLiteral("帮助")}));
    QMenu* webPages = action(QStringLiteral("help(4)"))->menu();
    QVERIFY(webPages != nullptr);
    QVERIFY(webPages->actions() ==
            (QList<QAction*>{action(QStringLiteral("webpage1")), action(QStringLiteral("webpage2"))}));

    auto* check = w().findChild<platform::GraphicalCheckBox*>(QStringLiteral("Check1"));
    // A fresh window starts with the box unchecked and so in the full layout, the state that the
    // other tests take for granted.
    QCOMPARE(check->value(), 0);
    QVERIFY(!check->isChecked());
    QVERIFY(check->text().isEmpty());
    QVERIFY(!check->icon().isNull());
    QCOMPARE(check->toolTip(), kTipUnchecked);
    QCOMPARE(w().findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(), QStringLiteral("操作区域"));
    for (const char* box : {"Text1", "Txtshow1(0)", "Txtshow1(1)", "txtshow2(0)", "txtshow2(1)"}) {
        // Read-only boxes make the keypad and the program's own code the way text gets in, so
        // expression and operand can't be edited apart from each other.
        QVERIFY2(Box(w(), box)->isReadOnly(), box);
        QCOMPARE(BoxText(w(), box), QString());
    }
}

// Provides main() with a QApplication and runs the class. The generated .moc is included at the
// end because the Q_OBJECT classes are defined in this source file and moc's output needs their
// full definitions.
QTEST_MAIN(TestFrmMain)
#include "frm_main_test.moc"
