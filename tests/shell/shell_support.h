// What the shell tests share: a main window started from a settings file of the test's own,
// a reader for that file, and a driver for modal windows that runs inside their exec loop.
#ifndef TESSEL_TESTS_SHELL_SUPPORT_H
#define TESSEL_TESTS_SHELL_SUPPORT_H

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "shell/frm_main_lifecycle.h"
#include "shell/module1.h"
#include "window/frm_main.h"

namespace shelltest {

// The keys of section "settings" as "key=value", sorted and blank-separated; "" for no file.
inline QString SettingsSection(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QStringList pairs;
    bool inSection = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QStringLiteral("[settings]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals < 0) continue;
        pairs << line.left(equals).trimmed() + QLatin1Char('=') + line.mid(equals + 1).trimmed();
    }
    pairs.sort();
    return pairs.join(QLatin1Char(' '));
}

// "b=2 a=1" as SettingsSection gives it: "a=1 b=2".
inline QString Sorted(const QString& pairs) {
    QStringList list = pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    list.sort();
    return list.join(QLatin1Char(' '));
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// A main window created as start-up creates it, reading `ini` (no file when null) from a fresh
// folder, with the settings variables as they are before any load.
class MainWindow {
public:
    explicit MainWindow(const QByteArray& ini = QByteArray()) {
        path = dir.filePath(QStringLiteral("settings.ini"));
        if (!ini.isNull()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) file.write(ini);
        }
        SettingsPath = QFile::encodeName(path);
        TransparentOn = kFlagOff;
        TransparentDeep = 0;
        SmallFormOn = kFlagOff;
        ConnectMainWindowHandlers();
        form.reset(new frmMain());
    }

    frmMain* operator->() const { return form.get(); }
    frmMain* get() const { return form.get(); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<frmMain> form;
};

// Both panels sit either in the full layout or in the compact one.
inline bool IsCompact(frmMain* form) {
    return form->Picture1->x() == -8000 && form->Picture2->x() == 8;
}
inline bool IsFull(frmMain* form) {
    return form->Picture1->x() == 8 && form->Picture2->x() == -8000;
}

// Runs `action` on the first visible modal window of class T, from inside its modal loop. A
// window the action leaves open is closed so that a missing close fails the test instead of
// hanging it. Keep the driver alive across the call that opens the window.
template <typename T>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T*)> action) : action_(std::move(action)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    bool ran() const { return ran_; }
    bool leftOpen() const { return leftOpen_; }

private:
    void poll() {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible()) return;
        timer_.stop();
        ran_ = true;
        QPointer<T> guard(window);
        action_(window);
        if (guard != nullptr && guard->isVisible()) {
            leftOpen_ = true;
            guard->close();
        }
    }

    std::function<void(T*)> action_;
    QTimer timer_;
    bool ran_ = false;
    bool leftOpen_ = false;
};

// Records and closes every modal window that comes up while it lives.
class ModalSpy {
public:
    ModalSpy() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* window = QApplication::activeModalWidget();
            if (window == nullptr || !window->isVisible()) return;
            seen << QString::fromLatin1(window->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(window)) {
                dialog->reject();
            } else {
                window->close();
            }
        });
        timer_.start();
    }

    QStringList seen;

private:
    QTimer timer_;
};

}  // namespace shelltest

#endif
