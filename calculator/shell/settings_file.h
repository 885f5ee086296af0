// The settings file, "settings.ini": where it lives, what the start reads from it and what
// the settings dialog's OK stores in it. The values themselves live for the run in Module1's
// variables (module1.h): SettingsPath, TransparentOn, TransparentDeep and SmallFormOn.
#ifndef TESSEL_SHELL_SETTINGS_FILE_H
#define TESSEL_SHELL_SETTINGS_FILE_H

#include <QByteArray>
#include <QString>
#include <cstdint>

// The file beside the program when the settings are stored elsewhere, read at start while
// nothing is stored at SettingsPath yet; empty otherwise.
extern QByteArray ProgramSettingsPath;

// Fixes SettingsPath and ProgramSettingsPath for a program in `programFolder`; once, at start.
void ChooseSettingsPlace(const QByteArray& programFolder);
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

// Reads the three settings from SettingsSourcePath() into TransparentOn, TransparentDeep and
// SmallFormOn, in this order; a missing file, section or key reads as 0 (off, level 0, off). A
// stored level that is not a 16-bit number is the overflow error, raised to the caller (the
// main window's load handler, whose guard turns transparency and compact mode off).
void LoadSettings();

// Writes the three keys to SettingsPath, in this order, as the settings dialog's OK takes them:
// "transparent" as `transparencyText`, "transparent_deep" as `level` in decimal and
// "state_smallfrm" as `modeText`. Stops at the first write that fails and returns false with
// `failure` saying why, for the user to read.
bool StoreSettings(const QString& transparencyText, int16_t level, const QString& modeText,
                   QString* failure);

#endif
