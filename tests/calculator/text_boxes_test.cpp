// What the three boxes and the compact mirrors let the user see of a text longer than the box,
// and the expression box's lack of a length limit.
#include <QLineEdit>
#include <QtTest>

#include "calculator_test_support.h"
#include "platform/dialog_controls.h"
#include "platform/program_folders.h"

using namespace calctest;

namespace {

// The index of the character drawn at `x` pixels into the box's text area, as the box last
// painted itself.
int CharacterAt(QLineEdit* box, int x) {
    box->repaint();
    return box->cursorPositionAt(QPoint(box->contentsRect().left() + x, box->height() / 2));
}

// Where, from the box's left edge, the first character gives way to the second.
int FirstBoundary(QLineEdit* box) {
    box->repaint();
    for (int x = 0; x < box->width(); ++x) {
        if (box->cursorPositionAt(QPoint(x, box->height() / 2)) >= 1) return x;
    }
    return -1;
}

// The same boundary in a box of the same size and font that holds only the first character,
// so has nothing to scroll.
int FirstBoundaryAlone(QLineEdit* like, const QString& text) {
    QLineEdit alone;
    alone.setReadOnly(true);
    alone.setFont(like->font());
    alone.setFixedSize(like->size());
    alone.setText(text.left(1));
    alone.show();
    if (!QTest::qWaitForWindowExposed(&alone)) return -2;
    return FirstBoundary(&alone);
}

}  // namespace

class TestTextBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textShownFromItsStart_data();
    void textShownFromItsStart();
    void expressionKeepsNewestCharacterInView();
    void expressionHasNoLengthLimit();

private:
    frmMain& w() { return *shown_->window; }

    QTemporaryDir programFolder_;
    ModalWatch watch_;
    std::unique_ptr<ShownWindow> shown_;
};

void TestTextBoxes::initTestCase() {
    QVERIFY(programFolder_.isValid());
    QVERIFY(InstallLibrary(programFolder_.path()));
    platform::SetProgramDirectoryForTesting(programFolder_.path());
}

void TestTextBoxes::init() {
    watch_.take();
    shown_ = std::make_unique<ShownWindow>();
    QVERIFY(shown_->open());
}

void TestTextBoxes::cleanup() {
    shown_.reset();
    QVERIFY2(watch_.empty(),
             qPrintable(QStringLiteral("unexpected modal window: ") + watch_.describe()));
}

void TestTextBoxes::textShownFromItsStart_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    const QString paren = QStringLiteral("左右括号数目不匹配，请检查。");
    const QString operand = QStringLiteral("运算符操作数不匹配，请检查。");
    const QString divZero = QStringLiteral("除数不能为零，请检查。");
    for (const bool compact : {false, true}) {
        const char* layout = compact ? "compact" : "full";
        const QString result = QString::fromLatin1(compact ? "txtshow2(1)" : "Txtshow1(1)");
        const QString operandBox = QString::fromLatin1(compact ? "txtshow2(0)" : "Txtshow1(0)");
        QTest::addRow("%s, parenthesis error", layout) << "(1=" << compact << result << paren;
        QTest::addRow("%s, operand error", layout) << "1+=" << compact << result << operand;
        QTest::addRow("%s, division by zero", layout) << "7/0=" << compact << result << divZero;
        QTest::addRow("%s, an error after a value", layout)
            << "1=(=" << compact << result << operand;
        QTest::addRow("%s, eight digits", layout)
            << "12345678" << compact << operandBox << QStringLiteral("12345678");
    }
}

void TestTextBoxes::textShownFromItsStart() {
    QFETCH(QString, keys);
    QFETCH(bool, compact);
    QFETCH(QString, box);
    QFETCH(QString, text);
    if (compact) QTest::mouseClick(w().Check1, Qt::LeftButton);
    PressKeys(w(), keys);
    QLineEdit* shown = Box(w(), box.toLatin1().constData());
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->text(), text);
    // The first character stands whole at the box's left edge, where it would stand alone.
    QCOMPARE(FirstBoundary(shown), FirstBoundaryAlone(shown, text));
}

void TestTextBoxes::expressionKeepsNewestCharacterInView() {
    QLineEdit* text1 = w().Text1;
    QString typed;
    for (int i = 0; i < 12; ++i) typed += QStringLiteral("12345678+");
    typed += QStringLiteral("9");
    PressKeys(w(), typed);
    QCOMPARE(text1->text(), typed);
    QVERIFY(CharacterAt(text1, 3) > 0);
    // The newest character is the last one drawn before the right edge.
    QCOMPARE(CharacterAt(text1, text1->contentsRect().width() - 3), typed.size());
}

void TestTextBoxes::expressionHasNoLengthLimit() {
    // Typing this many keys one by one would take minutes; the box starts with the text typed
    // so far, and the keys go on from there.
    QString typed;
    while (typed.size() <= 40000) typed += QStringLiteral("12345678*");
    w().Text1->setText(typed);
    PressKeys(w(), QStringLiteral("9"));
    typed += QLatin1Char('9');
    QCOMPARE(w().Text1->text().size(), typed.size());
    QVERIFY(w().Text1->text() == typed);
    // ← takes the newest character at that length too.
    PressKey(w(), 18);
    QCOMPARE(w().Text1->text().size(), typed.size() - 1);
    QVERIFY(w().Text1->text().endsWith(QStringLiteral("12345678*")));
}

QTEST_MAIN(TestTextBoxes)
#include "text_boxes_test.moc"
