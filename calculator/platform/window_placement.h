// Where a window opens and how tall its frame is, both kept right once the window manager
// has framed it.
#ifndef TESSEL_PLATFORM_WINDOW_PLACEMENT_H
#define TESSEL_PLATFORM_WINDOW_PLACEMENT_H

class QWidget;

namespace platform {

// Opens the window centred on the screen, frame included, and keeps it there until the window
// manager has framed it.
void CentreOnScreen(QWidget* window);

// The window's outer height (title bar, menu bar and borders included), kept right once the
// window manager has framed the window.
void SetOuterHeight(QWidget* window, int twips);

}  // namespace platform

#endif
