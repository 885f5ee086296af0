/*
 * Builds the main window's controls and menus in code and routes their events to its handlers. The
 * constructor creates everything, connects it and only then runs the load step. Loading,
 * activation, unloading and the settings and about requests leave through a shared set of function
 * pointers, which has to be filled before the window is constructed. The full and compact layouts
 * exist side by side: the full panel's boxes hold the texts, the compact panel's boxes mirror
 * them, and the check box swaps the panels by moving them.
 */
#include "frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <limits>

#include "key_table.h"
#include "platform/caption_label.h"
#include "platform/desktop_services.h"
#include "platform/key_group.h"
#include "platform/program_folders.h"
#include "platform/icon_file.h"
#include "platform/twips.h"
#include "platform/dialog_controls.h"
#include "platform/key_preview.h"
#include "platform/window_placement.h"
#include "texts.h"

namespace {

// The pages the two Help captions name; the authors' own addresses are not known to us.
const QString WebPage1Address = QStringLiteral("https://delmi.example.com/");
const QString WebPage2Address = QStringLiteral("https://orvan.example.com/qzone/");

struct Place {
    int left, top, width, height;  // twips, in the parent's client area
};

// A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel and 6540 twips are 436
// pixels.
constexpr int kClientWidth = 6540;
constexpr int kClientHeight = 4545;
constexpr int kFullOuterHeight = 5235;
constexpr int kCompactOuterHeight = 2000;
constexpr int kPanelLeft = 120;
constexpr int kPanelAway = -120000;  // far outside: moved, never hidden

constexpr Place kText1{240, 120, 5655, 495};
constexpr Place kCheck1{6020, 180, 375, 375};
// Both panels share the top 840, so a change of layout only has to change their left edges.
constexpr Place kPicture1{kPanelLeft, 840, 6615, 3735};
constexpr Place kPicture2{kPanelAway, 840, 6495, 375};
// Inside Picture1
constexpr Place kLabel1{240, 960, 1455, 255};
constexpr Place kTxtshow1[2] = {{240, 1440, 2535, 495}, {240, 2760, 2535, 495}};
constexpr Place kLabel2{240, 2280, 975, 255};
constexpr Place kFrame1{3360, 0, 2895, 3495};
// Inside Picture2
constexpr Place kLabel3{120, 75, 975, 255};
constexpr Place ktxtshow2[2] = {{1080, 0, 1455, 375}, {3240, 0, 2535, 375}};
constexpr Place kLabel4{2760, 75, 495, 255};

// Set at the start of the constructor and cleared by the destructor; null at other times, so
// callers of MainForm() must allow for that.
frmMain* g_mainForm = nullptr;
// Kept outside the window object because the constructor already needs the load handler.
frmMain::Handlers g_handlers;

void PlaceControl(QWidget* control, const Place& place) {
    control->setGeometry(platform::TwipsRect(place.left, place.top, place.width, place.height));
}

// The size the boxes' widths were drawn for: a desktop's larger font would cut the error texts
// off. Digits in a plain sans face, which reads better at this size than the Song face's thin
// strokes; Chinese in the layout's "宋体", as the dialog's.
QFont BoxFont() {
    QFont font(QApplication::font());
    font.setFamilies({QStringLiteral("DejaVu Sans"), texts::kLabelFont});
    font.setPointSize(9);
    return font;
}

QLineEdit* NewTextBox(QWidget* parent, const QString& name, const Place& place) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFont(BoxFont());
    box->setReadOnly(true);
    // No click gives a box the focus: typed characters go to the window's key map anyway.
    box->setFocusPolicy(Qt::NoFocus);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    PlaceControl(box, place);
    return box;
}

