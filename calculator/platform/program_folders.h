// The program's version, its own folder, whether it is an installed copy, and the user's
// configuration folder.
#ifndef TESSEL_PLATFORM_PROGRAM_FOLDERS_H
#define TESSEL_PLATFORM_PROGRAM_FOLDERS_H

#include <QString>
#include <QVersionNumber>

namespace platform {

// The program's version numbers (major, minor, revision).
QVersionNumber ProgramVersion();

// The folder of the program's executable, without a trailing separator unless it is a root.
QString ProgramDirectory();
// Whether files can be created in `directory` (tried, not guessed from permission bits).
bool DirectoryIsWritable(const QString& directory);
// Whether `directory` holds an installed copy: the install step puts the file
// kInstalledMarkerName beside the program, a build or unpacked folder has none.
inline constexpr char kInstalledMarkerName[] = "installed-copy";
bool IsInstalledCopy(const QString& directory);
// This program's folder among the user's configuration folders ($XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config), created when missing; empty when there is none of the user's
// own (no home, or the folders belong to someone else).
QString UserConfigDirectory();
// Tests run the program's code from a scratch folder of their own.
void SetProgramDirectoryForTesting(const QString& directory);

}  // namespace platform

#endif
