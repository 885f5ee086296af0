// The program's version, its own folder, whether it is an installed copy, and the user's
// configuration folder.
//
// Folders come as bytes, the file system's own names: a name that is not UTF-8 would come back
// from text as another name, of no folder or of a look-alike one.
#ifndef TESSEL_PLATFORM_PROGRAM_FOLDERS_H
#define TESSEL_PLATFORM_PROGRAM_FOLDERS_H

#include <QByteArray>
#include <QString>
#include <QVersionNumber>

namespace platform {

// The program's version numbers (major, minor, revision).
QVersionNumber ProgramVersion();

// The folder of the program's executable, without a trailing separator unless it is a root.
QByteArray ProgramFolder();
// The same folder as text, for the calls that take text: a folder whose name is not UTF-8 comes
// as a name of this process's that reaches it.
QString ProgramDirectory();

// Whether `folder` is trusted (see trusted_path.h) and files can be made in it (tried, not
// guessed from permission bits).
bool FolderIsTrustedAndWritable(const QByteArray& folder);
// Whether `directory` holds an installed copy: the install step puts the file
// kInstalledMarkerName beside the program, a build or unpacked folder has none.
inline constexpr char kInstalledMarkerName[] = "installed-copy";
bool IsInstalledCopy(const QByteArray& folder);
// This program's folder among the user's configuration folders ($XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config), created (mode 0700) when missing; empty when there is none
// of the user's own that the user alone can change (no home, or folders of someone else's).
QByteArray UserConfigFolder();

// Tests run the program's code from a scratch folder of their own; empty for the real one.
void SetProgramDirectoryForTesting(const QString& directory);
void SetProgramFolderForTesting(const QByteArray& folder);

// Whether anything (a file, a folder, a link even to nothing) stands at `path`.
bool EntryExists(const QByteArray& path);

// `name` in `folder`, without a doubled separator.
QByteArray JoinedPath(const QByteArray& folder, const QByteArray& name);

}  // namespace platform

#endif
