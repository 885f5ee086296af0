// The box that reports a run-time error by its number and description.
#ifndef TESSEL_WINDOW_RUN_TIME_ERROR_BOX_H
#define TESSEL_WINDOW_RUN_TIME_ERROR_BOX_H

namespace platform {
class RunTimeError;
}  // namespace platform

// Shows `error` in a critical message box above every window of the program, and waits for OK.
void ShowRunTimeError(const platform::RunTimeError& error);

#endif
