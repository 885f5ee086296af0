// Preloaded into a real Tessel process: once the main window is on screen, reports on standard
// error how the toolkit was set up, as the user's arguments could change it, and closes the
// window as its close box would.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

QWidget* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmMain")) return widget;
    }
    return nullptr;
}

void Poll(QTimer* timer) {
    QWidget* window = MainWindow();
    if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr ||
        !window->windowHandle()->isExposed()) {
        return;
    }
    timer->stop();
    const auto* closing = window->findChild<QAbstractButton*>(QStringLiteral("cmdkey(16)"));
    std::fprintf(stderr, "probe: platform %s direction %s key %s arguments %lld\n",
                 qPrintable(QGuiApplication::platformName()),
                 QGuiApplication::isRightToLeft() ? "rtl" : "ltr",
                 closing == nullptr ? "missing" : closing->isRightToLeft() ? "rtl" : "ltr",
                 static_cast<long long>(QCoreApplication::arguments().size()));
    std::fflush(stderr);
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

void StartProbe() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] { Poll(timer); });
    timer->start(10);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
