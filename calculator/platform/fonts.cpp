#include "fonts.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QResource>

namespace platform {

void InitializeToolkit() {
    // A Song-style face for the layouts' "宋体": the embedded caption font first, then the
    // system's; without any the labels fall back to a sans face.
    QFont::insertSubstitutions(
        QStringLiteral("宋体"),
        {QStringLiteral(TESSEL_CAPTION_FONT_FAMILY), QStringLiteral("AR PL UMing CN"),
         QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK SC"),
         QStringLiteral("Noto Sans CJK SC")});
}

QString RegisterCaptionFont() {
    // Read in place from the program's image: only the pages of the glyphs drawn are touched.
    const QResource resource(QString::fromLatin1(kCaptionFontResource));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
        return QString();
    }
    const int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())));
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    if (family.isEmpty()) return QString();
    // Latin text keeps the face it had; Chinese finds the caption font before the system's.
    QFont font = QApplication::font();
    font.setFamilies({QFontInfo(font).family(), family});
    QApplication::setFont(font);
    return family;
}

}  // namespace platform
