#include "frm_setting.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "module1.h"
#include "platform/accessibility.h"
#include "platform/dialog_controls.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/window_placement.h"
#include "platform/window_style.h"
#include "settings_file.h"
#include "window/frm_main.h"
#include "window/spoken_texts.h"
#include "window/texts.h"

namespace {

constexpr int kClientWidth = 5145;
constexpr int kClientHeight = 5220;

QPointer<frmSetting> g_settingForm;

template <typename Control>
Control* Placed(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(platform::TwipsRect(left, top, width, height));
    return control;
}

}  // namespace

frmSetting* SettingForm() {
    if (g_settingForm == nullptr) g_settingForm = new frmSetting(MainForm());
    return g_settingForm;
}

void ShowSettingForm() {
    // Centred on the screen, not on the main window as a dialog would be by default.
    platform::CentreOnScreen(SettingForm());
    SettingForm()->exec();
    // Back on top of the band of topmost windows, whether or not a window manager reactivates it.
    if (MainForm() != nullptr) MainForm()->activateWindow();
}

frmSetting::frmSetting(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(texts::kSettingCaption);
    // Fixed dialog border, no minimise or maximise button; not in the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(platform::Twips(kClientWidth), platform::Twips(kClientHeight));

    Frame1 = Placed(new QGroupBox(texts::kFrameWindowMode, this), "Frame1", 360, 240, 4335, 1455);
    Option1 = Placed(new platform::OptionButton(texts::kOptionDefaultSize, Frame1), "Option1", 240,
                     360, 3735, 255);
    Option2 = Placed(new platform::OptionButton(texts::kOptionCompact, Frame1), "Option2", 240, 840,
                     3735, 255);
    Frame2 = Placed(new QGroupBox(texts::kFrameTransparency, this), "Frame2", 360, 2040, 4335, 2295);
    Check1 = Placed(new platform::CheckBox(texts::kCheckTransparency, Frame2), "Check1", 240, 480,
                    3735, 255);
    Label1 = Placed(new QLabel(texts::kLevelMinimum, Frame2), "Label1", 240, 840, 495, 255);
    Label2 = Placed(new QLabel(texts::kLevelMaximum, Frame2), "Label2", 3720, 840, 495, 255);
    HScroll1 = Placed(new platform::ScrollBar(Frame2), "HScroll1", 240, 1200, 3855, 375);
    HScroll1->setRange(0, 80);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(5);
    HScroll1->setEnabled(false);
    Label3 = Placed(new QLabel(texts::kCurrentLevel, Frame2), "Label3", 1440, 1800, 1815, 255);
    Command1 = Placed(new QPushButton(texts::kOk, this), "Command1", 2160, 4560, 1215, 495);
    Command2 = Placed(new QPushButton(texts::kCancel, this), "Command2", 3480, 4560, 1215, 495);
    // Neither button answers Enter or Esc on its own.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
    platform::KeepLightPalette(this);
    // The captions are placed for this face and size; a desktop's larger font would cut them off.
    setFont(QFont(texts::kLabelFont, 9));
    // Named by itself: a reader takes a label's relation over the name, and Label3 shows the
    // value, not what the slider sets.
    HScroll1->setAccessibleName(spoken::kTransparencyLevel);
    platform::ReadAsPercentLevel(HScroll1);

    // Frames and labels keep their place in the tab order but never take the focus, so the
    // dialog opens on Option1. Qt orders only widgets that take the focus: they are ordered
    // first and then let go of it.
    QWidget* const order[] = {Frame1,   Frame2,   Option1, Option2, Check1, HScroll1,
                              Command1, Command2, Label1,  Label2,  Label3};
    QWidget* const neverFocused[] = {Frame1, Frame2, Label1, Label2, Label3};
    for (QWidget* widget : neverFocused) widget->setFocusPolicy(Qt::TabFocus);
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    for (QWidget* widget : neverFocused) widget->setFocusPolicy(Qt::NoFocus);

    connect(Check1, &platform::CheckBox::Click, this, &frmSetting::Check1_Click);
    connect(HScroll1, &platform::ScrollBar::Change, this, &frmSetting::HScroll1_Change);
    connect(HScroll1, &platform::ScrollBar::Scroll, this, &frmSetting::HScroll1_Change);
    connect(Command1, &QPushButton::clicked, this, &frmSetting::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSetting::Command2_Click);

    Form_Load();
}

