#!/usr/bin/env python3
"""Sends a DestroyNotify for a window that still exists, as any X client can (XSendEvent).
   send_destroy_notify.py <window id>"""
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = x.XOpenDisplay(None)
win = int(sys.argv[1])
class Ev(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("pad", ctypes.c_long * 20)]
ev = Ev(type=17, send_event=1, display=d, event=win, window=win)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
print(x.XSendEvent(d, win, 0, 1 << 17, ctypes.byref(ev)))
x.XFlush.argtypes = [ctypes.c_void_p]
x.XFlush(d)
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XSync(d, 0)
