// What the window offers beyond its drawn layout: names and roles for screen readers, and
// colours and caption sizes that stay readable whatever the desktop's theme.
#include <QFont>
#include <QLabel>
#include <algorithm>
#include <array>
#include <vector>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "frm_main.h"
#include "key_table.h"
#include "platform/accessibility.h"
#include "platform/dialog_controls.h"
#include "platform/key_group.h"
#include "platform/window_style.h"
#include "spoken_texts.h"

namespace {

// The captions' own colours reach 3:1 on a light face but not 4.5:1 (pure red cannot on any
// light colour), so the captions are drawn large and bold, where 3:1 is the readable contrast.
constexpr double kKeyCaptionPoints = 14.0;

void NameBox(QLineEdit* box, QLabel* label, const QString& name) {
    box->setAccessibleName(name);
    if (label != nullptr) label->setBuddy(box);
    platform::Reinterpret(box);
}

}  // namespace

void frmMain::NameControlsForScreenReaders() {
    platform::InstallAccessibility();
    for (int16_t index = 0; index < keys::kKeyCount; ++index) {
        cmdkey->key(index)->setAccessibleName(QString::fromUtf8(keys::kSpokenNames[index]));
        platform::Reinterpret(cmdkey->key(index));
    }
    NameBox(Text1, nullptr, spoken::kExpressionBox);
    NameBox(Txtshow1[0], Label1, Label1->text());
    NameBox(Txtshow1[1], Label2, Label2->text());
    NameBox(txtshow2[0], Label3, Label3->text());
    NameBox(txtshow2[1], Label4, Label4->text());
    Check1->setAccessibleName(spoken::kCompactToggle);
    platform::Reinterpret(Check1);
    OrderTabStops();
    // Each layout moves the other panel far outside; a reader must not find it there, nor Tab.
    platform::HideWhileOutOfSight(Picture1);
    platform::HideWhileOutOfSight(Picture2);
}

// Tab goes as the eye reads: the toggle, the boxes, then the keys row by row. The expression
// box stays out: it hands the focus back to the window whenever it gets it.
void frmMain::OrderTabStops() {
    std::array<int16_t, keys::kKeyCount> keyOrder{};
    for (int16_t index = 0; index < keys::kKeyCount; ++index) keyOrder[index] = index;
    std::sort(keyOrder.begin(), keyOrder.end(), [](int16_t a, int16_t b) {
        const keys::KeyDefinition& x = keys::kKeys[a];
        const keys::KeyDefinition& y = keys::kKeys[b];
        return x.top != y.top ? x.top < y.top : x.left < y.left;
    });
    std::vector<QWidget*> order = {Check1, Txtshow1[0], Txtshow1[1]};
    for (int16_t index : keyOrder) order.push_back(cmdkey->key(index));
    order.push_back(txtshow2[0]);
    order.push_back(txtshow2[1]);
    for (QWidget* control : order) platform::MakeTabStop(control);
    // The window opens with the focus on the first of them, as Qt gives it.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void frmMain::KeepReadableOnAnyTheme() {
    platform::KeepLightPalette(this);
    // Menus are windows of their own and would take the desktop's palette under a light bar.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) platform::KeepLightPalette(menu);
    for (int16_t index = 0; index < keys::kKeyCount; ++index) {
        platform::KeyButton* key = cmdkey->key(index);
        QFont font = key->font();
        font.setPointSizeF(kKeyCaptionPoints);
        font.setBold(true);
        key->setFont(font);
    }
}

void frmMain::AnnounceResult() {
    // Only what "=" wrote: a cleared box has nothing to say.
    if (!Txtshow1[1]->text().isEmpty()) platform::Announce(Txtshow1[1]);
}
