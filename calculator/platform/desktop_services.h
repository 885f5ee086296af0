// What the desktop does for us: the clipboard, and opening files and web addresses.
#ifndef TESSEL_PLATFORM_DESKTOP_SERVICES_H
#define TESSEL_PLATFORM_DESKTOP_SERVICES_H

#include <QString>

class QWidget;

namespace platform {

// The desktop's clipboard (not the X selection): emptied, or given a text.
void ClipboardClear();
void ClipboardSetText(const QString& text);

// Asks the desktop to open a file (verb "open", relative to `directory`) or a web address;
// here through QDesktopServices, which hands it to xdg-open.
void ShellOpen(QWidget* owner, const QString& verb, const QString& target,
               const QString& directory);

}  // namespace platform

#endif
