#include "window_style.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace platform {

namespace {

constexpr char kExtendedStyle[] = "tesselExtendedStyle";

// A change made outside an X event may sit in the output buffer until the next event.
void Flush() { QGuiApplication::sync(); }

void SetStaysOnTop(QWidget* window, bool onTop) {
    // Changing the widget's flags would hide and re-create a shown window; the QWindow's flags
    // change the state in place.
    if (QWindow* handle = window->windowHandle(); handle != nullptr && window->isVisible()) {
        Qt::WindowFlags flags = handle->flags();
        flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
        if (flags == handle->flags()) {
            // Another client may have changed the state since (wmctrl -b remove,above), and Qt
            // tells the window manager only of flags that change. A detour through a flag that
            // Qt does not pass on to X11 makes it send the whole state once more.
            handle->setFlags(flags ^ Qt::WindowContextHelpButtonHint);
        }
        handle->setFlags(flags);
        window->overrideWindowFlags(flags);
    } else {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

}  // namespace

int32_t GetWindowLongA(QWidget* window, int32_t index) {
    if (window == nullptr || index != GWL_EXSTYLE) return 0;
    return window->property(kExtendedStyle).toInt();
}

int32_t SetWindowLongA(QWidget* window, int32_t index, int32_t value) {
    if (window == nullptr || index != GWL_EXSTYLE) return 0;
    const int32_t previous = GetWindowLongA(window, index);
    window->setProperty(kExtendedStyle, value);
    return previous;
}

bool SetLayeredWindowAttributes(QWidget* window, uint32_t, uint8_t alpha, uint32_t flags) {
    if (window == nullptr || !IsLayered(window) || (flags & LWA_ALPHA) == 0) return false;
    window->setWindowOpacity(alpha / 255.0);
    Flush();
    return true;
}

bool SetWindowPos(QWidget* window, intptr_t insertAfter, int, int, int, int, uint32_t) {
    if (window == nullptr) return false;
    if (insertAfter == HWND_TOPMOST) {
        SetStaysOnTop(window, true);
        window->raise();
    } else if (insertAfter == HWND_BOTTOM) {
        // lower() alone keeps an on-top window above normal ones.
        SetStaysOnTop(window, false);
        window->lower();
    }
    Flush();
    return true;
}

bool IsLayered(QWidget* window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

int WindowAlpha(QWidget* window) {
    if (!IsLayered(window)) return 255;
    return static_cast<int>(std::lround(window->windowOpacity() * 255.0));
}

bool IsTopmost(QWidget* window) { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

QPalette LightPalette() {
    const QColor face(239, 239, 239);
    QPalette palette(face, face);
    // Dark enough for the version line drawn in it (over the about picture) and for white
    // selected text.
    palette.setColor(QPalette::Highlight, QColor(0, 90, 158));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0, 0, 238));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(110, 110, 110));
    // Every role set, so that no role falls through to a desktop palette set later.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (r == QPalette::NoRole) continue;
            palette.setBrush(g, r, palette.brush(g, r));
        }
    }
    return palette;
}

void KeepLightPalette(QWidget* window) { window->setPalette(LightPalette()); }

}  // namespace platform
