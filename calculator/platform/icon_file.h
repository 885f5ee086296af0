// Reading the program's .ico files.
#ifndef TESSEL_PLATFORM_ICON_FILE_H
#define TESSEL_PLATFORM_ICON_FILE_H

#include <QIcon>
#include <QString>

namespace platform {

// The icon of an .ico file as QIcon(path) holds it, the deepest image of each size, with only
// those images decoded.
QIcon IconFromIco(const QString& path);

}  // namespace platform

#endif
