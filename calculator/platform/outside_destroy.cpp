#include "outside_destroy.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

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

}  // namespace platform