// A text longer than the box shows its beginning, not its end: an error text must not open on
// half a character.
void ShowFromFirstCharacter(QLineEdit* box) {
    // setText leaves the cursor at the end of the text, which would scroll a long text to its
    // tail; moving it to 0 after each change brings the start back into view.
    QObject::connect(box, &QLineEdit::textChanged, box, [box] { box->setCursorPosition(0); });
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& caption, const Place& place) {
    auto* label = new platform::CaptionLabel(caption, parent);
    label->setObjectName(name);
    QFont font(texts::kLabelFont);
    font.setPointSizeF(10.5);
    font.setBold(true);
    label->setFont(font);
    PlaceControl(label, place);
    return label;
}

// Gives the object name of a control array's element, for example "Txtshow1(0)" for index 0.
QString Indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace

frmMain* MainForm() { return g_mainForm; }

// Replaces the whole set at once. A null entry is skipped when its event occurs, and a load
// handler set after construction is not run for that window.
void frmMain::SetHandlers(const Handlers& handlers) { g_handlers = handlers; }

void frmMain::Form_Load() {
    if (g_handlers.load != nullptr) g_handlers.load(*this);
}

void frmMain::Form_Activate() {
    if (g_handlers.activate != nullptr) g_handlers.activate(*this);
}

void frmMain::Form_QueryUnload() {
    if (g_handlers.queryUnload != nullptr) g_handlers.queryUnload(*this);
}

frmMain::frmMain() : QMainWindow(nullptr) {
    // Published before anything else so that code called from the load handler, such as
    // ApplySettings, already finds the window through MainForm().
    g_mainForm = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(texts::kMainCaption);
    // Fixed single border: minimise and close, no maximise; always on top.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The order matters: ConnectHandlers dereferences both the controls and the menu actions, and
    // the height computed below needs a filled menu bar.
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    NameControlsForScreenReaders();
    KeepReadableOnAnyTheme();
    setFixedSize(platform::Twips(kClientWidth),
                 menuBar()->sizeHint().height() + platform::Twips(kClientHeight));
    // The full layout's outer height from the first show, not only after a switch back to it.
    platform::SetOuterHeight(this, kFullOuterHeight);
    // Last, because the load handler may set Check1: its Click signal must be connected and both
    // panels must exist for a start in compact mode to take effect.
    Form_Load();
}

frmMain::~frmMain() {
    // The test keeps an older window's destruction from clearing the pointer to a newer one.
    if (g_mainForm == this) g_mainForm = nullptr;
}

void frmMain::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    Text1 = NewTextBox(client, QStringLiteral("Text1"), kText1);
    // No limit on the expression (Qt's default stops it at 32767 characters); the box keeps its
    // newest character in view.
    Text1->setMaxLength(std::numeric_limits<int>::max());

    Check1 = new platform::GraphicalCheckBox(client);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setIcon(platform::IconFromIco(QStringLiteral(":/resources/compact_toggle.ico")));
    Check1->setIconSize(QSize(16, 16));  // the hand-drawn size, sharper than a scaled 32
    Check1->setToolTip(texts::kCompactTipUnchecked);
    PlaceControl(Check1, kCheck1);

    Picture1 = new QWidget(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    PlaceControl(Picture1, kPicture1);
    Picture2 = new QWidget(client);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    PlaceControl(Picture2, kPicture2);

    Label1 = NewLabel(Picture1, QStringLiteral("Label1"), texts::kLabelOperand, kLabel1);
    Label2 = NewLabel(Picture1, QStringLiteral("Label2"), texts::kLabelResult, kLabel2);
    Label3 = NewLabel(Picture2, QStringLiteral("Label3"), texts::kLabelCompactOperand, kLabel3);
    Label4 = NewLabel(Picture2, QStringLiteral("Label4"), texts::kLabelResult, kLabel4);
    // Index 0 is the operand box and index 1 the result box, in both arrays. Txtshow1_Change
    // relies on this pairing when it copies a text to the same index.
    for (int i = 0; i < 2; ++i) {
        Txtshow1[i] = NewTextBox(Picture1, Indexed("Txtshow1", i), kTxtshow1[i]);
        txtshow2[i] = NewTextBox(Picture2, Indexed("txtshow2", i), ktxtshow2[i]);
        ShowFromFirstCharacter(Txtshow1[i]);
        ShowFromFirstCharacter(txtshow2[i]);
    }

    Frame1 = new QGroupBox(texts::kFrameKeypad, Picture1);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    PlaceControl(Frame1, kFrame1);

    // Buttons are added under the index from the key table, not their position in it, and the same
    // index names them.
    cmdkey = new platform::KeyGroup(this);
    for (const keys::KeyDefinition& key : keys::kKeys) {
        platform::KeyButton* button =
            cmdkey->add(key.index, QString::fromUtf8(key.caption), Frame1);
        button->setObjectName(Indexed("cmdkey", key.index));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, keys::ColourOf(key.colour));
        button->setPalette(palette);
        // The table's positions are twips too, like the places above, with one size for every key.
        button->setGeometry(platform::TwipsRect(key.left, key.top, keys::kKeySize, keys::kKeySize));
        if (key.index == keys::kPoint) button->setToolTip(texts::kPointTip);
    }
}

void frmMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    platform::ShowMenuBarKeyboardMode(bar);

    edits = bar->addMenu(texts::kMenuEdit);
    edits->setObjectName(QStringLiteral("edits"));
    // Slots are numbered from 1, and these numbers are what edit_Click and help_Click switch on;
    // reordering entries means changing the cases as well.
    edit[1] = edits->addAction(texts::kCopyExpression);
    edit[1]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    edit[2] = edits->addAction(texts::kCopyResult);
    // Ctrl+X copies the result here; it does not cut anything.
    edit[2]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // The separator takes slot 3 so that the entry after it keeps number 4.
    edit[3] = edits->addSeparator();
    edit[4] = edits->addAction(texts::kClearAll);

    optis = bar->addMenu(texts::kMenuOptions);
    optis->setObjectName(QStringLiteral("optis"));
    opti[1] = optis->addAction(texts::kProgramSettings);

    helps = bar->addMenu(texts::kMenuHelp);
    helps->setObjectName(QStringLiteral("helps"));
    help[1] = helps->addAction(texts::kHelpFile);
    help[1]->setShortcut(QKeySequence(Qt::Key_F1));
    help[2] = helps->addAction(texts::kAbout);
    help[3] = helps->addSeparator();
    QMenu* webPages = helps->addMenu(texts::kWebPages);
    webPages->setObjectName(QStringLiteral("webpages"));
    // Slot 4 is the submenu's own action. Its two pages have actions and handlers of their own, so
    // help_Click has nothing to do for 4.
    help[4] = webPages->menuAction();
    webpage1 = webPages->addAction(texts::kWebPage1);
    webpage1->setObjectName(QStringLiteral("webpage1"));
    webpage2 = webPages->addAction(texts::kWebPage2);
    webpage2->setObjectName(QStringLiteral("webpage2"));

    // Needs slots 1 to 4 of both arrays filled, separators included, since each is dereferenced.
    for (int i = 1; i <= 4; ++i) {
        edit[i]->setObjectName(Indexed("edit", i));
        help[i]->setObjectName(Indexed("help", i));
    }
    opti[1]->setObjectName(Indexed("opti", 1));
}

