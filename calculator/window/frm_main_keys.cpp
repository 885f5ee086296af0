// What each key does when it is pressed, and the guard that turns a failure into the
// run-time error box.
#include <QLineEdit>
#include <new>

#include "frm_main.h"
#include "key_table.h"
#include "platform/run_time_error.h"
#include "run_time_error_box.h"

namespace {

constexpr int kOperandDigits = 8;

void RemoveLastCharacter(QLineEdit* box) {
    QString text = box->text();
    text.chop(1);
    box->setText(text);
}

}  // namespace

void frmMain::cmdkey_Click(int16_t index) {
    try {
        RunKeyEffect(index);
    } catch (const platform::RunTimeError& error) {
        ShowRunTimeError(error);
    } catch (const std::bad_alloc&) {
        ShowRunTimeError(platform::RunTimeError(platform::kErrorOutOfMemory,
                                                QStringLiteral("内存不足")));
    } catch (...) {
        // Anything else would end the program through the event loop, the expression lost.
        ShowRunTimeError(platform::RunTimeError(platform::kErrorInternal,
                                                QStringLiteral("内部错误")));
    }
}

void frmMain::RunKeyEffect(int16_t index) {
    if (index >= 0 && index <= 9) {
        // The limit counts the current operand only: a ninth digit changes neither box, yet after
        // "12345678+" eight more fit.
        if (Txtshow1[0]->text().size() >= kOperandDigits) return;
        const QString digit(QLatin1Char(keys::kKeys[index].writes));
        Txtshow1[0]->setText(Txtshow1[0]->text() + digit);
        Text1->setText(Text1->text() + digit);
        return;
    }
    switch (index) {
        case keys::kPlus:
        case keys::kMinus:
        case keys::kTimes:
        case keys::kDivide:
            Text1->setText(Text1->text() + QLatin1Char(keys::kKeys[index].writes));
            Txtshow1[0]->setText(QString());
            break;
        case keys::kOpenParen:
        case keys::kCloseParen:
            Text1->setText(Text1->text() + QLatin1Char(keys::kKeys[index].writes));
            break;
        case keys::kClearEntry:
            Text1->setText(QString());
            Txtshow1[0]->setText(QString());
            Txtshow1[1]->setText(QString());
            break;
        case keys::kBackspace:
            if (Text1->text().isEmpty()) break;
            RemoveLastCharacter(Text1);
            // After "12+" the operand box is already empty, so only Text1 loses a character.
            if (!Txtshow1[0]->text().isEmpty()) RemoveLastCharacter(Txtshow1[0]);
            break;
        case keys::kEquals:
            EvaluateExpressionRequest();
            break;
        default:  // the point key, and anything else
            break;
    }
}
