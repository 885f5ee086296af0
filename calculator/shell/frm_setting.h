// frmSetting, "程序选项": the settings dialog with its live preview of transparency.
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

    QGroupBox* Frame1 = nullptr;
    platform::OptionButton* Option1 = nullptr;
    platform::OptionButton* Option2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    platform::CheckBox* Check1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    platform::ScrollBar* HScroll1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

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
