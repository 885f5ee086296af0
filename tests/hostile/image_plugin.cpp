// An image-format plugin, as anyone could put in a folder the toolkit looks for plugins in:
// loading it runs its code, which leaves a line in the file TESSEL_HOSTILE_PLUGIN_MARK names.
#include <QImageIOPlugin>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

__attribute__((constructor)) void MarkLoaded() {
    const char* const mark = std::getenv("TESSEL_HOSTILE_PLUGIN_MARK");
    if (mark == nullptr) return;
    if (FILE* file = std::fopen(mark, "a")) {
        std::fprintf(file, "loaded by uid %d\n", static_cast<int>(::getuid()));
        std::fclose(file);
    }
}

}  // namespace

class HostileImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "image_plugin.json")

public:
    Capabilities capabilities(QIODevice*, const QByteArray&) const override { return {}; }
    QImageIOHandler* create(QIODevice*, const QByteArray&) const override { return nullptr; }
};

#include "image_plugin.moc"
