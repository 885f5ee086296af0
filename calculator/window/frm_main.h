// frmMain: the calculator window. One class over a few files by concern:
//   frm_main.cpp           controls, layouts and menus
//   frm_main_keys.cpp      what each key does, and the guard that shows the error box
//   frm_main_evaluate.cpp  the evaluation request, and the library it binds at the first "="
//   frm_main_keyboard.cpp  keyboard input, the key flash and the focus rule
//   frm_main_access.cpp    screen-reader names, and colours that survive a dark theme
// What happens when it loads, is activated and closes, and what its Options and About commands
// open, belong to start-up, which sets them through SetHandlers: the window knows neither.
// The controls keep the names of the form they were laid out in (tests find them by these
// names); each member below says what it is and where it stands. Menu arrays count from 1,
// separators included, so slot 0 is unused and 3 is a separator.
#ifndef TESSEL_WINDOW_FRM_MAIN_H
#define TESSEL_WINDOW_FRM_MAIN_H

#include <QMainWindow>
#include <cstdint>
#include <deque>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace platform {
class GraphicalCheckBox;
class KeyGroup;
}  // namespace platform

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // Creating the window runs its load handler before it is shown.
    frmMain();
    ~frmMain() override;

    QLineEdit* Text1 = nullptr;                       // the whole expression, top row
    QLineEdit* Txtshow1[2] = {};                      // full panel: (0) operand, (1) result
    QLineEdit* txtshow2[2] = {};                      // compact strip: mirrors of Txtshow1
    platform::GraphicalCheckBox* Check1 = nullptr;    // square toggle right of Text1: compact
    QWidget* Picture1 = nullptr;                      // the full panel below Text1
    QWidget* Picture2 = nullptr;                      // the compact strip, off-window when unused
    QGroupBox* Frame1 = nullptr;                      // "操作区域", the keypad's frame, right half
    QLabel* Label1 = nullptr;                         // "当前操作数值" above Txtshow1(0)
    QLabel* Label2 = nullptr;                         // "结果" above Txtshow1(1)
    QLabel* Label3 = nullptr;                         // "当前操作" left of txtshow2(0)
    QLabel* Label4 = nullptr;                         // "结果" left of txtshow2(1)
    platform::KeyGroup* cmdkey = nullptr;             // the 20 keypad keys, by index (key_table.h)

    QMenu* edits = nullptr;                           // "编辑"
    QMenu* optis = nullptr;                           // "选项"
    QMenu* helps = nullptr;                           // "帮助"
    QAction* edit[5] = {};                            // 1 copy expression, 2 copy result, 4 clear; 0 unused
    QAction* opti[2] = {};                            // 1 settings dialog; 0 unused
    QAction* help[5] = {};                            // 1 help file, 2 about, 4 web submenu; 0 unused
    QAction* webpage1 = nullptr;                      // web submenu, first page
    QAction* webpage2 = nullptr;                      // web submenu, second page

    // Presses a key as the keyboard does: effect, flash, release.
    void keysend(int16_t index);
    // Tests type thousands of keys without waiting out each flash.
    static void SetFlashTimeForTesting(int milliseconds);

    // Start-up's answers to the window's moments and to its two menu requests. Set before the
    // window is created, since creating it runs the load handler; an empty one does nothing.
    struct Handlers {
        void (*load)(frmMain& form) = nullptr;
        void (*activate)(frmMain& form) = nullptr;
        void (*queryUnload)(frmMain& form) = nullptr;
        void (*settingsRequested)() = nullptr;  // Options > Program settings
        void (*aboutRequested)() = nullptr;     // Help > About
    };
    static void SetHandlers(const Handlers& handlers);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    void ConnectHandlers();
    void NameControlsForScreenReaders();
    void OrderTabStops();
    void KeepReadableOnAnyTheme();
    void AnnounceResult();

    void Form_Load();
    void Form_Activate();
    void Form_QueryUnload();
    void Form_KeyPress(int16_t keyAscii);

    void cmdkey_Click(int16_t index);
    void cmdkey_MouseUp(int16_t index);
    void Text1_GotFocus();
    void Check1_Click();
    void Txtshow1_Change(int16_t index);
    void edit_Click(int16_t index);
    void opti_Click(int16_t index);
    void help_Click(int16_t index);
    void webpage1_Click();
    void webpage2_Click();

    void RunKeyEffect(int16_t index);
    void EvaluateExpressionRequest();
    void FlashKey(int16_t index);

    // Keys typed while a flash lets waiting input run, handled in turn once it ends.
    std::deque<int16_t> waitingKeys_;
    bool flashing_ = false;
};

// The one main window of the run, or null before it exists.
frmMain* MainForm();

#endif
