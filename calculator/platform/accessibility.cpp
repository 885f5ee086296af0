#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "key_group.h"
#include "dialog_controls.h"
#include "key_preview.h"

namespace platform {

namespace {

constexpr char kHideWhileOutOfSight[] = "tesselHideWhileOutOfSight";
constexpr char kPercentLevel[] = "tesselPercentLevel";
constexpr char kTabPolicy[] = "tesselTabPolicy";
constexpr char kAnnounced[] = "tesselAnnounced";
constexpr char kShortcutsToWindow[] = "tesselShortcutsToWindow";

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

    // On the screen, as the box draws it: a reader's review places and reads the text by these.
    QRect characterRect(int offset) const override {
        const QString text = box()->text();
        if (offset < 0 || offset >= text.size()) return QRect();
        const QRect local = LocalCharacterRect(text, offset);
        return QRect(box()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QString text = box()->text();
        const QPoint local = box()->mapFromGlobal(point);
        if (!box()->rect().contains(local)) return -1;
        for (int offset = 0; offset < text.size(); ++offset) {
            const QRect r = LocalCharacterRect(text, offset);
            if (local.x() >= r.left() && local.x() <= r.right()) return offset;
        }
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    // One run without attributes over the whole text: a reader that splits the text into runs
    // would otherwise read only the first character.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QString();
    }

private:
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    // The box draws its text from where its caret stands, scrolled or not; each character lies
    // at its place in the laid-out line from there.
    QRect LocalCharacterRect(const QString& text, int offset) const {
        if (text != laidOutText_ || box()->font() != laidOutFont_) {
            laidOutText_ = text;
            laidOutFont_ = box()->font();
            layout_ = std::make_unique<QTextLayout>(text, laidOutFont_);
            layout_->beginLayout();
            layout_->createLine();
            layout_->endLayout();
        }
        const QTextLine line = layout_->lineAt(0);
        const QRect cursor = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int cursorAt = std::clamp(box()->cursorPosition(), 0, static_cast<int>(text.size()));
        // Qt widens the caret's rectangle by a margin on each side; the caret stands in its middle.
        const int caret = cursor.left() + (cursor.width() + 1) / 2;
        const qreal origin = caret - line.cursorToX(cursorAt);
        const int left = qRound(origin + line.cursorToX(offset));
        const int right = qRound(origin + line.cursorToX(offset + 1));
        return QRect(left, cursor.top(), std::max(right - left, 1), cursor.height());
    }

    mutable QString laidOutText_;
    mutable QFont laidOutFont_;
    mutable std::unique_ptr<QTextLayout> layout_;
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

    // From the button's own checked flag: Qt reports its change while the value behind it is
    // still the old one, and a reader takes the state it then reads for the new state.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* toggle = static_cast<const GraphicalCheckBox*>(widget());
        state.checkable = true;
        state.checked = toggle->isChecked();
        state.checkStateMixed = !toggle->isChecked() && toggle->value() == 2;
        return state;
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    void doAction(const QString& action) override {
        if (action != toggleAction() && action != pressAction()) return;
        auto* toggle = static_cast<GraphicalCheckBox*>(widget());
        toggle->setValue(toggle->value() == 1 ? 0 : 1);
    }
};

// What a reader is asked to speak at once, whatever has the focus: a notification that comes
// into view with the text and leaves when the text is gone. Qt's bridge drops alerts, and a
// reader presents a text change only on the object with the focus; a notification that shows
// itself it speaks wherever the focus is. The widget itself is never drawn.
class Notice : public QWidget {
public:
    explicit Notice(QWidget* window) : QWidget(window) {
        hide();
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    const QString& text() const { return text_; }
    bool current() const { return current_; }

    void Raise(const QString& text) {
        Withdraw();
        text_ = text;
        current_ = true;
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        Send(&shown);
    }

    void Withdraw() {
        if (!current_) return;
        current_ = false;
        QAccessibleEvent gone(this, QAccessible::ObjectHide);
        Send(&gone);
    }

private:
    QString text_;
    bool current_ = false;
};

class AccessibleNotice : public QAccessibleWidget {
public:
    explicit AccessibleNotice(Notice* notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return notice()->current() ? notice()->text() : QString();
        return QString();
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !notice()->current();
        state.offscreen = !notice()->current();
        return state;
    }

