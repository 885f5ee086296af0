/*
 * Each function is a single call into Qt or the standard library; during Sleep the calling thread
 * handles no events.
 */
#include "toolkit.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace platform {

void DoEventsExceptInput() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void EndProgram() {
    QCoreApplication::quit();
}

}  // namespace platform
