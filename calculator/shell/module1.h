// Module1: start-up, the settings variables and the procedures that put settings into effect.
#ifndef TESSEL_SHELL_MODULE1_H
#define TESSEL_SHELL_MODULE1_H

#include <QByteArray>
#include <QString>
#include <cstdint>

class QWidget;

// Flags hold -1 for on and 0 for off; every test for on compares with -1.
constexpr int16_t kFlagOn = -1;
constexpr int16_t kFlagOff = 0;

// Where OK stores the settings, as the file system's bytes; empty when there is no such place.
extern QByteArray SettingsPath;
// The file beside the program when the settings are stored elsewhere, read at start while
// nothing is stored at SettingsPath yet; empty otherwise.
extern QByteArray ProgramSettingsPath;
extern int16_t TransparentOn;
extern int16_t TransparentDeep;  // 0 to 80, in the settings dialog's slider units
extern int16_t SmallFormOn;

// The settings file's section and keys.
inline const QString kSettingsSection = QStringLiteral("settings");
inline const QString kKeyTransparent = QStringLiteral("transparent");
inline const QString kKeyTransparentDeep = QStringLiteral("transparent_deep");
inline const QString kKeySmallForm = QStringLiteral("state_smallfrm");

// Start-up. Returns false when the user chose not to start another instance: no window exists
// then and the program ends.
bool AppMain();

// Beside the program when its folder holds no installed-copy marker (a build or portable copy),
// is trusted (see platform/trusted_path.h) and can be written; else in the user's
// configuration folder for this program; empty, so that nothing is stored, when the user has no
// such folder.
QByteArray SettingsPathFor(const QByteArray& programFolder);
// "settings.ini" in `folder`, without a doubled separator when it is a root.
QByteArray SettingsPathIn(const QByteArray& folder);
// The file the settings are read from at start: SettingsPath when something is there, else
// ProgramSettingsPath when something is there, else SettingsPath (nothing to read).
QByteArray SettingsSourcePath();

// Makes `window` layered with the given alpha (0-255); an alpha outside that is the overflow error.
void SetWindowAlpha(QWidget* window, int16_t alpha);
// |level x 2.55 - 255|, to the nearest integer.
int16_t AlphaForLevel(int16_t level);

// Puts three settings into effect: the settings dialog's controls, the main window's alpha and
// its compact-mode check box. Failures go to the caller.
void ApplySettings(int16_t on, int16_t level, int16_t small);

#endif
