// Window-level services: key preview, the outer height, check boxes whose click also fires when
// code sets their value, and the window's alpha and stacking order.
#ifndef TESSEL_PLATFORM_WINDOW_SERVICES_H
#define TESSEL_PLATFORM_WINDOW_SERVICES_H

#include <QObject>
#include <QPushButton>
#include <cstdint>
#include <functional>

class QWidget;
class QWindow;

namespace platform {

// Calls `handler` with the code of every character typed into `window`, before the focused
// control sees it. The character is never swallowed. Keys typed while the menu bar has the
// keyboard or a menu is open are the menus' alone, and of the repeats of a held key that pile up
// while the handler runs only one is handed on. The window holds the keyboard focus itself
// while none of its controls does.
void InstallKeyPreview(QWidget* window, std::function<void(int16_t keyAscii)> handler);

// Ends the program when `window`'s native window is destroyed by someone else (another
// client destroying it, as xdotool windowclose does); nothing would show the program again.
void EndWhenDestroyedOutside(QWidget* window);

// Gives the focus to the window itself rather than to any of its controls.
void FocusWindow(QWidget* window);

// Opens the window centred on the screen, frame included, and keeps it there until the window
// manager has framed it.
void CentreOnScreen(QWidget* window);

// The window's outer height (title bar, menu bar and borders included), kept right once the
// window manager has framed the window.
void SetOuterHeight(QWidget* window, int twips);

// A check box in graphical style: a square toggle that shows a picture and stays pressed while
// checked. Value 0 unchecked, 1 checked, 2 grayed. Click fires on every change of the value.
class GraphicalCheckBox : public QPushButton {
    Q_OBJECT
public:
    explicit GraphicalCheckBox(QWidget* parent);

    int value() const { return value_; }
    void setValue(int value);

signals:
    void Click();

private:
    int value_ = 0;
};

}  // namespace platform

#endif
