#include <QApplication>

#include "platform/services.h"
#include "shell/module1.h"
#include "window/frm_main.h"

int main(int argc, char* argv[]) {
    platform::InitializeToolkit();
    QApplication application(argc, argv);
    if (!AppMain()) return 0;
    const int code = QApplication::exec();
    delete MainForm();
    return code;
}