void frmSetting::Form_Load() {
    platform::SetWindowPos(this, platform::HWND_TOPMOST, 0, 0, 0, 0,
                           platform::SWP_NOMOVE | platform::SWP_NOSIZE);
    SavedTransparentOn = TransparentOn;
    SavedTransparentDeep = TransparentDeep;
    SavedSmallFormOn = SmallFormOn;
    if (TransparentOn == kFlagOn) {
        Check1->setValue(1);
        HScroll1->setValue(TransparentDeep);
    } else {
        Check1->setValue(0);
    }
    if (SmallFormOn == kFlagOn) {
        Option2->setValue(true);
    }
}

void frmSetting::Check1_Click() {
    if (Check1->value() == 1) {
        HScroll1->setEnabled(true);
        SetWindowAlpha(MainForm(), AlphaForLevel(static_cast<int16_t>(HScroll1->value())));
    } else {
        HScroll1->setEnabled(false);
        SetWindowAlpha(MainForm(), 255);
    }
}

void frmSetting::HScroll1_Change() {
    Label3->setText(texts::kCurrentLevel + QString::number(HScroll1->value()) + QStringLiteral("%"));
    SetWindowAlpha(MainForm(), AlphaForLevel(static_cast<int16_t>(HScroll1->value())));
}

void frmSetting::Command1_Click() {
    QString modeText;
    if (Option2->value()) {
        SmallFormOn = kFlagOn;
        modeText = QStringLiteral("1");
    }
    if (Option1->value()) {
        SmallFormOn = kFlagOff;
        modeText = QStringLiteral("0");
    }
    QString transparencyText;
    if (Check1->value() == 1) {
        TransparentOn = kFlagOn;
        transparencyText = QStringLiteral("1");
    } else {
        TransparentOn = kFlagOff;
        transparencyText = QStringLiteral("0");
    }
    TransparentDeep = static_cast<int16_t>(HScroll1->value());
    // The settings stay in force for the run either way; a store that failed is said, since the
    // next start would otherwise bring back the old ones unannounced.
    QString failure;
    const bool stored = StoreSettings(transparencyText, TransparentDeep, modeText, &failure);
    if (!stored) {
        platform::MessageBox(
            texts::kStoreFailed + QStringLiteral("\r\n") + failure + QStringLiteral("。"),
            texts::kSettingCaption, platform::MessageIcon::Critical, platform::MessageButtons::Ok);
    }
    ApplySettings(TransparentOn, TransparentDeep, SmallFormOn);
    close();
}

void frmSetting::Command2_Click() {
    ApplySettings(SavedTransparentOn, SavedTransparentDeep, SavedSmallFormOn);
    close();
}

void frmSetting::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The dialog cannot be minimised. A window manager that draws a minimise button on every
    // dialog whatever it is asked (openbox) would hide it with the main window behind it; both
    // come back at once.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
    }
}

void frmSetting::closeEvent(QCloseEvent* event) {
    Form_QueryUnload();
    event->accept();
    // Closed means unloaded: the next use creates the dialog afresh.
    if (g_settingForm == this) g_settingForm = nullptr;
}

void frmSetting::keyPressEvent(QKeyEvent* event) {
    // Neither button is the default or the cancel button: Enter clicks only the push button that
    // has the focus, as on every desktop, and Esc does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSetting::Form_QueryUnload() {
    platform::SetWindowPos(this, platform::HWND_BOTTOM, 0, 0, 0, 0,
                           platform::SWP_NOMOVE | platform::SWP_NOSIZE);
}
