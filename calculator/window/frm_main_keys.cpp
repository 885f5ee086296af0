#include <QByteArray>
#include <QLineEdit>
#include <new>

#include "frm_main.h"
#include "key_table.h"
#include "orrin/orrin.h"
#include "platform/conversions.h"
#include "platform/library_binding.h"
#include "platform/message_box.h"
#include "platform/program_folders.h"
#include "platform/run_time_error.h"
#include "texts.h"

namespace {

constexpr int kOperandDigits = 8;

// The export as the window calls it: its declared type promises no exception, and a call
// through that type would end the program at once should a library break the promise.
using OrrinCall = int32_t(ORRIN_CALL*)(const char* expression, double* result);

// Bound at the first evaluation that finds the library, then kept for the run.
OrrinCall g_orrin = nullptr;

OrrinCall BindOrrin() {
    if (g_orrin == nullptr) {
        // By absolute path in the program's own folder: a bare name would let the system's
        // search path choose which file runs.
        const QString path = platform::ProgramDirectory() + QStringLiteral("/") +
                             platform::SharedLibraryFileName(QStringLiteral("Orrin"));
        g_orrin = reinterpret_cast<OrrinCall>(platform::BindLibraryExport(path, "Orrin"));
    }
    return g_orrin;
}

void RemoveLastCharacter(QLineEdit* box) {
    QString text = box->text();
    text.chop(1);
    box->setText(text);
}

void ShowRunTimeError(const platform::RunTimeError& error) {
    platform::MessageBox(texts::kErrorNumberPrefix + QString::number(error.number()) +
                             QStringLiteral("\r\n") + texts::kErrorDescriptionPrefix +
                             error.description(),
                         texts::kErrorTitle, platform::MessageIcon::Critical,
                         platform::MessageButtons::Ok);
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
            if (!Txtshow1[0]->text().isEmpty()) RemoveLastCharacter(Txtshow1[0]);
            break;
        case keys::kEquals:
            EvaluateExpressionRequest();
            break;
        default:  // the point key, and anything else
            break;
    }
}

void frmMain::EvaluateExpressionRequest() {
    if (Text1->text().isEmpty()) return;
    Txtshow1[1]->setText(QString());
    // Only digits, operators and parentheses reach the box: one byte each.
    const QByteArray request = Text1->text().toLatin1() + '#';
    double result = 0.0;
    const OrrinCall orrin = BindOrrin();
    int32_t status = STATUS_RUNNING;
    try {
        status = orrin(request.constData(), &result);
    } catch (...) {
        // The library promises never to throw across its export; one that does broke this
        // call only, and the next "=" calls it again.
        throw platform::RunTimeError(platform::kErrorInternal,
                                     QStringLiteral("计算库 %1 引发了异常")
                                         .arg(platform::SharedLibraryFileName(QStringLiteral("Orrin"))));
    }
    switch (status) {
        case STATUS_OK:
            Txtshow1[1]->setText(platform::NumberToText(result, 4));
            break;
        case STATUS_DIV_ZERO:
            Txtshow1[1]->setText(texts::kDivZero);
            break;
        case STATUS_PAREN_MISMATCH:
            Txtshow1[1]->setText(texts::kParenMismatch);
            break;
        case STATUS_OPERAND_MISMATCH:
            Txtshow1[1]->setText(texts::kOperandMismatch);
            break;
        default:
            break;
    }
    AnnounceResult();
}
