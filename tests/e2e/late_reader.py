#!/usr/bin/python3
"""A screen reader that looks at every key and answers late, as a busy one does: it listens for
key presses and releases over AT-SPI and holds each for DELAY seconds before letting it on.
It also listens for focus events, without which the toolkit's bridge sends it no keys.
    late_reader.py DELAY READY_FILE"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

delay = float(sys.argv[1])


def on_key(event):
    time.sleep(delay)
    return False  # the key goes on to the program


keys = Atspi.DeviceListener.new(on_key)
kinds = (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT)
for mask in range(256):  # every combination of modifiers, as screen readers register
    Atspi.register_keystroke_listener(
        keys, None, mask, kinds,
        Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME)
focus = Atspi.EventListener.new(lambda event: None)
focus.register("object:state-changed:focused")
with open(sys.argv[2], "w") as ready:
    ready.write("ready\n")
GLib.MainLoop().run()
