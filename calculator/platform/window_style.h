// A window's extended style, opacity and stacking order, in the shape of the system calls the
// program makes. Over Qt: the layered bit is remembered per window, the alpha becomes the
// window's opacity, and topmost is the stays-on-top hint.
#ifndef TESSEL_PLATFORM_WINDOW_STYLE_H
#define TESSEL_PLATFORM_WINDOW_STYLE_H

#include <QPalette>
#include <cstdint>

class QWidget;

namespace platform {

constexpr int32_t GWL_EXSTYLE = -20;
constexpr int32_t WS_EX_LAYERED = 0x80000;
constexpr uint32_t LWA_ALPHA = 2;
constexpr intptr_t HWND_TOPMOST = -1;
constexpr intptr_t HWND_BOTTOM = 1;
constexpr uint32_t SWP_NOSIZE = 1;
constexpr uint32_t SWP_NOMOVE = 2;

// Here: GWL_EXSTYLE only, whose one bit WS_EX_LAYERED is a property kept on the widget.
int32_t GetWindowLongA(QWidget* window, int32_t index);
// Here: stores the extended style on the widget; only the layered bit is ever read.
int32_t SetWindowLongA(QWidget* window, int32_t index, int32_t value);
// Here: LWA_ALPHA only, as the window's opacity (alpha / 255). Takes effect only on a layered
// window, as the system's own call does.
bool SetLayeredWindowAttributes(QWidget* window, uint32_t colourKey, uint8_t alpha, uint32_t flags);
// Here: only the z-order, as the stays-on-top hint (sent to the window manager again at each
// call) and a raise or lower: HWND_TOPMOST joins the topmost band, HWND_BOTTOM leaves it for
// the bottom.
bool SetWindowPos(QWidget* window, intptr_t insertAfter, int x, int y, int cx, int cy,
                  uint32_t flags);

bool IsLayered(QWidget* window);
// The alpha last applied to a layered window, 255 otherwise.
int WindowAlpha(QWidget* window);
bool IsTopmost(QWidget* window);

// The light scheme the layouts' fixed caption colours are drawn for. A dark desktop palette
// would put the blue, red and green captions on dark faces, so the program's own windows keep
// this one and every other window follows the desktop.
QPalette LightPalette();
void KeepLightPalette(QWidget* window);

}  // namespace platform

#endif
