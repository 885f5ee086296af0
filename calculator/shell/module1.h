// Module1: start-up, the settings variables and the procedures that put settings into effect.
#ifndef TESSEL_SHELL_MODULE1_H
#define TESSEL_SHELL_MODULE1_H

#include <QByteArray>
#include <cstdint>

class QWidget;

// Flags hold -1 for on and 0 for off; every test for on compares with -1.
constexpr int16_t kFlagOn = -1;
constexpr int16_t kFlagOff = 0;

// The settings in force for the run; settings_file.h says where they come from and go.
// SettingsPath: where OK stores them, as the file system's bytes; empty when there is no such
// place.
extern QByteArray SettingsPath;
extern int16_t TransparentOn;
extern int16_t TransparentDeep;  // 0 to 80, in the settings dialog's slider units
extern int16_t SmallFormOn;

// Start-up. Returns false when the user chose not to start another instance: no window exists
// then and the program ends.
bool AppMain();

// Makes `window` layered with the given alpha (0-255); an alpha outside that is the overflow error.
void SetWindowAlpha(QWidget* window, int16_t alpha);
// |level x 2.55 - 255|, to the nearest integer.
int16_t AlphaForLevel(int16_t level);

// Puts three settings into effect: the settings dialog's controls, the main window's alpha and
// its compact-mode check box. Failures go to the caller.
void ApplySettings(int16_t on, int16_t level, int16_t small);

#endif
