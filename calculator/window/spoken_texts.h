// What a screen reader says for controls whose caption is missing, a symbol or a picture.
// Kept apart from the visible texts: none of these is ever drawn.
#ifndef TESSEL_WINDOW_SPOKEN_TEXTS_H
#define TESSEL_WINDOW_SPOKEN_TEXTS_H

#include <QString>

namespace spoken {

inline const QString kExpressionBox = QStringLiteral("表达式");
inline const QString kCompactToggle = QStringLiteral("缩小窗口");
inline const QString kAboutWindow = QStringLiteral("关于 Vantor");
inline const QString kAboutPicture = QStringLiteral("Vantor 图标");
inline const QString kTransparencyLevel = QStringLiteral("透明度");

}  // namespace spoken

#endif
