#include <QApplication>
#include <cstdlib>

#include "platform/toolkit.h"
#include "shell/module1.h"
#include "window/frm_main.h"

namespace {

QtMessageHandler g_toolkitHandler = nullptr;

// A platform that cannot start (a Wayland one named where none runs, no display) is the
// user's setting, not a fault of ours: its message is shown and the program ends with a
// failure, without the abort and core dump the toolkit would leave.
void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_toolkitHandler != nullptr) g_toolkitHandler(type, context, text);
    if (type == QtFatalMsg) std::_Exit(EXIT_FAILURE);
}

}  // namespace

int main(int argc, char* argv[]) {
    platform::InitializeToolkit();
    // On Qt's native Wayland platform a window cannot keep itself on top, be translucent or
    // place itself; through XWayland it can. A platform the user names wins, and programs we
    // start (the help viewer, the browser) get the environment we were given.
    const bool choosePlatform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (choosePlatform) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    g_toolkitHandler = qInstallMessageHandler(StartupMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_toolkitHandler);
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
