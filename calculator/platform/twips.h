// Positions and sizes are written in twips, as the layouts are drawn: 15 twips to a
// device-independent pixel. Qt's high-DPI scaling takes it from there.
#ifndef TESSEL_PLATFORM_TWIPS_H
#define TESSEL_PLATFORM_TWIPS_H

#include <QRect>
#include <cmath>

namespace platform {

constexpr int kTwipsPerPixel = 15;

inline int Twips(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

}  // namespace platform

#endif
