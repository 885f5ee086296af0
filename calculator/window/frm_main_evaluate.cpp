// The evaluation request: the expression handed to the library, bound at the first "=", and
// what its answer puts in the result box.
#include <QByteArray>
#include <QLineEdit>

#include "frm_main.h"
#include "orrin/orrin.h"
#include "platform/conversions.h"
#include "platform/library_binding.h"
#include "platform/program_folders.h"
#include "platform/run_time_error.h"
#include "texts.h"

namespace {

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

}  // namespace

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
