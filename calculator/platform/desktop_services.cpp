/*
 * Hands clipboard changes and open requests to the desktop through Qt, reporting no failure to the
 * caller.
 */
#include "desktop_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>

namespace platform {

void ClipboardClear() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}

void ClipboardSetText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void ShellOpen(QWidget* owner, const QString& verb, const QString& target,
               const QString& directory) {
    Q_UNUSED(owner);
    Q_UNUSED(verb);  // "open" and the default verb both mean the desktop's handler here
    const QUrl url(target);
    // A drive path such as C:/a.txt would parse as a URL with scheme "c", so absolute paths are
    // kept out; a plain "a.txt" has no scheme and also goes on as a file.
    if (url.isValid() && !url.scheme().isEmpty() && !QFileInfo(target).isAbsolute()) {
        QDesktopServices::openUrl(url);
        return;
    }
    // filePath returns an absolute target unchanged, so the directory matters only for relative
    // ones.
    const QString path = directory.isEmpty() ? target : QDir(directory).filePath(target);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace platform
