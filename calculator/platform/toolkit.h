// Starting the toolkit, and running its events from inside a handler.
#ifndef TESSEL_PLATFORM_TOOLKIT_H
#define TESSEL_PLATFORM_TOOLKIT_H

#include <QIcon>
#include <QString>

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

// The icon of an .ico file as QIcon(path) holds it, the deepest image of each size, with only
// those images decoded.
QIcon IconFromIco(const QString& path);

// Lets every waiting event run, from inside a handler.
void DoEvents();
// Lets waiting events run but keeps input (keys, mouse) waiting for after the handler.
void DoEventsExceptInput();
// Blocks the calling (user-interface) thread.
void Sleep(int milliseconds);
// Ends the event loop; nothing is written and no other window is asked.
void EndProgram();

}  // namespace platform

#endif
