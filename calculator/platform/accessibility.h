// What assistive technology sees of the program's own controls, over Qt's accessibility layer.
#ifndef TESSEL_PLATFORM_ACCESSIBILITY_H
#define TESSEL_PLATFORM_ACCESSIBILITY_H

#include <functional>

class QAccessibleEvent;
class QObject;
class QScrollBar;
class QWidget;

namespace platform {

// Keypad keys report themselves as push buttons named by their accessible name and pressed as
// a click would; a container marked with HideWhileOutOfSight has no children and is invisible
// to a reader while it lies outside its parent. Safe to call more than once.
void InstallAccessibility();

// The panel keeps its place, state and events; only the accessibility tree loses it while it is
// moved outside its parent, and a reader is told when it leaves or comes back.
void HideWhileOutOfSight(QWidget* panel);
bool IsOutOfSight(const QWidget* panel);

// Drops the interface Qt may already hold for `object`, so that the next query builds it anew
// from what the object is now. Only for objects no reader has been shown yet.
void Reinterpret(QObject* object);

// Tab reaches the control, as a reader's user expects, while a click still leaves the focus
// where it was. A read-only box with the focus leaves the window's shortcuts to the window.
// Set before the control's panel is marked with HideWhileOutOfSight, which takes a panel's
// controls out of the Tab order while it is out of sight and moves the focus on from them.
void MakeTabStop(QWidget* control);

// Asks a reader to speak the control's text now, once, wherever the focus is. The message stays
// in the reader's view until the control's text next changes.
void Announce(QWidget* control);

// A level in percent: a reader hears its value on the scale of 0 to 100 %, whatever the
// slider's own range.
void ReadAsPercentLevel(QScrollBar* level);

// Also hands every event this module raises to `observer`: Qt drops them unless a reader's
// bridge is active, which a test on the offscreen platform cannot have.
void SetEventObserverForTesting(std::function<void(QAccessibleEvent*)> observer);

}  // namespace platform

#endif
