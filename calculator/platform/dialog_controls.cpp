#include "dialog_controls.h"

#include "run_time_error.h"

namespace platform {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { setValue(checked ? 1 : 0); });
}

void CheckBox::setValue(int value) {
    setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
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

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    // Qt's scroll bars invert the arrow keys by default; Right must raise the value.
    setInvertedControls(false);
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

void ScrollBar::setValue(int value) {
    if (value < minimum() || value > maximum()) {
        throw RunTimeError(kErrorInvalidValue, QStringLiteral("无效的属性值"));
    }
    QScrollBar::setValue(value);
}

}  // namespace platform
