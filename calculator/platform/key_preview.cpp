#include "key_preview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <limits>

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

class MenuBarKeyboardStyle : public QProxyStyle {
   public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item != nullptr && widget != nullptr &&
            widget->hasFocus() && (item->state & State_Selected) != 0) {
            QStyleOptionMenuItem shown(*item);
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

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
        const bool repeat = key.isAutoRepeat() || (time != 0 && lastRelease_.key == key.key() &&
                                                   lastRelease_.time == time);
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

}  // namespace

void InstallKeyPreview(QWidget* window, std::function<void(int16_t keyAscii)> handler) {
    new KeyPreviewInstaller(window, std::move(handler));
}

void ShowMenuBarKeyboardMode(QMenuBar* bar) {
    // Over the application's style, whatever it is; the bar keeps it for its life.
    auto* style = new MenuBarKeyboardStyle;
    style->setParent(bar);
    bar->setStyle(style);
}

void FocusWindow(QWidget* window) {
    window->setFocusPolicy(Qt::StrongFocus);
    window->setFocus(Qt::OtherFocusReason);
}

}  // namespace platform
