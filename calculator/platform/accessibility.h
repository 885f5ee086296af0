// What assistive technology sees of the program's own controls, over Qt's accessibility layer.
#ifndef TESSEL_PLATFORM_ACCESSIBILITY_H
#define TESSEL_PLATFORM_ACCESSIBILITY_H

#include <functional>

class QAccessibleEvent;
class QObject;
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

// Asks a reader to speak the control's new text now, although it does not have the focus.
void Announce(QWidget* control);

// Also hands every event this module raises to `observer`: Qt drops them unless a reader's
// bridge is active, which a test on the offscreen platform cannot have.
void SetEventObserverForTesting(std::function<void(QAccessibleEvent*)> observer);

}  // namespace platform

#endif
