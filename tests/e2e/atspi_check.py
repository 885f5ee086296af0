#!/usr/bin/python3
"""Reads the running Tessel over the accessibility bus (AT-SPI) as a screen reader does and
checks what it would announce. Exit 0 when every check holds, 1 otherwise."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

KEYS = ["零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "小数点", "加", "减", "乘",
        "除", "左括号", "右括号", "清除", "退格", "等于"]
failures = []


def check(ok, what):
    print(("ok - " if ok else "not ok - ") + what)
    if not ok:
        failures.append(what)


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def find_app():
    for _ in range(100):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "Tessel":
                return app
        pump(0.1)
    return None


def has(node, state):
    return node.get_state_set().contains(state)


def showing(root):
    """Everything a reader reaches from root without entering what is not showing."""
    found = []

    def walk(node):
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is None or not has(child, Atspi.StateType.SHOWING):
                continue
            found.append(child)
            walk(child)

    walk(root)
    return found


def named(nodes, role, name):
    return [n for n in nodes if n.get_role() == role and n.get_name() == name]


def text_of(node):
    text = node.get_text_iface()
    return text.get_text(0, text.get_character_count())


def press(node):
    action = node.get_action_iface()
    for i in range(action.get_n_actions()):
        if action.get_action_name(i) in ("Press", "press", "Toggle", "toggle", "click"):
            action.do_action(i)
            return True
    return False


app = find_app()
if app is None:
    print("not ok - Tessel is not on the accessibility bus")
    sys.exit(1)

changes = []
listener = Atspi.EventListener.new(
    lambda event: changes.append((event.source.get_name(), event.type, event.any_data)))
listener.register("object:text-changed:insert")
checked_events = []
added = []


def on_checked(event):
    if event.source.get_name() == "缩小窗口":
        checked_events.append(event.detail1)


def on_children(event):
    child = event.any_data
    if child is not None:
        added.append((event.source.get_role(), child.get_name()))


checked_listener = Atspi.EventListener.new(on_checked)
checked_listener.register("object:state-changed:checked")
children_listener = Atspi.EventListener.new(on_children)
children_listener.register("object:children-changed:add")

# --- full layout
seen = showing(app)
for name in KEYS:
    check(len(named(seen, Atspi.Role.PUSH_BUTTON, name)) == 1, f"full: push button {name}")
check(not [n for n in seen if n.get_role() == Atspi.Role.CHECK_BOX and n.get_name() in KEYS],
      "full: no key is a check box")
for name in ("表达式", "当前操作数值", "结果"):
    boxes = named(seen, Atspi.Role.TEXT, name)
    check(len(boxes) == 1, f"full: one showing text box {name}")
    if boxes:
        check(has(boxes[0], Atspi.StateType.READ_ONLY) and not has(boxes[0], Atspi.StateType.EDITABLE),
              f"full: {name} is read-only, not editable")
check(not named(seen, Atspi.Role.TEXT, "当前操作"), "full: the compact strip is out of the tree")
toggle = named(seen, Atspi.Role.CHECK_BOX, "缩小窗口")
check(len(toggle) == 1 and not has(toggle[0], Atspi.StateType.CHECKED), "full: toggle 缩小窗口 unchecked")

# --- the announcement: "=" writes the result box, and a reader hears the new text
for name in ("六", "乘", "七", "等于"):
    buttons = named(seen, Atspi.Role.PUSH_BUTTON, name)
    check(bool(buttons) and press(buttons[0]), f"press {name}")
    pump(0.2)
pump(0.5)
result = named(showing(app), Atspi.Role.TEXT, "结果")
check(bool(result) and text_of(result[0]) == "42", "6×7= shows 42 in 结果")
check(any(source == "结果" and "42" in str(data) for source, _, data in changes),
      "a reader is told that 结果 now reads 42")

# --- compact layout, switched by the reader's own action on the toggle
if toggle:
    press(toggle[0])
    pump(1.0)
seen = showing(app)
toggle = named(seen, Atspi.Role.CHECK_BOX, "缩小窗口")
check(len(toggle) == 1 and has(toggle[0], Atspi.StateType.CHECKED), "compact: toggle checked")
check(not [n for n in seen if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() in KEYS],
      "compact: the out-of-sight keypad is out of the tree")
check(len(named(seen, Atspi.Role.TEXT, "结果")) == 1, "compact: one showing 结果 box")
mirror = named(seen, Atspi.Role.TEXT, "结果")
check(bool(mirror) and text_of(mirror[0]) == "42", "compact: the strip's 结果 reads 42")
check(len(named(seen, Atspi.Role.TEXT, "当前操作")) == 1, "compact: 当前操作 box showing")
check(checked_events == [1], f"compact: the toggle's checked event carries 1 (got {checked_events})")
check(("结果") in [name for role, name in added if role == Atspi.Role.PANEL],
      f"compact: the strip's boxes are announced as new children (got {added})")

listener.deregister("object:text-changed:insert")
checked_listener.deregister("object:state-changed:checked")
children_listener.deregister("object:children-changed:add")
print(f"# {len(failures)} failed")
sys.exit(1 if failures else 0)
