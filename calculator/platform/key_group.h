// The keypad key: a push-like button in a group, drawn pressed or unpressed by its state.
// Setting a key pressed, by a mouse press or by code, raises the group's Click with the key's
// index and unpresses every other key; becoming unpressed raises nothing.
#ifndef TESSEL_PLATFORM_KEY_GROUP_H
#define TESSEL_PLATFORM_KEY_GROUP_H

#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QVector>
#include <cstdint>

namespace platform {

class KeyGroup;

class KeyButton : public QPushButton {
    Q_OBJECT
public:
    KeyButton(KeyGroup* group, int16_t index, const QString& caption, QWidget* parent);

    int16_t index() const { return index_; }
    KeyGroup* group() const { return group_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RenderBackground();

    KeyGroup* group_;
    int16_t index_;
    // What the parent shows beneath the key; drawn by the key itself, so that a flash repaints
    // the key alone and not every widget beneath it.
    QPixmap background_;
};

class KeyGroup : public QObject {
    Q_OBJECT
public:
    explicit KeyGroup(QObject* parent = nullptr) : QObject(parent) {}

    KeyButton* add(int16_t index, const QString& caption, QWidget* parent);
    KeyButton* key(int16_t index) const;
    int count() const { return static_cast<int>(keys_.size()); }

    bool value(int16_t index) const;
    // Raises Click synchronously when the key goes from unpressed to pressed.
    void setValue(int16_t index, bool pressed);

signals:
    void Click(int16_t index);
    void MouseUp(int16_t index, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);

private:
    friend class KeyButton;
    QVector<KeyButton*> keys_;
};

}  // namespace platform

#endif
