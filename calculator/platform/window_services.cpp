#include "window_services.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "twips.h"

namespace platform {

namespace {

// Sits on the QWindow, which sees each key once and before the focused child does.
class KeyPreviewFilter : public QObject {
public:
    KeyPreviewFilter(QObject* parent, std::function<void(int16_t)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            for (const QChar c : text) handler_(static_cast<int16_t>(c.unicode()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int16_t)> handler_;
};

// Installs the filter once the window has its QWindow.
class KeyPreviewInstaller : public QObject {
public:
    KeyPreviewInstaller(QWidget* window, std::function<void(int16_t)> handler)
        : QObject(window), handler_(std::move(handler)) {
        window->installEventFilter(this);
        if (window->windowHandle() != nullptr) install(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
            install(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    void install(QWidget* window) {
        QWindow* handle = window->windowHandle();
        if (handle == nullptr || handle == installedOn_) return;
        if (installedOn_ != nullptr) installedOn_->removeEventFilter(filter_);
        delete filter_;
        filter_ = new KeyPreviewFilter(this, handler_);
        handle->installEventFilter(filter_);
        installedOn_ = handle;
    }

    std::function<void(int16_t)> handler_;
    KeyPreviewFilter* filter_ = nullptr;
    QPointer<QWindow> installedOn_;
};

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

// X protocol wire format of DestroyNotify, so that no X development headers are needed.
constexpr quint8 kXDestroyNotify = 17;
struct XDestroyNotify {
    quint8 responseType;
    quint8 pad;
    quint16 sequence;
    quint32 event;
    quint32 window;
};

class OutsideDestroyWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit OutsideDestroyWatch(QWidget* window) : QObject(window), window_(window) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~OutsideDestroyWatch() override {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }
    OutsideDestroyWatch(const OutsideDestroyWatch&) = delete;
    OutsideDestroyWatch& operator=(const OutsideDestroyWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || window_ == nullptr) return false;
        const auto* event = static_cast<const XDestroyNotify*>(message);
        // Any client may send a look-alike notice (the top bit marks one); only the server's counts.
        if (event->responseType != kXDestroyNotify) return false;
        // The toolkit replaces a window itself when its flags change; by the time that old
        // window's notice comes, the widget holds another one, or none while hidden.
        const WId current = window_->internalWinId();
        if (current != 0 && event->window == current) QCoreApplication::quit();
        return false;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void EndWhenDestroyedOutside(QWidget* window) { new OutsideDestroyWatch(window); }

void CentreOnScreen(QWidget* window) {
    CentreKeeper* keeper = nullptr;
    for (QObject* child : window->children()) {
        if (auto* found = dynamic_cast<CentreKeeper*>(child)) keeper = found;
    }
    if (keeper == nullptr) keeper = new CentreKeeper(window);
    keeper->centre(window);
}

void InstallKeyPreview(QWidget* window, std::function<void(int16_t keyAscii)> handler) {
    new KeyPreviewInstaller(window, std::move(handler));
}

void FocusWindow(QWidget* window) {
    window->setFocusPolicy(Qt::StrongFocus);
    window->setFocus(Qt::OtherFocusReason);
}

void SetOuterHeight(QWidget* window, int twips) { KeeperOf(window)->setTarget(window, Twips(twips)); }


GraphicalCheckBox::GraphicalCheckBox(QWidget* parent) : QPushButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    // A user's click toggles between unchecked and checked, like the box it stands for.
    connect(this, &QPushButton::clicked, this, [this](bool checked) { setValue(checked ? 1 : 0); });
}

void GraphicalCheckBox::setValue(int value) {
    setChecked(value == 1);
    if (value == value_) return;
    value_ = value;
    emit Click();
}

}  // namespace platform
