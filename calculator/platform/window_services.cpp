#include "window_services.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <limits>

#include "twips.h"

namespace platform {

namespace {

// Milliseconds on a clock that only goes forward, for comparing with the events' own times.
qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The menu bar in keyboard mode (Alt pressed and released) holds the focus, and an open menu is
// the active popup: keys typed then are the menus' own.
bool MenusHaveTheKeyboard() {
    return QApplication::activePopupWidget() != nullptr ||
           qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
}

// Sits on the QWindow, which sees each key once and before the focused child does.
class KeyPreviewFilter : public QObject {
public:
    KeyPreviewFilter(QObject* parent, std::function<void(int16_t)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
            return QObject::eventFilter(watched, event);
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // A screen reader's bridge holds each key back until the reader has seen it, then sends
        // a copy. The menu bar has already taken the Alt it holds back from the application's
        // own filter; the copy, after a slow reader's answer, would press Alt a second time
        // and take the menu bar straight out of keyboard mode again.
        if (!event->spontaneous() && (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta)) {
            return true;
        }
        NoteTime(key->timestamp());
        if (type == QEvent::KeyRelease) {
            lastRelease_ = {key->key(), key->timestamp()};
            return QObject::eventFilter(watched, event);
        }
        const QString text = key->text();
        if (text.isEmpty() || MenusHaveTheKeyboard() || MergedRepeat(*key)) {
            return QObject::eventFilter(watched, event);
        }
        ++depth_;
        for (const QChar c : text) handler_(static_cast<int16_t>(c.unicode()));
        if (--depth_ == 0) {
            handledUntil_ = NowMs();
            repeatsWaiting_.clear();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Release {
        int key = 0;
        quint64 time = 0;
    };

    // Maps the events' times onto NowMs(): the least delay seen is the one of an event handled
    // as it came. A jump far beyond it is the event clock's wrap or another clock.
    void NoteTime(quint64 time) {
        if (time == 0) return;
        const qint64 delay = NowMs() - static_cast<qint64>(time);
        if (!haveDelay_ || delay < delay_ || delay > delay_ + 10000) {
            delay_ = delay;
            haveDelay_ = true;
        }
    }

    // A held key repeats about 25 times a second and each press flashes for 50 ms: the
    // repeats would queue up behind the flashes and run on after the key is released. Of the
    // repeats that wait for one flash, only the first is handled. A repeat is what the toolkit
    // marks so, or a press that comes with the very time of the same key's release (the window
    // system repeats a key as a release and a press at once; the toolkit marks them only when
    // both have arrived together).
    bool MergedRepeat(const QKeyEvent& key) {
        const quint64 time = key.timestamp();
        const bool repeat = key.isAutoRepeat() ||
                            (time != 0 && lastRelease_.key == key.key() && lastRelease_.time == time);
        if (!repeat) return false;
        // Keys that reach the window while the handler runs (a screen reader's copies, sent
        // on as posted events) are queued by it: one repeat of a key may wait there.
        if (depth_ > 0) {
            if (repeatsWaiting_.contains(key.key())) return true;
            repeatsWaiting_.append(key.key());
            return false;
        }
        // Keys from the window system wait in its queue until the handler has returned; their
        // times tell which of them came while it ran.
        if (time == 0 || !haveDelay_) return false;
        const qint64 generated = static_cast<qint64>(time) + delay_;
        if (key.key() == keptKey_ && generated < keptBefore_) return true;
        if (generated < handledUntil_) {
            keptKey_ = key.key();
            keptBefore_ = handledUntil_;
        }
        return false;
    }

    std::function<void(int16_t)> handler_;
    Release lastRelease_;
    bool haveDelay_ = false;
    qint64 delay_ = 0;
    int depth_ = 0;              // handler calls under way
    QList<int> repeatsWaiting_;  // keys of repeats handed on while the handler runs
    qint64 handledUntil_ = std::numeric_limits<qint64>::min();  // when the last handler call ended
    int keptKey_ = 0;
    qint64 keptBefore_ = std::numeric_limits<qint64>::min();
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
            auto* window = static_cast<QWidget*>(watched);
            install(window);
            // The menu bar leaving keyboard mode gives the focus back to whoever had it, and
            // keeps it when nobody had: it would then take every key and come back with the
            // focus after each dialog. The window holds the focus while no control does, without
            // taking a focus policy, which would repaint it whole at each change of focus.
            if (window->focusWidget() == nullptr) window->setFocus(Qt::OtherFocusReason);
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