void frmMain::ConnectHandlers() {
    connect(cmdkey, &platform::KeyGroup::Click, this, &frmMain::cmdkey_Click);
    connect(cmdkey, &platform::KeyGroup::MouseUp, this,
            [this](int16_t index, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
                cmdkey_MouseUp(index);
            });
    connect(Check1, &platform::GraphicalCheckBox::Click, this, &frmMain::Check1_Click);
    for (int16_t i = 0; i < 2; ++i) {
        // Only the full panel's boxes are connected, so texts flow one way, from Txtshow1 to
        // txtshow2, and no change echoes back.
        connect(Txtshow1[i], &QLineEdit::textChanged, this, [this, i] { Txtshow1_Change(i); });
    }
    // The index is captured by value, as the loop variable is gone when an action fires. Slot 3 is
    // connected as well, but both handlers ignore it in their default case.
    for (int16_t i = 1; i <= 4; ++i) {
        connect(edit[i], &QAction::triggered, this, [this, i] { edit_Click(i); });
        connect(help[i], &QAction::triggered, this, [this, i] { help_Click(i); });
    }
    connect(opti[1], &QAction::triggered, this, [this] { opti_Click(1); });
    connect(webpage1, &QAction::triggered, this, &frmMain::webpage1_Click);
    connect(webpage2, &QAction::triggered, this, &frmMain::webpage2_Click);
    platform::InstallKeyPreview(this, [this](int16_t keyAscii) { Form_KeyPress(keyAscii); });
    Text1->installEventFilter(this);
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // This event arrives when the window loses activation as well as when it gains it; the second
    // test lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The close is accepted before the unload handler runs, and that handler does not receive the
    // event, so it can act on the closing but is not asked to permit it.
    event->accept();
    Form_QueryUnload();
}

// Checked means compact: Picture1 goes to -120000 twips, Picture2 comes to 120, and the outer
// height falls from 5235 to 2000. Unchecking reverses all three. Each move passes the panel's
// present y, so only its left edge changes, and the texts in both panels stay as they are.
void frmMain::Check1_Click() {
    if (Check1->value() == 1) {
        Check1->setToolTip(texts::kCompactTipChecked);
        Picture1->move(platform::Twips(kPanelAway), Picture1->y());
        Picture2->move(platform::Twips(kPanelLeft), Picture2->y());
        platform::SetOuterHeight(this, kCompactOuterHeight);
    } else {
        Check1->setToolTip(texts::kCompactTipUnchecked);
        Picture2->move(platform::Twips(kPanelAway), Picture2->y());
        Picture1->move(platform::Twips(kPanelLeft), Picture1->y());
        platform::SetOuterHeight(this, kFullOuterHeight);
    }
}

void frmMain::Txtshow1_Change(int16_t index) {
    // Mirrors the text whichever panel is in view, so switching the layout needs no copying.
    // Setting the compact box fires its own textChanged, which scrolls it to its first character.
    if (index == 0 || index == 1) txtshow2[index]->setText(Txtshow1[index]->text());
}

void frmMain::edit_Click(int16_t index) {
    switch (index) {
        case 1:
            platform::ClipboardClear();
            platform::ClipboardSetText(Text1->text());
            break;
        case 2:
            platform::ClipboardClear();
            // Read from the full panel's box in compact mode too, since that box is the source of
            // the mirrored text.
            platform::ClipboardSetText(Txtshow1[1]->text());
            break;
        case 4:
            Text1->setText(QString());
            // Clearing the two full boxes also empties the compact ones through Txtshow1_Change,
            // so they are not named here.
            Txtshow1[0]->setText(QString());
            Txtshow1[1]->setText(QString());
            break;
        default:
            break;
    }
}

// The index is ignored because the options menu has a single entry.
void frmMain::opti_Click(int16_t) {
    if (g_handlers.settingsRequested != nullptr) g_handlers.settingsRequested();
}

void frmMain::help_Click(int16_t index) {
    switch (index) {
        case 1:
            // The help file is given by bare name, with the program's directory passed alongside
            // it.
            platform::ShellOpen(this, QStringLiteral("open"), QStringLiteral("help.chm"),
                                platform::ProgramDirectory());
            break;
        case 2:
            if (g_handlers.aboutRequested != nullptr) g_handlers.aboutRequested();
            break;
        default:
            break;
    }
}

void frmMain::webpage1_Click() { platform::ShellOpen(this, QString(), WebPage1Address, QString()); }

void frmMain::webpage2_Click() { platform::ShellOpen(this, QString(), WebPage2Address, QString()); }
