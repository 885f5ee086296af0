#include "dialog_controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

#include "run_time_error.h"

namespace platform {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { setValue(checked ? 1 : 0); });
}

void CheckBox::setValue(int value) {
    setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
    if (value == value_) return;
    value_ = value;
    emit Click();
}

OptionButton::OptionButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {}

void OptionButton::setValue(bool selected) {
    if (selected) {
        setChecked(true);
        return;
    }
    // An exclusive group refuses to clear its checked button; step out of it for a moment.
    const bool exclusive = autoExclusive();
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(exclusive);
}

void OptionButton::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        default:
            break;
    }
    if (step == 0 || parentWidget() == nullptr) {
        QRadioButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // Qt's own arrows move by place on the screen, not along the group, and select only when
    // the option left was selected: Down from an unselected option moved the focus but not the
    // choice, so OK stored no mode at all.
    QList<OptionButton*> group;
    for (QObject* child : parentWidget()->children()) {
        auto* option = qobject_cast<OptionButton*>(child);
        if (option != nullptr && option->isEnabled() && option->isVisibleTo(parentWidget())) {
            group.append(option);
        }
    }
    const qsizetype at = group.indexOf(this);
    if (at < 0 || group.size() < 2) return;
    OptionButton* next = group.at((at + step + group.size()) % group.size());
    next->setFocus(Qt::TabFocusReason);
    if (!next->isChecked()) next->click();
}

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    // A tab stop, as a dialog's scroll bar is: without the focus its level needs a mouse.
    setFocusPolicy(Qt::StrongFocus);
    // Every new value reports at once: Scroll while the thumb is held, Change otherwise.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
        if (isSliderDown()) {
            emit Scroll();
        } else {
            emit Change();
        }
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { emit Change(); });
}

void ScrollBar::keyPressEvent(QKeyEvent* event) {
    // The desktop's own keys for a horizontal scroll bar, fixed here rather than left to Qt,
    // whose Up/Down and PageUp/PageDown follow invertedControls.
    SliderAction action = SliderNoAction;
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = SliderSingleStepAdd;
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = SliderSingleStepSub;
            break;
        case Qt::Key_PageDown:
            action = SliderPageStepAdd;
            break;
        case Qt::Key_PageUp:
            action = SliderPageStepSub;
            break;
        case Qt::Key_Home:
            action = SliderToMinimum;
            break;
        case Qt::Key_End:
            action = SliderToMaximum;
            break;
        default:
            QScrollBar::keyPressEvent(event);
            return;
    }
    event->accept();
    triggerAction(action);
}

void ScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    // The style draws no focus on a scroll bar; without a mark a keyboard user cannot tell
    // that the arrows now move the level.
    QStyleOptionSlider slider;
    initStyleOption(&slider);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subControlRect(QStyle::CC_ScrollBar, &slider, QStyle::SC_ScrollBarSlider, this)
                     .adjusted(2, 2, -2, -2);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void ScrollBar::setValue(int value) {
    if (value < minimum() || value > maximum()) {
        throw RunTimeError(kErrorInvalidValue, QStringLiteral("无效的属性值"));
    }
    QScrollBar::setValue(value);
}

GraphicalCheckBox::GraphicalCheckBox(QWidget* parent) : QPushButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    // A user's click toggles between unchecked and checked, like the box it stands for.
    connect(this, &QPushButton::clicked, this, [this](bool checked) { setValue(checked ? 1 : 0); });
}

void GraphicalCheckBox::setValue(int value) {
    setChecked(value == 1);
    if (value == value_) return;
    value_ = value;
    emit Click();
}

}  // namespace platform
