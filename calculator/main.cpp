#include <QApplication>

#include "platform/toolkit.h"
#include "shell/module1.h"
#include "window/frm_main.h"

int main(int argc, char* argv[]) {
    platform::InitializeToolkit();
    // On Qt's native Wayland platform a window cannot keep itself on top, be translucent or
    // place itself; through XWayland it can. A platform the user names wins, and programs we
    // start (the help viewer, the browser) get the environment we were given.
    const bool choosePlatform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (choosePlatform) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    QApplication application(argc, argv);
    platform::RegisterCaptionFont();
    if (choosePlatform) qunsetenv("QT_QPA_PLATFORM");
    // Fixed, not taken from argv[0]: the user's settings folder must not depend on whether the
    // program was started through its link.
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    if (!AppMain()) return 0;
    const int code = QApplication::exec();
    delete MainForm();
    return code;
}
