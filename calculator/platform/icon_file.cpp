#include "icon_file.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QVector>
#include <algorithm>

namespace platform {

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

}  // namespace platform
