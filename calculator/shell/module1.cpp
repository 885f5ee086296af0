/*
 * Starts the program and puts the transparency and compact settings into effect on the windows.
 * AppMain asks about a running instance, prepares the settings place and the handlers, then
 * creates and shows the main window. ApplySettings goes through the controls of both windows and
 * turns a level into an alpha with AlphaForLevel, which SetWindowAlpha then checks and applies.
 */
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
#include "settings_file.h"
#include "window/frm_main.h"
#include "window/texts.h"

QByteArray SettingsPath;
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
    // Both calls come before the window is created, because frmMain's constructor already runs the
    // load handler.
    ChooseSettingsPlace(platform::ProgramFolder());
    ConnectMainWindowHandlers();
    auto* form = new frmMain();  // runs its load handler; deleted by main() after the run
    platform::CentreOnScreen(form);
    platform::EndWhenDestroyedOutside(form);
    form->show();
    return true;
}

void SetWindowAlpha(QWidget* window, int16_t alpha) {
    const int32_t style = platform::GetWindowLongA(window, platform::GWL_EXSTYLE);
    platform::SetWindowLongA(window, platform::GWL_EXSTYLE, style | platform::WS_EX_LAYERED);
    if (alpha < 0 || alpha > 255) {
        throw platform::RunTimeError(platform::kErrorOverflow, QStringLiteral("溢出"));
    }
    platform::SetLayeredWindowAttributes(window, 0, static_cast<uint8_t>(alpha), platform::LWA_ALPHA);
}

// Level 0 gives 255, fully opaque; level 80 gives |204 - 255| = 51, the faintest the slider
// reaches.
int16_t AlphaForLevel(int16_t level) { return platform::ToInt16(std::fabs(level * 2.55 - 255.0)); }

// The main window must exist. A level of 201 would give alpha 258 and so the overflow error.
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
