// frmSetting, "程序选项": the settings dialog with its live preview of transparency.
// The controls keep the names of the form they were laid out in (tests find them by these
// names; Check1 here is not the main window's); each says what it is and where it stands.
#ifndef TESSEL_SHELL_FRM_SETTING_H
#define TESSEL_SHELL_FRM_SETTING_H

#include <QDialog>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;

namespace platform {
class CheckBox;
class OptionButton;
class ScrollBar;
}  // namespace platform

class frmSetting : public QDialog {
    Q_OBJECT
public:
    // Creating the dialog runs its load step; it stays hidden until shown.
    explicit frmSetting(QWidget* parent);

    QGroupBox* Frame1 = nullptr;                 // "窗体模式", the window mode, top
    platform::OptionButton* Option1 = nullptr;   // full size at start
    platform::OptionButton* Option2 = nullptr;   // compact at start
    QGroupBox* Frame2 = nullptr;                 // "透明度设置", transparency, below
    platform::CheckBox* Check1 = nullptr;        // custom transparency on (1) or off (0)
    QLabel* Label1 = nullptr;                    // "0 %" at the slider's left end
    QLabel* Label2 = nullptr;                    // "80 %" at its right end
    platform::ScrollBar* HScroll1 = nullptr;     // the level slider, 0 to 80
    QLabel* Label3 = nullptr;                    // "当前值： " and the level, under it
    QPushButton* Command1 = nullptr;             // "确定", OK, bottom
    QPushButton* Command2 = nullptr;             // "取消", Cancel, beside it

    // The settings as they were when the dialog was created, for Cancel.
    int16_t SavedTransparentOn = 0;
    int16_t SavedTransparentDeep = 0;
    int16_t SavedSmallFormOn = 0;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Check1_Click();
    void HScroll1_Change();
    void Command1_Click();
    void Command2_Click();
    void Form_QueryUnload();
};

// The dialog, created hidden (its load step run) on first use after start-up or a close.
frmSetting* SettingForm();
// Shows the dialog modally; returns when it has closed.
void ShowSettingForm();

#endif
