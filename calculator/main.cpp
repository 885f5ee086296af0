#include <QApplication>

#include "platform/services.h"
#include "shell/module1.h"
#include "window/frm_main.h"

int main(int argc, char* argv[]) {
    platform::InitializeToolkit();
    QApplication application(argc, argv);
    platform::RegisterCaptionFont();
    // Fixed, not taken from argv[0]: the user's settings folder must not depend on whether the
    // program was started through its link.
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    if (!AppMain()) return 0;
    const int code = QApplication::exec();
    delete MainForm();
    return code;
}
