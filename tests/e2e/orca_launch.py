#!/usr/bin/python3
"""Runs Debian's /usr/bin/orca with two changes for a test: its debug log is written line by
line, so that a test can read what was spoken as soon as it is spoken, and it does not look for
other Orca processes of the same user, which it would otherwise end (another session's reader
on the same machine). Arguments are Orca's own."""
import builtins
import sys

ORCA = "/usr/bin/orca"


def line_buffered_open(file, mode="r", *args, **kwargs):
    if "w" in mode and not args and not kwargs:
        return builtins.open(file, mode, buffering=1)
    return builtins.open(file, mode, *args, **kwargs)


sys.argv = [ORCA] + sys.argv[1:]
namespace = {"__name__": "orca_launcher", "__file__": ORCA}
with builtins.open(ORCA) as source:
    exec(compile(source.read(), ORCA, "exec"), namespace)
namespace["open"] = line_buffered_open
namespace["otherOrcas"] = lambda: []
sys.exit(namespace["main"]())
