// The main window's load, activation and closing handlers.
#include "frm_main_lifecycle.h"

#include "frm_setting.h"
#include "frm_splash.h"
#include "module1.h"
#include "platform/run_time_error.h"
#include "platform/toolkit.h"
#include "platform/window_style.h"
#include "settings_file.h"
#include "window/frm_main.h"

namespace {

void Form_Load(frmMain&) {
    try {
        LoadSettings();
        ApplySettings(TransparentOn, TransparentDeep, SmallFormOn);
    } catch (const platform::RunTimeError&) {
        // A broken settings file falls back quietly; the level is never used while off.
        TransparentOn = kFlagOff;
        TransparentDeep = 255;
        SmallFormOn = kFlagOff;
    }
}

void Form_Activate(frmMain& form) {
    // SetWindowPos changes only the stacking order, so the zero position and size have no effect.
    platform::SetWindowPos(&form, platform::HWND_TOPMOST, 0, 0, 0, 0,
                           platform::SWP_NOMOVE | platform::SWP_NOSIZE);
}

void Form_QueryUnload(frmMain&) { platform::EndProgram(); }

}  // namespace

// The handlers are set on the class, not on one window, so no frmMain instance is needed here.
void ConnectMainWindowHandlers() {
    frmMain::Handlers handlers;
    handlers.load = Form_Load;
    handlers.activate = Form_Activate;
    handlers.queryUnload = Form_QueryUnload;
    handlers.settingsRequested = ShowSettingForm;
    handlers.aboutRequested = ShowSplashForm;
    frmMain::SetHandlers(handlers);
}
