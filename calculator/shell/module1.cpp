#include "module1.h"

#include <cmath>

#include "frm_main_lifecycle.h"
#include "frm_setting.h"
#include "platform/conversions.h"
#include "platform/dialog_controls.h"
#include "platform/instance.h"
#include "platform/message_box.h"
#include "platform/program_folders.h"
#include "platform/run_time_error.h"
#include "platform/outside_destroy.h"
#include "platform/window_placement.h"
#include "platform/window_style.h"
#include "window/frm_main.h"
#include "window/texts.h"

QByteArray SettingsPath;
QByteArray ProgramSettingsPath;
int16_t TransparentOn = kFlagOff;
int16_t TransparentDeep = 0;
int16_t SmallFormOn = kFlagOff;

bool AppMain() {
    if (platform::PreviousInstance()) {
        const platform::MessageResult answer =
            platform::MessageBox(texts::kInstanceQuestion, texts::kInstanceTitle,
                                 platform::MessageIcon::Question, platform::MessageButtons::YesNo);
        if (answer == platform::MessageResult::No) return false;
    }
    const QByteArray programFolder = platform::ProgramFolder();
    SettingsPath = SettingsPathFor(programFolder);
    const QByteArray beside = SettingsPathIn(programFolder);
    ProgramSettingsPath = SettingsPath == beside ? QByteArray() : beside;
    ConnectMainWindowHandlers();
    auto* form = new frmMain();  // runs its load handler; deleted by main() after the run
    platform::CentreOnScreen(form);
    platform::EndWhenDestroyedOutside(form);
    form->show();
    return true;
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

void SetWindowAlpha(QWidget* window, int16_t alpha) {
    const int32_t style = platform::GetWindowLongA(window, platform::GWL_EXSTYLE);
    platform::SetWindowLongA(window, platform::GWL_EXSTYLE, style | platform::WS_EX_LAYERED);
    if (alpha < 0 || alpha > 255) {
        throw platform::RunTimeError(platform::kErrorOverflow, QStringLiteral("溢出"));
    }
    platform::SetLayeredWindowAttributes(window, 0, static_cast<uint8_t>(alpha), platform::LWA_ALPHA);
}

int16_t AlphaForLevel(int16_t level) { return platform::ToInt16(std::fabs(level * 2.55 - 255.0)); }

void ApplySettings(int16_t on, int16_t level, int16_t small) {
    if (on == kFlagOn) {
        SettingForm()->Check1->setValue(1);
        SettingForm()->HScroll1->setValue(level);
        SetWindowAlpha(MainForm(), AlphaForLevel(level));
    } else {
        SettingForm()->Check1->setValue(0);
    }
    MainForm()->Check1->setValue(small == kFlagOn ? 1 : 0);
}
