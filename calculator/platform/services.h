// The toolkit and system services the windows need, over Qt and the standard library.
#ifndef TESSEL_PLATFORM_SERVICES_H
#define TESSEL_PLATFORM_SERVICES_H

#include <QString>
#include <QVersionNumber>
#include <cstdint>

class QWidget;

namespace platform {

// Before any widget exists: fonts the layouts name but the system may lack.
void InitializeToolkit();

// The embedded font that holds every character of the captions, at this path in the resources.
inline constexpr char kCaptionFontResource[] = ":/resources/caption_font.ttf";
// Once the application exists, before any window: registers the caption font and puts it after
// the default face, so that Chinese text never needs the system's large CJK font file. Returns
// the font's family, or an empty text when it could not be registered (the system's fonts then
// serve as before).
QString RegisterCaptionFont();

// Lets every waiting event run, from inside a handler.
void DoEvents();
// Lets waiting events run but keeps input (keys, mouse) waiting for after the handler.
void DoEventsExceptInput();
// Blocks the calling (user-interface) thread.
void Sleep(int milliseconds);
// Ends the event loop; nothing is written and no other window is asked.
void EndProgram();

enum class MessageIcon { Critical, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };
// A modal message box that stays above every always-on-top window of ours.
MessageResult MessageBox(const QString& text, const QString& title, MessageIcon icon,
                         MessageButtons buttons);

void ClipboardClear();
void ClipboardSetText(const QString& text);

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
// The platform's file name of a shared library: "libName.so", "Name.dll".
QString SharedLibraryFileName(const QString& name);
// Loads the library at `path` and binds `exportName`; raises a run-time error naming the file
// or the export when either is missing. A failed attempt leaves nothing behind.
void* BindLibraryExport(const QString& path, const char* exportName);

// The exact value of `value` rounded half away from zero to `decimals` places, in the general
// form: no grouping, no trailing zeros, "." as the separator, whole values below 2^53 in full,
// anything else in 15 significant digits, as 1.23456789012346E+20 from 10^15 on. Digits past
// the fifteenth are rounded together with the places, once. Raises the overflow error when
// `value` is not finite.
QString NumberToText(double value, int decimals);

// A double to the nearest 16-bit integer; raises the overflow error outside that range.
int16_t ToInt16(double value);

// Whether another instance of the program is running; the first call also marks this one as
// running, for as long as it lives.
bool PreviousInstance();

// Asks the desktop to open a file (verb "open", relative to `directory`) or a web address.
void ShellOpen(QWidget* owner, const QString& verb, const QString& target,
               const QString& directory);

}  // namespace platform

#endif
