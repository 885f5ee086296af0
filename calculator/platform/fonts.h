// The faces the layouts name: "宋体" mapped onto the fonts at hand, and the embedded caption font.
#ifndef TESSEL_PLATFORM_FONTS_H
#define TESSEL_PLATFORM_FONTS_H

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

}  // namespace platform

#endif