    QRect rect() const override { return QRect(); }

private:
    Notice* notice() const { return static_cast<Notice*>(widget()); }
};

// The transparency level is a percentage: a reader that tells a value as a percent of its
// scale must reckon it on 0 to 100, not on the slider's own range.
class AccessibleLevel : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleLevel(QScrollBar* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(bar()->value()) + QStringLiteral(" %");
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return bar()->value(); }
    // Through Qt's own setter, which keeps the value within the slider's range.
    void setCurrentValue(const QVariant& value) override {
        bar()->QAbstractSlider::setValue(value.toInt());
    }
    QVariant maximumValue() const override { return kPercentScale; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    static constexpr int kPercentScale = 100;
    QScrollBar* bar() const { return static_cast<QScrollBar*>(widget()); }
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
    if (object->property(kPercentLevel).toBool()) {
        if (auto* bar = qobject_cast<QScrollBar*>(object)) return new AccessibleLevel(bar);
    }
    if (object->isWidgetType() && IsMarkedPanel(static_cast<QWidget*>(object))) {
        return new AccessiblePanel(static_cast<QWidget*>(object));
    }
    if (auto* notice = dynamic_cast<Notice*>(object)) return new AccessibleNotice(notice);
    return nullptr;
}

// Tells a reader when a panel moves out of sight or back, so that it drops or re-reads it.
class SightWatch : public QObject {
public:
    explicit SightWatch(QWidget* panel) : QObject(panel), away_(IsOutOfSight(panel)) {
        panel->installEventFilter(this);
        if (away_) LeaveTabChain(panel);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            auto* panel = static_cast<QWidget*>(watched);
            const bool away = IsOutOfSight(panel);
            if (away != away_) {
                away_ = away;
                if (away) {
                    LeaveTabChain(panel);
                } else {
                    JoinTabChain(panel);
                }
                QAccessible::State changed;
                changed.invisible = true;
                changed.offscreen = true;
                QAccessibleStateChangeEvent stateChange(panel, changed);
                Send(&stateChange);
                QAccessibleEvent shown(panel,
                                       away ? QAccessible::ObjectHide : QAccessible::ObjectShow);
                Send(&shown);
                // Its controls are new to a reader, which drops what it had read of them.
                if (!away) {
                    const auto children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                    for (QWidget* child : children) {
                        QAccessibleEvent added(child, QAccessible::ObjectCreated);
                        Send(&added);
                    }
                }
            }
        }
        return false;
    }

private:
    // Tab passes over the controls of a panel out of sight; the focus leaves it with the panel.
    static void LeaveTabChain(QWidget* panel) {
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            if (!(control->focusPolicy() & Qt::TabFocus)) continue;
            control->setProperty(kTabPolicy, static_cast<int>(control->focusPolicy()));
            control->setFocusPolicy(Qt::NoFocus);
        }
        QWidget* window = panel->window();
        QWidget* focus = window->focusWidget();
        if (window == panel || !panel->isAncestorOf(focus)) return;
        // On to the next control Tab reaches, or the window itself when there is none.
        for (QWidget* next = focus->nextInFocusChain(); next != focus;
             next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->window() == window &&
                next->isEnabled() && !next->isHidden()) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        FocusWindow(window);
    }

    static void JoinTabChain(QWidget* panel) {
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            const QVariant policy = control->property(kTabPolicy);
            if (!policy.isValid()) continue;
            control->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy.toInt()));
            control->setProperty(kTabPolicy, QVariant());
        }
    }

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

namespace {

// The window's shortcuts reach the window while a read-only box has the focus: the box would
// otherwise claim Ctrl+C and Ctrl+X for a selection of its own.
class ShortcutsToWindow : public QObject {
public:
    explicit ShortcutsToWindow(QLineEdit* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QLineEdit*>(watched)->isReadOnly()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

}  // namespace

void MakeTabStop(QWidget* control) {
    control->setFocusPolicy(Qt::TabFocus);
    auto* box = qobject_cast<QLineEdit*>(control);
    if (box != nullptr && !box->property(kShortcutsToWindow).toBool()) {
        box->setProperty(kShortcutsToWindow, true);
        new ShortcutsToWindow(box);
    }
}

void ReadAsPercentLevel(QScrollBar* level) {
    level->setProperty(kPercentLevel, true);
    Reinterpret(level);
}

bool IsOutOfSight(const QWidget* panel) {
    const QWidget* parent = panel->parentWidget();
    return parent != nullptr && !parent->rect().intersects(panel->geometry());
}

void Announce(QWidget* control) {
    QWidget* window = control->window();
    Notice* notice = nullptr;
    // dynamic_cast, not findChild: without Q_OBJECT, findChild would match any widget.
    for (QObject* child : window->children()) {
        if (auto* found = dynamic_cast<Notice*>(child)) notice = found;
    }
    if (notice == nullptr) {
        notice = new Notice(window);
        Reinterpret(notice);
    }
    auto* box = qobject_cast<QLineEdit*>(control);
    if (box != nullptr && !box->property(kAnnounced).toBool()) {
        box->setProperty(kAnnounced, true);
        QObject::connect(box, &QLineEdit::textChanged, notice, &Notice::Withdraw);
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    const QString text = iface == nullptr ? QString() : iface->text(QAccessible::Value);
    if (!text.isEmpty()) notice->Raise(text);
}

void SetEventObserverForTesting(std::function<void(QAccessibleEvent*)> observer) {
    g_observer = std::move(observer);
}

}  // namespace platform
