#include "frm_splash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVersionNumber>

#include "module1.h"
#include "platform/caption_label.h"
#include "platform/program_folders.h"
#include "platform/twips.h"
#include "platform/window_placement.h"
#include "platform/window_style.h"
#include "window/frm_main.h"
#include "window/spoken_texts.h"
#include "window/texts.h"

namespace {

constexpr int kClientWidth = 7185;
constexpr int kClientHeight = 5370;
constexpr int16_t kSplashAlpha = 170;
// The thin fixed border, drawn by the window itself: the window system's frames come either
// with a title bar or with no border at all.
constexpr int kBorder = 2;

QRect ClientRect(int left, int top, int width, int height) {
    return platform::TwipsRect(left, top, width, height).translated(kBorder, kBorder);
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, double points, bool bold,
                 int left, int top, int width, int height) {
    QLabel* label = bold ? new platform::CaptionLabel(text, parent) : new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font(texts::kLabelFont);
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // Clicks on a label or the picture do not close the window.
    label->setAttribute(Qt::WA_NoMousePropagation);
    label->setGeometry(ClientRect(left, top, width, height));
    return label;
}

}  // namespace

void ShowSplashForm() {
    frmSplash splash(MainForm());
    // Centred on the screen, not on the main window as a dialog would be by default.
    platform::CentreOnScreen(&splash);
    splash.exec();
    // Back on top of the band of topmost windows, whether or not a window manager reactivates it.
    if (MainForm() != nullptr) MainForm()->activateWindow();
}

frmSplash::frmSplash(QWidget* parent)
    : QDialog(parent), background_(QStringLiteral(":/resources/about_background.png")) {
    setObjectName(QStringLiteral("frmSplash"));
    // No title bar and no task-bar button; the border is painted.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(platform::Twips(kClientWidth) + 2 * kBorder,
                 platform::Twips(kClientHeight) + 2 * kBorder);
    platform::KeepLightPalette(this);
    // No title bar, so no title for a reader to announce.
    setAccessibleName(spoken::kAboutWindow);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/resources/about_picture.png")));
    Image1->setAttribute(Qt::WA_NoMousePropagation);
    Image1->setAccessibleName(spoken::kAboutPicture);
    Image1->setGeometry(ClientRect(360, 480, 1605, 1470));

    Label2 = NewLabel(this, "Label2", texts::kProductName, 26.25, true, 2280, 480, 3375, 495);
    Label3 = NewLabel(this, "Label3", texts::kVersionPrefix, 10.5, false, 2400, 1080, 3135, 255);
    Label4 = NewLabel(this, "Label4", texts::kAuthors, 10.5, false, 2400, 1560, 4335, 255);
    Label1 = NewLabel(this, "Label1", texts::kWeb, 21.75, false, 600, 2400, 975, 375);

    QPalette desktop = Label3->palette();
    // The desktop colour of the light scheme: a dark desktop's would vanish on the picture.
    desktop.setColor(QPalette::WindowText, platform::LightPalette().color(QPalette::Highlight));
    Label3->setPalette(desktop);
    QPalette darkRed = Label1->palette();
    darkRed.setColor(QPalette::WindowText, QColor(192, 0, 0));
    Label1->setPalette(darkRed);

    Form_Load();
}

void frmSplash::Form_Load() {
    SetWindowAlpha(this, kSplashAlpha);
    const QVersionNumber version = platform::ProgramVersion();
    Label3->setText(QStringLiteral("%1 %2.%3.%4")
                        .arg(texts::kVersionPrefix)
                        .arg(version.majorVersion())
                        .arg(version.minorVersion())
                        .arg(version.microVersion()));
    setAccessibleDescription(Label3->text() + QLatin1Char(' ') + Label4->text());
    platform::SetWindowPos(this, platform::HWND_TOPMOST, 0, 0, 0, 0,
                           platform::SWP_NOMOVE | platform::SWP_NOSIZE);
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    painter.setClipRect(client);
    painter.drawPixmap(client.topLeft(), background_);
    painter.setClipping(false);
    // A raised edge: dark outside, light inside.
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void frmSplash::mousePressEvent(QMouseEvent* event) {
    event->accept();
    pressed_ = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder)
                   .contains(event->position().toPoint());
}

// A click is a press and a release, both on the window's own surface: a press alone, or a
// press dragged off the window or onto a label before the release, is no click.
void frmSplash::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool wasPressed = pressed_;
    pressed_ = false;
    const QPoint point = event->position().toPoint();
    const QRect client = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    if (wasPressed && client.contains(point) && childAt(point) == nullptr) Form_Click();
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    event->accept();
    const QString text = event->text();
    // The window system gives Delete the character DEL, but Delete types nothing.
    if (!text.isEmpty() && event->key() != Qt::Key_Delete) Form_KeyPress(text.at(0).unicode());
}

void frmSplash::closeEvent(QCloseEvent* event) {
    Form_QueryUnload();
    event->accept();
}

void frmSplash::Form_Click() { close(); }

void frmSplash::Form_KeyPress(int) { close(); }

void frmSplash::Form_QueryUnload() {
    platform::SetWindowPos(this, platform::HWND_BOTTOM, 0, 0, 0, 0,
                           platform::SWP_NOMOVE | platform::SWP_NOSIZE);
}
