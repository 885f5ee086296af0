// Preloaded into a real Tessel process to watch it from inside without changing it: reports on
// standard error when the main window is on screen, with its alpha and layout; then, when
// TESSEL_PROBE_EVALUATE holds an expression, presses "=" on it and reports the result box; when
// TESSEL_PROBE_OK is set, opens the settings dialog from the Options menu and presses OK (and
// reports the box that says the settings could not be stored, if one comes); and
// finally closes the main window as the user's close box would.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

enum class Step { WaitForWindow, Evaluating, Evaluated, WaitForDialog, WaitForDialogClosed, Closing };

QWidget* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmMain")) return widget;
    }
    return nullptr;
}

void Report(const QString& line) {
    std::fprintf(stderr, "probe: %s\n", qPrintable(line));
    std::fflush(stderr);
}

class Probe : public QObject {
public:
    explicit Probe(QObject* parent) : QObject(parent) {
        clock_.start();
        connect(&timer_, &QTimer::timeout, this, &Probe::poll);
        timer_.start(10);
    }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* window = MainWindow();
        switch (step_) {
            case Step::WaitForWindow: {
                if (modal != nullptr) {
                    Report(QStringLiteral("unexpected modal \"%1\"").arg(modal->windowTitle()));
                    modal->close();
                    return;
                }
                if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr ||
                    !window->windowHandle()->isExposed()) {
                    return;
                }
                auto* check = window->findChild<QAbstractButton*>(QStringLiteral("Check1"));
                Report(QStringLiteral("shown after %1 ms alpha %2 compact %3")
                           .arg(clock_.elapsed())
                           .arg(std::lround(window->windowOpacity() * 255.0))
                           .arg(check != nullptr && check->isChecked() ? 1 : 0));
                if (qEnvironmentVariableIsSet("TESSEL_PROBE_EVALUATE")) {
                    // From the event loop: an error box runs its own, and this timer does not
                    // fire again inside its own handler.
                    step_ = Step::Evaluating;
                    QMetaObject::invokeMethod(
                        this, [this, target = QPointer<QWidget>(window)] { Evaluate(target); },
                        Qt::QueuedConnection);
                    return;
                }
                proceed(window);
                return;
            }
            case Step::Evaluating:
                if (modal != nullptr && modal != closing_) {
                    Report(QStringLiteral("unexpected modal \"%1\"").arg(modal->windowTitle()));
                    closing_ = modal;
                    modal->close();
                }
                return;
            case Step::Evaluated:
                if (modal == nullptr && window != nullptr) proceed(window);
                return;
            case Step::WaitForDialog: {
                if (modal == nullptr) return;
                auto* ok = modal->findChild<QPushButton*>(QStringLiteral("Command1"));
                if (modal->objectName() != QLatin1String("frmSetting") || ok == nullptr) {
                    Report(QStringLiteral("unexpected modal \"%1\"").arg(modal->windowTitle()));
                    modal->close();
                    return;
                }
                // From the event loop: a box that OK raises runs its own, where this timer fires.
                QMetaObject::invokeMethod(ok, &QPushButton::click, Qt::QueuedConnection);
                step_ = Step::WaitForDialogClosed;
                return;
            }
            case Step::WaitForDialogClosed: {
                // OK tells when it could not store the settings: reported, then closed.
                if (auto* box = qobject_cast<QMessageBox*>(modal);
                    box != nullptr && box != closing_) {
                    Report(
                        QStringLiteral("store refused \"%1\"")
                            .arg(box->text().replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
                    closing_ = box;
                    box->accept();
                    return;
                }
                if (modal != nullptr || window == nullptr) return;
                auto* check = window->findChild<QAbstractButton*>(QStringLiteral("Check1"));
                Report(QStringLiteral("ok pressed alpha %1 compact %2")
                           .arg(std::lround(window->windowOpacity() * 255.0))
                           .arg(check != nullptr && check->isChecked() ? 1 : 0));
                close(window);
                return;
            }
            case Step::Closing:
                return;
        }
    }

    // Opens the settings dialog and presses its OK when asked to, else closes the window.
    void proceed(QWidget* window) {
        if (qEnvironmentVariableIsSet("TESSEL_PROBE_OK")) {
            auto* options = window->findChild<QAction*>(QStringLiteral("opti(1)"));
            if (options == nullptr) {
                Report(QStringLiteral("no Options menu item"));
                close(window);
                return;
            }
            // From the event loop, not from inside this timer: the dialog runs its own.
            QMetaObject::invokeMethod(options, &QAction::trigger, Qt::QueuedConnection);
            step_ = Step::WaitForDialog;
        } else {
            close(window);
        }
    }

    // A modal error box is reported by the polls inside its loop, and closed.
    void Evaluate(QWidget* window) {
        if (window == nullptr) return;
        auto* expression = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
        auto* result = window->findChild<QLineEdit*>(QStringLiteral("Txtshow1(1)"));
        auto* equals = window->findChild<QAbstractButton*>(QStringLiteral("cmdkey(19)"));
        if (expression == nullptr || result == nullptr || equals == nullptr) {
            Report(QStringLiteral("unexpected window without its boxes"));
            step_ = Step::Evaluated;
            return;
        }
        expression->setText(qEnvironmentVariable("TESSEL_PROBE_EVALUATE"));
        // Pressed and released as the mouse does; the key's state belongs to its group.
        const QPointF inside(equals->width() / 2.0, equals->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, inside, equals->mapToGlobal(inside), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(equals, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, equals->mapToGlobal(inside),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(equals, &release);
        Report(QStringLiteral("result \"%1\"").arg(result->text()));
        step_ = Step::Evaluated;
    }

    void close(QWidget* window) {
        step_ = Step::Closing;
        timer_.stop();
        Report(QStringLiteral("closing"));
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }

    QTimer timer_;
    QElapsedTimer clock_;
    QPointer<QWidget> closing_;
    Step step_ = Step::WaitForWindow;
};

void StartProbe() {
    // Only in the program's GUI application; the tools that start it are left alone.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    new Probe(QCoreApplication::instance());  // goes with the application
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
