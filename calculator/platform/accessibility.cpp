#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "key_group.h"
#include "window_services.h"

namespace platform {

namespace {

constexpr char kHideWhileOutOfSight[] = "tesselHideWhileOutOfSight";

std::function<void(QAccessibleEvent*)> g_observer;

void Send(QAccessibleEvent* event) {
    QAccessible::updateAccessibility(event);
    if (g_observer) g_observer(event);
}

bool IsMarkedPanel(const QWidget* widget) {
    return widget->property(kHideWhileOutOfSight).toBool();
}

// Controls inside a panel moved out of sight keep their own geometry, and Qt would call them
// showing; a reader that follows an event to one of them must find it out of sight too.
void HideWhenInPanelAway(const QWidget* control, QAccessible::State& state) {
    for (const QWidget* w = control->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (IsMarkedPanel(w) && IsOutOfSight(w)) {
            state.invisible = true;
            state.offscreen = true;
            return;
        }
    }
}

// Qt's own line-edit interface calls every box editable, read-only or not; a reader then
// invites the user to type where nothing can be typed. This one reads the text and offers no
// editing.
class AccessibleReadOnlyBox : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleReadOnlyBox(QLineEdit* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        HideWhenInPanelAway(widget(), state);
        return state;
    }

    // Read only: a reader walks the text but never changes it.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return static_cast<int>(box()->cursorPosition()); }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        return box()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(box()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

private:
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
};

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
        HideWhenInPanelAway(widget(), state);
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action != pressAction()) return;
        auto* key = static_cast<KeyButton*>(widget());
        // As a mouse click: the key goes down, its effect runs, and it comes up again. The
        // reader waits for this call to return before it reads anything, so the click comes
        // after: an error box the click opens would otherwise hold the reader until it closed.
        QTimer::singleShot(0, key, [key] {
            key->group()->setValue(key->index(), true);
            key->group()->setValue(key->index(), false);
        });
    }
};

// Qt's button interface toggles the checked look without the click the layout switch listens
// for; a reader's toggle must do what the user's click does.
class AccessibleToggle : public QAccessibleWidget {
public:
    explicit AccessibleToggle(GraphicalCheckBox* toggle)
        : QAccessibleWidget(toggle, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const int value = static_cast<const GraphicalCheckBox*>(widget())->value();
        state.checkable = true;
        state.checked = value == 1;
        state.checkStateMixed = value == 2;
        return state;
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    void doAction(const QString& action) override {
        if (action != toggleAction() && action != pressAction()) return;
        auto* toggle = static_cast<GraphicalCheckBox*>(widget());
        toggle->setValue(toggle->value() == 1 ? 0 : 1);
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
    if (className == QLatin1String("platform::GraphicalCheckBox")) {
        return new AccessibleToggle(static_cast<GraphicalCheckBox*>(object));
    }
    if (className == QLatin1String("QLineEdit") && static_cast<QLineEdit*>(object)->isReadOnly()) {
        return new AccessibleReadOnlyBox(static_cast<QLineEdit*>(object));
    }
    if (object->isWidgetType() && IsMarkedPanel(static_cast<QWidget*>(object))) {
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
                Send(&stateChange);
                QAccessibleEvent shown(panel,
                                       away ? QAccessible::ObjectHide : QAccessible::ObjectShow);
                Send(&shown);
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
    Reinterpret(panel);
    new SightWatch(panel);
}

void Reinterpret(QObject* object) {
    // Qt keeps the first interface it made for an object; one made while a reader's bridge was
    // already listening, before the factory or the object's marks were in place, would stay.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

bool IsOutOfSight(const QWidget* panel) {
    const QWidget* parent = panel->parentWidget();
    return parent != nullptr && !parent->rect().intersects(panel->geometry());
}

void Announce(QWidget* control) {
    QAccessibleEvent alert(control, QAccessible::Alert);
    Send(&alert);
}

void SetEventObserverForTesting(std::function<void(QAccessibleEvent*)> observer) {
    g_observer = std::move(observer);
}

}  // namespace platform
