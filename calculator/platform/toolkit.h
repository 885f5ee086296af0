// Running the toolkit's events from inside a handler, waiting, and ending the program.
#ifndef TESSEL_PLATFORM_TOOLKIT_H
#define TESSEL_PLATFORM_TOOLKIT_H

namespace platform {

// Lets waiting events run but keeps input (keys, mouse) waiting for after the handler.
void DoEventsExceptInput();
// Blocks the calling (user-interface) thread.
void Sleep(int milliseconds);
// Ends the event loop; nothing is written and no other window is asked.
void EndProgram();

}  // namespace platform

#endif
