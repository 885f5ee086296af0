#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "twips.h"

namespace platform {

namespace {

// The window manager's frame is known only after it has framed the window; until then the
// height of the last frame seen stands in for it.
int g_frameGuess = 0;

class OuterHeightKeeper : public QObject {
public:
    explicit OuterHeightKeeper(QWidget* window) : QObject(window) {
        window->installEventFilter(this);
    }

    void setTarget(QWidget* window, int pixels) {
        target_ = pixels;
        apply(window);
    }
    int target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                apply(static_cast<QWidget*>(watched));
                break;
            default:
                break;
        }
        return false;
    }

private:
    void apply(QWidget* window) {
        if (target_ <= 0) return;
        int frame = window->frameGeometry().height() - window->height();
        if (frame > 0) {
            g_frameGuess = frame;
        } else {
            frame = g_frameGuess;
        }
        const int client = target_ - frame;
        if (client > 0 && window->height() != client) window->setFixedHeight(client);
    }

    int target_ = 0;
};

OuterHeightKeeper* KeeperOf(QWidget* window) {
    // dynamic_cast, not findChild: without Q_OBJECT, findChild would match any child.
    for (QObject* child : window->children()) {
        if (auto* keeper = dynamic_cast<OuterHeightKeeper*>(child)) return keeper;
    }
    return new OuterHeightKeeper(window);
}

// Centres a window's frame on the screen. The frame is known only once the window manager has
// framed the window, so the window is centred on a guess before it maps and again, once, when
// its frame first shows; later moves are the user's own.
class CentreKeeper : public QObject {
public:
    explicit CentreKeeper(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    void centre(QWidget* window) {
        framed_ = false;
        place(window, window->windowFlags() & Qt::FramelessWindowHint ? 0 : g_frameGuess);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (framed_) return false;
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize: {
                auto* window = static_cast<QWidget*>(watched);
                const int frame = window->frameGeometry().height() - window->height();
                if (frame > 0 && window->isVisible()) {
                    framed_ = true;
                    place(window, frame);
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    static void place(QWidget* window, int frameHeight) {
        const QScreen* screen = window->screen();
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        const QRect frame = window->frameGeometry();
        const int sideFrames = frame.width() - window->width();
        const int width = window->width() + std::max(sideFrames, 0);
        // The outer height the window is being kept at, when it has one: its client area may
        // not have caught up with it yet.
        int height = window->height() + frameHeight;
        for (QObject* child : window->children()) {
            if (auto* keeper = dynamic_cast<OuterHeightKeeper*>(child)) {
                if (keeper->target() > 0) height = keeper->target();
            }
        }
        const QRect area = screen->availableGeometry();
        const QPoint centre = area.center();
        // On a screen smaller than the window the title bar and the menus stay within reach:
        // the frame's top-left corner is kept on the screen, and the rest runs off its far edges.
        const int left = std::max(centre.x() - (width - 1) / 2, area.left());
        const int top = std::max(centre.y() - (height - 1) / 2, area.top());
        // move() places the frame's top-left corner.
        window->move(left, top);
    }

    bool framed_ = false;
};

}  // namespace

void CentreOnScreen(QWidget* window) {
    CentreKeeper* keeper = nullptr;
    for (QObject* child : window->children()) {
        if (auto* found = dynamic_cast<CentreKeeper*>(child)) keeper = found;
    }
    if (keeper == nullptr) keeper = new CentreKeeper(window);
    keeper->centre(window);
}

void SetOuterHeight(QWidget* window, int twips) { KeeperOf(window)->setTarget(window, Twips(twips)); }

}  // namespace platform
