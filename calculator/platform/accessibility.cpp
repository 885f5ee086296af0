#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include "key_group.h"

namespace platform {

namespace {

constexpr char kHideWhileOutOfSight[] = "tesselHideWhileOutOfSight";

// A push-like key that stays down only for its flash: a reader should hear a button to press,
// not a check box to tick.
class AccessibleKey : public QAccessibleWidget {
public:
    explicit AccessibleKey(KeyButton* key) : QAccessibleWidget(key, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const auto* key = static_cast<const KeyButton*>(widget());
        if (t == QAccessible::Name) {
            return key->accessibleName().isEmpty() ? key->text().trimmed() : key->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = static_cast<const KeyButton*>(widget())->isChecked();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action != pressAction()) return;
        auto* key = static_cast<KeyButton*>(widget());
        // As a mouse click: the key goes down, its effect runs, and it comes up again.
        key->group()->setValue(key->index(), true);
        key->group()->setValue(key->index(), false);
    }
};

class AccessiblePanel : public QAccessibleWidget {
public:
    explicit AccessiblePanel(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (IsOutOfSight(widget())) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    int childCount() const override {
        return IsOutOfSight(widget()) ? 0 : QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override {
        return IsOutOfSight(widget()) ? nullptr : QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return IsOutOfSight(widget()) ? -1 : QAccessibleWidget::indexOfChild(child);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("platform::KeyButton")) {
        return new AccessibleKey(static_cast<KeyButton*>(object));
    }
    if (object->isWidgetType() && object->property(kHideWhileOutOfSight).toBool()) {
        return new AccessiblePanel(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// Tells a reader when a panel moves out of sight or back, so that it drops or re-reads it.
class SightWatch : public QObject {
public:
    explicit SightWatch(QWidget* panel) : QObject(panel), away_(IsOutOfSight(panel)) {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            auto* panel = static_cast<QWidget*>(watched);
            const bool away = IsOutOfSight(panel);
            if (away != away_) {
                away_ = away;
                QAccessible::State changed;
                changed.invisible = true;
                changed.offscreen = true;
                QAccessibleStateChangeEvent stateChange(panel, changed);
                QAccessible::updateAccessibility(&stateChange);
                QAccessibleEvent shown(panel, away ? QAccessible::ObjectHide : QAccessible::ObjectShow);
                QAccessible::updateAccessibility(&shown);
            }
        }
        return false;
    }

private:
    bool away_;
};

}  // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&Factory);
}

void HideWhileOutOfSight(QWidget* panel) {
    if (panel->property(kHideWhileOutOfSight).toBool()) return;
    panel->setProperty(kHideWhileOutOfSight, true);
    new SightWatch(panel);
}

bool IsOutOfSight(const QWidget* panel) {
    const QWidget* parent = panel->parentWidget();
    return parent != nullptr && !parent->rect().intersects(panel->geometry());
}

void Announce(QWidget* control) {
    QAccessibleEvent alert(control, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace platform
