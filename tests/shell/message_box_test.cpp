// The message boxes the program shows: Chinese button texts as on the Chinese desktop, the
// default button, and how each key answers.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "platform/message_box.h"
#include "shell_support.h"

// Opens a message box for each table row, gives it one answer and checks the result that comes
// back. platform::MessageBox returns only once the box is answered, so a ModalDriver is set up
// first and its lambda works on the open box while the call waits. The lambda notes texts, icons
// and the default button before it answers, and the checks run on those notes after the call. The
// metatype declarations let the rows carry the two enums through addColumn and QFETCH.
Q_DECLARE_METATYPE(platform::MessageButtons)
Q_DECLARE_METATYPE(platform::MessageResult)

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void MessageBoxTest::answers_data() {
    using platform::MessageButtons;
    using platform::MessageResult;
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<QString>("answer");  // a key, or "click " and the button's text
    QTest::addColumn<MessageResult>("result");
    QTest::newRow("question, Enter takes the default Yes")
        << MessageButtons::YesNo << "Return" << MessageResult::Yes;
    QTest::newRow("question, Esc answers No")
        << MessageButtons::YesNo << "Escape" << MessageResult::No;
    QTest::newRow("question, Y") << MessageButtons::YesNo << "Y" << MessageResult::Yes;
    QTest::newRow("question, N") << MessageButtons::YesNo << "N" << MessageResult::No;
    QTest::newRow("question, click 否(N)")
        << MessageButtons::YesNo << "click 否(N)" << MessageResult::No;
    QTest::newRow("question, click 是(Y)")
        << MessageButtons::YesNo << "click 是(Y)" << MessageResult::Yes;
    QTest::newRow("error, Enter") << MessageButtons::Ok << "Return" << MessageResult::Ok;
    QTest::newRow("error, Esc") << MessageButtons::Ok << "Escape" << MessageResult::Ok;
    QTest::newRow("error, click 确定") << MessageButtons::Ok << "click 确定" << MessageResult::Ok;
}

void MessageBoxTest::answers() {
    QFETCH(platform::MessageButtons, buttons);
    QFETCH(QString, answer);
    QFETCH(platform::MessageResult, result);
    // The button set alone decides which icon is asked for and which texts are expected, so a row
    // needs no columns for them.
    const bool question = buttons == platform::MessageButtons::YesNo;
    QStringList texts;  // as shown, the access key's "&" taken out
    bool iconsOnButtons = false;
    QString defaultText;
    shelltest::ModalDriver<QMessageBox> driver([&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons()) {
            texts << button->text().remove(QLatin1Char('&'));
            iconsOnButtons = iconsOnButtons || !button->icon().isNull();
        }
        if (box->defaultButton() != nullptr) {
            defaultText = box->defaultButton()->text().remove(QLatin1Char('&'));
        }
        if (answer.startsWith(QLatin1String("click "))) {
            for (QAbstractButton* button : box->buttons()) {
                // "click " is six characters long, so mid(6) of "click 否(N)" leaves "否(N)",
                // compared with the text as shown, without its "&".
                if (button->text().remove(QLatin1Char('&')) == answer.mid(6)) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
            // No button had the wanted text: the box stays unanswered instead of taking "click
            // ..." for a key name.
            return;
        }
        const QKeySequence key = QKeySequence::fromString(answer);
        // The key goes to the box itself, not to a chosen button, so the box has to find the
        // button it belongs to.
        QTest::keyClick(box, static_cast<Qt::Key>(key[0].key()));
        // A letter presses its button with a short animation before the box answers.
        if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 1000)) return;
    });
    const platform::MessageIcon icon =
        question ? platform::MessageIcon::Question : platform::MessageIcon::Critical;
    const platform::MessageResult got = platform::MessageBox(
        QStringLiteral("你目前已经运行一个或者多个程序的实例。"), QStringLiteral("请选择"), icon, buttons);
    QVERIFY(driver.ran());
    QVERIFY(!driver.leftOpen());
    // Sorted because the order of buttons() is not under test; 否 (U+5426) comes before 是 (U+662F).
    texts.sort();
    if (question) {
        QCOMPARE(texts, QStringList({QStringLiteral("否(N)"), QStringLiteral("是(Y)")}));
        QCOMPARE(defaultText, QStringLiteral("是(Y)"));
    } else {
        QCOMPARE(texts, QStringList({QStringLiteral("确定")}));
    }
    QVERIFY(!iconsOnButtons);
    QCOMPARE(int(got), int(result));
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
