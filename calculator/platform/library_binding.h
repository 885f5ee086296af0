// Loading a shared library at run time and binding one of its exports.
#ifndef TESSEL_PLATFORM_LIBRARY_BINDING_H
#define TESSEL_PLATFORM_LIBRARY_BINDING_H

#include <QString>

namespace platform {

// The platform's file name of a shared library: "libName.so", "Name.dll".
QString SharedLibraryFileName(const QString& name);
// Loads the library at `path` and binds `exportName`; raises a run-time error naming the file
// or the export when either is missing, or saying why the file is refused: it or a folder on
// its way can be changed by someone other than this user or root, or it is no library the
// loader can map. Exactly the file checked is loaded, and nothing its code throws leaves this
// call. A failed attempt leaves nothing behind that a later one would pick up.
void* BindLibraryExport(const QString& path, const char* exportName);

}  // namespace platform

#endif
