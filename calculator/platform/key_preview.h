// The window's keyboard: every typed character seen before the focused control, and the focus
// held by the window itself.
#ifndef TESSEL_PLATFORM_KEY_PREVIEW_H
#define TESSEL_PLATFORM_KEY_PREVIEW_H

#include <cstdint>
#include <functional>

class QMenuBar;
class QWidget;

namespace platform {

// Calls `handler` with the code of every character typed into `window`, before the focused
// control sees it. The character is never swallowed. Keys typed while the menu bar has the
// keyboard or a menu is open are the menus' alone, and of the repeats of a held key that pile up
// while the handler runs only one is handed on. The window holds the keyboard focus itself
// while none of its controls does.
void InstallKeyPreview(QWidget* window, std::function<void(int16_t keyAscii)> handler);

// Gives the focus to the window itself rather than to any of its controls.
void FocusWindow(QWidget* window);

// Lets `bar` show that it has the keyboard after Alt: the menu the arrows are on is drawn
// selected, as when it is open. Some styles (Fusion among them) draw it only while open, so the
// user could not tell that typed keys now go to the menus.
void ShowMenuBarKeyboardMode(QMenuBar* bar);

}  // namespace platform

#endif
