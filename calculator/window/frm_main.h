// frmMain: the calculator window. One class over a few files by concern:
//   frm_main.cpp           controls, layouts and menus
//   frm_main_keys.cpp      what each key does, and the evaluation request
//   frm_main_keyboard.cpp  keyboard input, the key flash and the focus rule
//   frm_main_access.cpp    screen-reader names, and colours that survive a dark theme
// What happens when it loads, is activated and closes, and what its Options and About commands
// open, belong to start-up, which sets them through SetHandlers: the window knows neither.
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

    QLineEdit* Text1 = nullptr;
    QLineEdit* Txtshow1[2] = {};
    QLineEdit* txtshow2[2] = {};
    platform::GraphicalCheckBox* Check1 = nullptr;
    QWidget* Picture1 = nullptr;
    QWidget* Picture2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    platform::KeyGroup* cmdkey = nullptr;

    QMenu* edits = nullptr;
    QMenu* optis = nullptr;
    QMenu* helps = nullptr;
    QAction* edit[5] = {};
    QAction* opti[2] = {};
    QAction* help[5] = {};
    QAction* webpage1 = nullptr;
    QAction* webpage2 = nullptr;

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
