// Ten thousand "=" presses through the real calculator window (offscreen, in this process), with
// valid, failing and very deep expressions; each result box checked and resident memory printed
// at the start, the middle and the end. Exits non-zero on a wrong result or when the memory at
// the end has grown more than the allowance above the middle.
//
//   tessel_soak [presses] [allowance KiB]      defaults: 10000 2048
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/key_group.h"
#include "platform/program_folders.h"
#include "platform/fonts.h"
#include "rss.h"
#include "shell/frm_main_lifecycle.h"
#include "shell/module1.h"
#include "window/frm_main.h"

namespace {

struct Press {
    QString expression;
    QString shown;
};

QString Nested(int depth, const QString& inner) {
    return QString(depth, QLatin1Char('(')) + inner + QString(depth, QLatin1Char(')'));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::InitializeToolkit();
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    const long presses = args.size() > 1 ? args[1].toLong() : 10000;
    const long allowanceKiB = args.size() > 2 ? args[2].toLong() : 2048;
    if (presses < 2) {
        std::fprintf(stderr, "usage: tessel_soak [presses >= 2] [allowance KiB]\n");
        return 2;
    }

    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid()) return 2;
    SettingsPath = QFile::encodeName(settingsFolder.filePath(QStringLiteral("settings.ini")));
    platform::SetProgramDirectoryForTesting(QFileInfo(QStringLiteral(ORRIN_LIBRARY_PATH)).absolutePath());

    const QString divZero = QStringLiteral("除数不能为零，请检查。");
    const QString paren = QStringLiteral("左右括号数目不匹配，请检查。");
    const QString operand = QStringLiteral("运算符操作数不匹配，请检查。");
    const std::vector<Press> everyday = {
        {QStringLiteral("1+2*3"), QStringLiteral("7")},
        {QStringLiteral("10/3"), QStringLiteral("3.3333")},
        {QStringLiteral("((2+3)*(4-1))/5"), QStringLiteral("3")},
        {QStringLiteral("12345678*87654321"), QStringLiteral("1082152022374638")},
        {QStringLiteral("7/0"), divZero},
        {QStringLiteral("(1+2"), paren},
        {QStringLiteral("5+*3"), operand},
        {QStringLiteral("2/3-1"), QStringLiteral("-0.3333")},
    };
    const std::vector<Press> deep = {
        {Nested(10000, QStringLiteral("1+2")), QStringLiteral("3")},
        {QString(10000, QLatin1Char('(')) + QStringLiteral("1"), paren},
    };

    ConnectMainWindowHandlers();
    frmMain window;
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        if (wait.elapsed() > 10000) {
            std::fprintf(stderr, "the window did not show\n");
            return 2;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    long wrong = 0;
    const auto press = [&](long i) {
        const Press& p = i % 1000 == 999 ? deep[static_cast<std::size_t>((i / 1000) % 2)]
                                         : everyday[static_cast<std::size_t>(i % 8)];
        window.Text1->setText(p.expression);
        window.cmdkey->setValue(19, true);
        window.cmdkey->setValue(19, false);
        if (window.Txtshow1[1]->text() != p.shown && wrong++ < 5) {
            std::fprintf(stderr, "press %ld: %s gave \"%s\"\n", i, qPrintable(p.expression.left(40)),
                         qPrintable(window.Txtshow1[1]->text()));
        }
        // Let painting and deferred deletions run as the user's event loop would.
        if (i % 50 == 0) QApplication::processEvents();
    };

    // The first press binds the library; the start figure is taken after it.
    press(0);
    QApplication::processEvents();
    const long start = soak::ResidentKiB();
    QElapsedTimer clock;
    clock.start();
    const long half = presses / 2;
    for (long i = 1; i < half; ++i) press(i);
    QApplication::processEvents();
    const long middle = soak::ResidentKiB();
    for (long i = half; i < presses; ++i) press(i);
    QApplication::processEvents();
    const long end = soak::ResidentKiB();

    std::printf("tessel_soak: %ld presses in %.2f s (%.0f us a press)\n", presses,
                static_cast<double>(clock.elapsed()) / 1000.0,
                static_cast<double>(clock.elapsed()) * 1000.0 / static_cast<double>(presses));
    std::printf("wrong results: %ld\n", wrong);
    const bool flat = soak::ResidentStayedFlat(start, middle, end, allowanceKiB);
    return wrong == 0 && flat ? 0 : 1;
}
