#include "toolkit.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFile>
#include <QFontInfo>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QVector>
#include <algorithm>
#include <chrono>
#include <thread>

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

QIcon IconFromIco(const QString& path) {
    // QIcon(path) decodes every image and keeps the deepest of each size; a shallow image's
    // transparency mask is converted through colour tables that page in much of the maths
    // library at start. The file's directory gives each image's size and depth beforehand.
    QFile file(path);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.read(6 + 16 * 256) : QByteArray();
    const auto byte = [&data](int at) {
        return static_cast<unsigned>(static_cast<uchar>(data[at]));
    };
    const auto word = [&byte](int at) { return byte(at) | byte(at + 1) << 8; };
    if (data.size() < 6 || word(0) != 0 || word(2) != 1) return QIcon(path);
    const int count = static_cast<int>(word(4));
    if (count == 0 || data.size() < 6 + 16 * count) return QIcon(path);
    struct Choice {
        QSize size;
        unsigned depth;
        int index;
    };
    QVector<Choice> deepest;  // in the order the sizes first appear, as QIcon keeps them
    for (int i = 0; i < count; ++i) {
        const int entry = 6 + 16 * i;
        const QSize size(byte(entry) == 0 ? 256 : static_cast<int>(byte(entry)),
                         byte(entry + 1) == 0 ? 256 : static_cast<int>(byte(entry + 1)));
        const unsigned depth = word(entry + 6);
        if (depth == 0) return QIcon(path);  // told only by the image itself
        auto it = std::find_if(deepest.begin(), deepest.end(),
                               [&size](const Choice& c) { return c.size == size; });
        if (it == deepest.end()) {
            deepest.append({size, depth, i});
        } else if (depth > it->depth) {
            *it = {size, depth, i};
        }
    }
    QIcon icon;
    QImageReader reader(path);
    for (const Choice& choice : deepest) {
        QImage image;
        if (!reader.jumpToImage(choice.index) || !reader.read(&image) ||
            image.size() != choice.size) {
            return QIcon(path);
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DoEventsExceptInput() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void EndProgram() {
    QCoreApplication::quit();
}

}  // namespace platform
