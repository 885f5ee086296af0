// Where the settings file lives, and its reading at start and writing by OK.
#include "settings_file.h"

#include "module1.h"
#include "platform/conversions.h"
#include "platform/profile.h"
#include "platform/program_folders.h"

namespace {

const QString kSettingsSection = QStringLiteral("settings");
const QString kKeyTransparent = QStringLiteral("transparent");
const QString kKeyTransparentDeep = QStringLiteral("transparent_deep");
const QString kKeySmallForm = QStringLiteral("state_smallfrm");

}  // namespace

QByteArray ProgramSettingsPath;

void ChooseSettingsPlace(const QByteArray& programFolder) {
    SettingsPath = SettingsPathFor(programFolder);
    const QByteArray beside = SettingsPathIn(programFolder);
    ProgramSettingsPath = SettingsPath == beside ? QByteArray() : beside;
}

QByteArray SettingsPathFor(const QByteArray& programFolder) {
    // An installed copy's folder belongs to the package manager, also when root could write
    // there; a folder that cannot be written would lose the user's settings silently, and one
    // that someone else could change is no place to write (nor a link there to follow).
    if (!platform::IsInstalledCopy(programFolder) &&
        platform::FolderIsTrustedAndWritable(programFolder)) {
        return SettingsPathIn(programFolder);
    }
    const QByteArray userFolder = platform::UserConfigFolder();
    // Without a folder of the user's the settings are not stored at all.
    if (userFolder.isEmpty()) return {};
    return SettingsPathIn(userFolder);
}

QByteArray SettingsPathIn(const QByteArray& folder) {
    if (folder.endsWith('\\') || folder.endsWith('/')) return folder + "settings.ini";
    return folder + "/settings.ini";
}

QByteArray SettingsSourcePath() {
    // What OK stored last wins over the copy's own file, which is only a starting point.
    if (!SettingsPath.isEmpty() && platform::EntryExists(SettingsPath)) return SettingsPath;
    if (!ProgramSettingsPath.isEmpty() && platform::EntryExists(ProgramSettingsPath)) {
        return ProgramSettingsPath;
    }
    return SettingsPath;
}

void LoadSettings() {
    const QByteArray source = SettingsSourcePath();
    TransparentOn =
        platform::GetPrivateProfileIntA(kSettingsSection, kKeyTransparent, 0, source) != 0
            ? kFlagOn
            : kFlagOff;
    const int32_t deep =
        platform::GetPrivateProfileIntA(kSettingsSection, kKeyTransparentDeep, 0, source);
    TransparentDeep = platform::ToInt16(QString::number(deep).toDouble());
    SmallFormOn = platform::GetPrivateProfileIntA(kSettingsSection, kKeySmallForm, 0, source) != 0
                      ? kFlagOn
                      : kFlagOff;
}

bool StoreSettings(const QString& transparencyText, int16_t level, const QString& modeText,
                   QString* failure) {
    return platform::WritePrivateProfileStringA(kSettingsSection, kKeyTransparent,
                                                transparencyText, SettingsPath, failure) &&
           platform::WritePrivateProfileStringA(kSettingsSection, kKeyTransparentDeep,
                                                QString::number(level), SettingsPath, failure) &&
           platform::WritePrivateProfileStringA(kSettingsSection, kKeySmallForm, modeText,
                                                SettingsPath, failure);
}
