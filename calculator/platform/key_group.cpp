#include "key_group.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {
// Set while a key renders its parent: that paint is the key's own doing and changes nothing
// beneath the other keys of the same parent.
bool g_renderingBackground = false;
}  // namespace

KeyButton::KeyButton(KeyGroup* group, int16_t index, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), group_(group), index_(index) {
    setCheckable(true);
    // Tab reaches the key and Space presses it; a click leaves the focus where it was. Typed
    // characters reach the keys through the window's key map, whichever control has the focus.
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    // The key paints every pixel of its rectangle, the parent's look beneath it included, so
    // the widgets beneath need not paint first. The background fill itself is skipped; it is
    // the setting by which the repaint manager counts the key as opaque.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    if (parent != nullptr) parent->installEventFilter(this);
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

// Space presses the focused key as a click does: down while held, its effect at once. The
// arrows move the focus to the key before or after. Enter is the window's "=", never this
// key's; everything else goes on to the window.
void KeyButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            if (event->modifiers() != Qt::NoModifier) break;
            if (!event->isAutoRepeat()) group_->setValue(index_, true);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (event->modifiers() != Qt::NoModifier) break;
            focusNextPrevChild(event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
            event->accept();
            return;
        default:
            break;
    }
    event->ignore();
}

void KeyButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        group_->setValue(index_, false);
        event->accept();
        return;
    }
    event->ignore();
}

void KeyButton::paintEvent(QPaintEvent* event) {
    if (background_.isNull() || background_.deviceIndependentSize().toSize() != size() ||
        background_.devicePixelRatio() != devicePixelRatioF()) {
        RenderBackground();
    }
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, background_);
    }
    QPushButton::paintEvent(event);
}

// The parent alone, without its children, where the key stands.
void KeyButton::RenderBackground() {
    const qreal ratio = devicePixelRatioF();
    background_ = QPixmap(size() * ratio);
    background_.setDevicePixelRatio(ratio);
    QWidget* under = parentWidget();
    if (under == nullptr) {
        background_.fill(palette().window().color());
        return;
    }
    g_renderingBackground = true;
    under->render(&background_, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    g_renderingBackground = false;
}

// Whenever the parent paints, something beneath the key may have changed: a moved key, a new
// palette, style or caption. The key, painted right after its parent, renders it again.
bool KeyButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Paint && !g_renderingBackground) {
        background_ = QPixmap();
    }
    return QPushButton::eventFilter(watched, event);
}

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
