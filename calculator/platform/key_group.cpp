#include "key_group.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace platform {

KeyButton::KeyButton(KeyGroup* group, int16_t index, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), group_(group), index_(index) {
    setCheckable(true);
    // The window keeps the keyboard: typed characters reach the keys through the key map.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

void KeyButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) group_->setValue(index_, true);
    event->accept();
}

void KeyButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    emit group_->MouseUp(index_, event->button(), event->modifiers(), event->position().toPoint());
}

// The base class would toggle or repaint on its own; the state belongs to the group.
void KeyButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void KeyButton::keyPressEvent(QKeyEvent* event) { event->ignore(); }
void KeyButton::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

KeyButton* KeyGroup::add(int16_t index, const QString& caption, QWidget* parent) {
    if (index >= keys_.size()) keys_.resize(index + 1, nullptr);
    auto* button = new KeyButton(this, index, caption, parent);
    keys_[index] = button;
    return button;
}

KeyButton* KeyGroup::key(int16_t index) const {
    return index >= 0 && index < keys_.size() ? keys_[index] : nullptr;
}

bool KeyGroup::value(int16_t index) const {
    const KeyButton* button = key(index);
    return button != nullptr && button->isChecked();
}

void KeyGroup::setValue(int16_t index, bool pressed) {
    KeyButton* button = key(index);
    if (button == nullptr) return;
    if (!pressed) {
        button->setChecked(false);
        return;
    }
    if (button->isChecked()) return;
    for (KeyButton* other : keys_) {
        if (other != nullptr && other != button) other->setChecked(false);
    }
    button->setChecked(true);
    emit Click(index);
}

}  // namespace platform
