// Steps the calculator window's tests share: a scratch program folder, pressing and typing keys,
// reading the boxes, and a watchdog that closes modal windows and remembers what they showed.
#ifndef TESTS_CALCULATOR_CALCULATOR_TEST_SUPPORT_H
#define TESTS_CALCULATOR_CALCULATOR_TEST_SUPPORT_H

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "platform/key_group.h"
#include "shell/frm_main_lifecycle.h"
#include "shell/module1.h"
#include "window/frm_main.h"

namespace calctest {

inline const QString kLibraryFileName = QStringLiteral("libOrrin.so");

// Copies the library built beside the tests into `directory` under the name the window loads.
inline bool InstallLibrary(const QString& directory) {
    const QString target = directory + QLatin1Char('/') + kLibraryFileName;
    QFile::remove(target);
    return QFile::copy(QStringLiteral(ORRIN_LIBRARY_FILE), target);
}

struct ModalSeen {
    QString objectName;
    QString title;
    QString text;  // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Closes every modal window shortly after it appears. What it closed stays on record until
// take(); a test that expects no modal window checks that the record is empty.
class ModalWatch : public QObject {
public:
    ModalWatch() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, &ModalWatch::poll);
        timer_.start();
    }

    QList<ModalSeen> take() {
        QList<ModalSeen> seen;
        seen.swap(seen_);
        return seen;
    }
    bool empty() const { return seen_.isEmpty(); }
    QString describe() const {
        QString text;
        for (const ModalSeen& seen : seen_) {
            text += QStringLiteral("[%1 \"%2\": %3] ").arg(seen.objectName, seen.title, seen.text);
        }
        return text;
    }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == closing_) return;
        ModalSeen seen;
        seen.objectName = modal->objectName();
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
        }
        seen_.append(seen);
        closing_ = modal;
        // As the user's close box would; a dialog that refuses is rejected.
        modal->close();
        if (closing_ != nullptr && closing_->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(closing_.data())) dialog->reject();
        }
    }

    QTimer timer_;
    QList<ModalSeen> seen_;
    QPointer<QWidget> closing_;
};

// The key index of a keypad character: digits, "+-*/", parentheses and "=".
inline int16_t KeyIndexOf(QChar c) {
    static const QString kOthers = QStringLiteral("+-*/()");
    if (c.isDigit()) return static_cast<int16_t>(c.digitValue());
    if (c == QLatin1Char('=')) return 19;
    const qsizetype other = kOthers.indexOf(c);
    return other < 0 ? int16_t{-1} : static_cast<int16_t>(11 + other);
}

inline platform::KeyButton* Key(frmMain& window, int index) {
    return window.findChild<platform::KeyButton*>(QStringLiteral("cmdkey(%1)").arg(index));
}

inline QLineEdit* Box(frmMain& window, const char* name) {
    return window.findChild<QLineEdit*>(QLatin1String(name));
}

inline QString BoxText(frmMain& window, const char* name) {
    QLineEdit* box = Box(window, name);
    return box != nullptr ? box->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// A left click on the key, as the user makes it.
inline void PressKey(frmMain& window, int index) {
    platform::KeyButton* key = Key(window, index);
    QVERIFY2(key != nullptr, qPrintable(QStringLiteral("no key %1").arg(index)));
    QTest::mouseClick(key, Qt::LeftButton);
}

// Clicks the keys of `chars` ("12+3=") one after another.
inline void PressKeys(frmMain& window, const QString& chars) {
    for (const QChar c : chars) {
        const int16_t index = KeyIndexOf(c);
        QVERIFY2(index >= 0, qPrintable(QStringLiteral("no key for '%1'").arg(c)));
        PressKey(window, index);
    }
}

// Types `chars` on the keyboard; each key flashes, so this takes 50 ms a character.
inline void TypeKeys(frmMain& window, const QString& chars) {
    for (const QChar c : chars) QTest::keyClick(window.windowHandle(), c.toLatin1());
}

// One calculator window over a scratch settings file, shown so that it has its QWindow.
struct ShownWindow {
    QTemporaryDir settingsFolder;
    std::unique_ptr<frmMain> window;

    bool open() {
        if (!settingsFolder.isValid()) return false;
        SettingsPath = QFile::encodeName(settingsFolder.filePath(QStringLiteral("settings.ini")));
        ConnectMainWindowHandlers();
        window = std::make_unique<frmMain>();
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

}  // namespace calctest

#endif
