// Dialog controls whose notifications also fire, synchronously, when code sets their value.
#ifndef TESSEL_PLATFORM_DIALOG_CONTROLS_H
#define TESSEL_PLATFORM_DIALOG_CONTROLS_H

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace platform {

// Value 0 unticked, 1 ticked; Click fires on every change of the value.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    CheckBox(const QString& caption, QWidget* parent);

    int value() const { return value_; }
    void setValue(int value);

signals:
    void Click();

private:
    int value_ = 0;
};

// One of a group of exclusive options (the group is the parent frame). The arrow keys move the
// focus through the group, round from the last to the first, and select the option they reach.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(const QString& caption, QWidget* parent);

    bool value() const { return isChecked(); }
    void setValue(bool selected);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A horizontal scroll bar that refuses, with the invalid-value error, a value outside its range
// instead of clamping it. Change fires when the value has been set (by code, an arrow, a click in
// the track or the end of a drag); Scroll fires while the thumb is dragged.
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(QWidget* parent);

    int value() const { return QScrollBar::value(); }
    void setValue(int value);

signals:
    void Change();
    void Scroll();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A check box in graphical style: a square toggle that shows a picture and stays pressed while
// checked. Value 0 unchecked, 1 checked. Click fires on every change of the value.
class GraphicalCheckBox : public QPushButton {
    Q_OBJECT
public:
    explicit GraphicalCheckBox(QWidget* parent);

    int value() const { return value_; }
    void setValue(int value);

signals:
    void Click();

private:
    int value_ = 0;
};

}  // namespace platform

#endif
