// The main window destroyed by another client.
#ifndef TESSEL_PLATFORM_OUTSIDE_DESTROY_H
#define TESSEL_PLATFORM_OUTSIDE_DESTROY_H

class QWidget;

namespace platform {

// Ends the program when `window`'s native window is destroyed by someone else (another
// client destroying it, as xdotool windowclose does); nothing would show the program again.
void EndWhenDestroyedOutside(QWidget* window);

}  // namespace platform

#endif
