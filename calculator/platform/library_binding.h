// Loading a shared library at run time and binding one of its exports.
#ifndef TESSEL_PLATFORM_LIBRARY_BINDING_H
#define TESSEL_PLATFORM_LIBRARY_BINDING_H

#include <QString>

namespace platform {

// The platform's file name of a shared library: "libName.so", "Name.dll".
QString SharedLibraryFileName(const QString& name);
// Loads the library at `path` and binds `exportName`; raises a run-time error naming the file
// or the export when either is missing. A failed attempt leaves nothing behind.
void* BindLibraryExport(const QString& path, const char* exportName);

}  // namespace platform

#endif
