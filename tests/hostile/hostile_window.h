// A calculator window for the library-fault suites: "=" pressed the way the keypad presses it,
// and a recorder that closes every modal box and keeps its title and text.
#ifndef TESTS_HOSTILE_HOSTILE_WINDOW_H
#define TESTS_HOSTILE_HOSTILE_WINDOW_H

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/key_group.h"
#include "platform/program_folders.h"
#include "shell/frm_main_lifecycle.h"
#include "shell/module1.h"
#include "window/frm_main.h"

namespace hostile {

struct BoxSeen {
    QString title;
    QString text;
    int errorNumber = -1;  // from "错误代号：N"
};

class ModalRecorder : public QObject {
public:
    ModalRecorder() {
        connect(&timer_, &QTimer::timeout, this, &ModalRecorder::poll);
        timer_.start(5);
    }
    QList<BoxSeen> take() {
        QList<BoxSeen> seen;
        seen.swap(seen_);
        return seen;
    }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == closing_) return;
        BoxSeen seen;
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) seen.text = box->text();
        static const QRegularExpression number(QStringLiteral("^错误代号：(-?\\d+)\r\n"));
        if (const auto match = number.match(seen.text); match.hasMatch()) {
            seen.errorNumber = match.captured(1).toInt();
        }
        seen_.append(seen);
        closing_ = modal;
        modal->close();
    }

    QTimer timer_;
    QList<BoxSeen> seen_;
    QPointer<QWidget> closing_;
};

// A shown window over an empty settings file, its library looked for in `programFolder`.
struct LibraryWindow {
    QTemporaryDir settingsFolder;
    QTemporaryDir programFolder;
    std::unique_ptr<frmMain> window;

    bool open() {
        if (!settingsFolder.isValid() || !programFolder.isValid()) return false;
        platform::SetProgramDirectoryForTesting(programFolder.path());
        SettingsPath = QFile::encodeName(settingsFolder.filePath(QStringLiteral("settings.ini")));
        ConnectMainWindowHandlers();
        window = std::make_unique<frmMain>();
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    QString libraryPath() const { return programFolder.filePath(QStringLiteral("libOrrin.so")); }

    // Puts `source`'s bytes at the library's path, replacing whatever stands there.
    bool install(const QString& source) {
        clear();
        return QFile::copy(source, libraryPath());
    }
    void clear() {
        const QString path = libraryPath();
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
    }

    // The expression box set directly, then "=" pressed and released as the keypad does.
    QString evaluate(const QString& expression) {
        window->Text1->setText(expression);
        window->Txtshow1[1]->setText(QStringLiteral("before"));
        window->cmdkey->setValue(19, true);
        window->cmdkey->setValue(19, false);
        return window->Txtshow1[1]->text();
    }
};

}  // namespace hostile

#endif
