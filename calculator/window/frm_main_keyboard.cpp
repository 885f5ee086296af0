#include <QEvent>
#include <QLineEdit>

#include "frm_main.h"
#include "key_table.h"
#include "platform/key_group.h"
#include "platform/toolkit.h"
#include "platform/key_preview.h"

namespace {
int g_flashMilliseconds = 50;
}

void frmMain::Form_KeyPress(int16_t keyAscii) {
    const int16_t index = keys::KeyForCharacter(keyAscii);
    if (index >= 0) keysend(index);
}

void frmMain::keysend(int16_t index) {
    // A key pressed while a flash lets waiting events run would flash inside this one, and
    // fast typing would nest flashes until the stack runs out. Input from the display stays
    // waiting during a flash, in order with the rest of the input (a copy shortcut typed after
    // the keys); a key pressed by other means meanwhile waits its turn here.
    // Keys still waiting when the window has closed belong to no window any more.
    if (!isVisible()) return;
    waitingKeys_.push_back(index);
    if (flashing_) return;
    struct Flashing {
        bool& on;
        ~Flashing() { on = false; }
    } flashing{flashing_ = true};
    while (!waitingKeys_.empty() && isVisible()) {
        const int16_t next = waitingKeys_.front();
        waitingKeys_.pop_front();
        FlashKey(next);
    }
}

void frmMain::FlashKey(int16_t index) {
    // A key typed twice in a row while still flashing would otherwise press a pressed key,
    // which raises nothing, and the second character would be lost.
    if (cmdkey->value(index)) cmdkey->setValue(index, false);
    cmdkey->setValue(index, true);
    platform::DoEventsExceptInput();  // paints the key pressed
    platform::Sleep(g_flashMilliseconds);
    cmdkey->setValue(index, false);
}

void frmMain::SetFlashTimeForTesting(int milliseconds) { g_flashMilliseconds = milliseconds; }

void frmMain::cmdkey_MouseUp(int16_t index) { cmdkey->setValue(index, false); }

void frmMain::Text1_GotFocus() { platform::FocusWindow(this); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::FocusIn) Text1_GotFocus();
    return QMainWindow::eventFilter(watched, event);
}
