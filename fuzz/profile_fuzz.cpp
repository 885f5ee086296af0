// libFuzzer target over the settings file: the input is the file's contents. The three keys are
// read, one is written, and the write must leave the other two reading as before; a write refused
// leaves the file byte for byte.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/profile.h"

namespace {

const QString& SettingsPath() {
    static const QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (!dir.isValid()) std::abort();
    return path;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& path = SettingsPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        const auto length = static_cast<qint64>(size);
        if (file.write(reinterpret_cast<const char*>(data), length) != length) std::abort();
    }

    const QString section = QStringLiteral("settings");
    const QString transparent = QStringLiteral("transparent");
    const QString deep = QStringLiteral("transparent_deep");
    const QString small = QStringLiteral("state_smallfrm");
    const auto read = [&](const QString& key) {
        return platform::GetPrivateProfileIntA(section, key, -7, path);
    };
    const int32_t transparentBefore = read(transparent);
    const int32_t smallBefore = read(small);
    static_cast<void>(read(deep));

    if (!platform::WritePrivateProfileStringA(section, deep, QStringLiteral("40"), path)) {
        // Refused only for a file the reader cannot see whole, and then left as it was.
        if (static_cast<qint64>(size) + 40 < platform::kProfileReadLimit) std::abort();
        if (Contents(path) != QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))) {
            std::abort();
        }
        return 0;
    }
    if (read(deep) != 40 || read(transparent) != transparentBefore || read(small) != smallBefore) {
        std::abort();
    }
    // Storing the same value again changes nothing.
    const QByteArray written = Contents(path);
    if (!platform::WritePrivateProfileStringA(section, deep, QStringLiteral("40"), path)) std::abort();
    if (Contents(path) != written) std::abort();
    return 0;
}
