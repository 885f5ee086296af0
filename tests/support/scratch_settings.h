// A scratch folder holding a settings file of given bytes, and of a given owner and mode when a
// test needs them: where the settings file tests start. The folder goes with the object.
#ifndef TESTS_SUPPORT_SCRATCH_SETTINGS_H
#define TESTS_SUPPORT_SCRATCH_SETTINGS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"

// Whom a scratch file is given to (root only).
struct FileOwner {
    uid_t user;
    gid_t group;
};

class ScratchSettings {
public:
    // Makes the folder and in it the file `name` (its folders too) holding `bytes`, or no file
    // without bytes; then gives the file to `owner` and sets its `mode`, each when given.
    explicit ScratchSettings(const std::optional<QByteArray>& bytes,
                             const QString& name = QStringLiteral("settings.ini"),
                             std::optional<mode_t> mode = std::nullopt,
                             std::optional<FileOwner> owner = std::nullopt)
        : path_(folder_.filePath(name)) {
        valid_ = folder_.isValid() && (!bytes || Make(*bytes, mode, owner));
    }

    // Whether everything asked for was made: check it before the test goes on.
    bool isValid() const { return valid_; }
    // The settings file's path, whether or not there is a file.
    QString path() const { return path_; }
    QString folder() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    bool Make(const QByteArray& bytes, std::optional<mode_t> mode, std::optional<FileOwner> owner) {
        const QByteArray native = QFile::encodeName(path_);
        return QDir().mkpath(QFileInfo(path_).path()) && WriteBytes(path_, bytes) &&
               (!owner || ::chown(native.constData(), owner->user, owner->group) == 0) &&
               (!mode || ::chmod(native.constData(), *mode) == 0);
    }

    QTemporaryDir folder_;
    QString path_;
    bool valid_ = false;
};

#endif  // TESTS_SUPPORT_SCRATCH_SETTINGS_H
