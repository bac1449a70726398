#!/usr/bin/python3
"""Finds the program's widgets through the accessibility tree (AT-SPI), as a screen
reader does, waits for what they show, and acts on them with the real mouse
(xdotool). Needs the AT-SPI bus of the caller's session (see start_accessibility
in xdisplay.sh).

  atspi.py wait ROLE NAME            waits until a shown widget has that role and
                                     name; prints its centre "x y"
  atspi.py click ROLE NAME [--double] [--ctrl]
  atspi.py drag ROLE NAME (upper|lower|X,Y)
                                     presses on the widget, carries it in small
                                     steps onto the empty corner of the upper or
                                     lower folder view (or to the point X,Y) and
                                     releases it there
  atspi.py corner (upper|lower)      prints the empty corner of a folder view
  atspi.py dump                      prints the program's accessibility tree

ROLE is a role name as AT-SPI spells it ("list item", "push button", "frame");
"item" stands for any item of a tree or list. NAME is the exact name, or a
regular expression after "re:". LANXFER_ATSPI_APP names the application to look
in (lanxfer by default). Every wait ends after LANXFER_ATSPI_TIMEOUT
seconds (30 by default) with exit code 1 and what was there.
"""

import os
import re
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi

TIMEOUT = float(os.environ.get("LANXFER_ATSPI_TIMEOUT", "30"))
APP = os.environ.get("LANXFER_ATSPI_APP", "lanxfer")
ITEM_ROLES = ("list item", "tree item", "table cell")


def fail(message):
    print("atspi: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # a widget went away while it was being read
            found = None
        if found is not None:
            return found
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.1)


def application():
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP and app.childCount > 0:
                return app
        return None

    return wait_for("the application " + APP, probe)


def extents(obj):
    e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def shown(obj):
    if not obj.getState().contains(pyatspi.STATE_SHOWING):
        return False
    _, _, w, h = extents(obj)
    return w > 0 and h > 0


def walk(obj, depth=0):
    yield obj
    if depth > 20:
        return
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def matches(obj, role, name):
    r = obj.getRoleName()
    if role == "item" and r not in ITEM_ROLES:
        return False
    if role != "item" and r != role:
        return False
    if name.startswith("re:"):
        return re.fullmatch(name[3:], obj.name or "") is not None
    return (obj.name or "") == name


def find(role, name):
    def probe():
        for obj in walk(application()):
            if matches(obj, role, name) and shown(obj):
                return obj
        return None

    return wait_for(f"{role} {name!r}", probe)


def centre(obj):
    x, y, w, h = extents(obj)
    return x + w // 2, y + h // 2


def folder_view(which):
    """The shown item view of the upper or lower folder view: each folder view is
    a pane that holds its list and its report view, one of them shown."""

    def probe():
        panes = [o for o in walk(application()) if o.getRoleName() == "layered pane" and shown(o)]
        if len(panes) != 2:
            return None
        panes.sort(key=lambda o: extents(o)[1])
        return panes[0 if which == "upper" else 1]

    return wait_for(which + " folder view", probe)


def corner(which):
    x, y, w, h = extents(folder_view(which))
    return x + w - 12, y + h - 12


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def click(obj, double=False, ctrl=False):
    x, y = centre(obj)
    xdotool("mousemove", x, y, "sleep", "0.2")
    if ctrl:
        xdotool("keydown", "ctrl")
    xdotool("click", *(["--repeat", 2, "--delay", 80] if double else []), 1)
    if ctrl:
        xdotool("keyup", "ctrl")


def drag(obj, to):
    x0, y0 = centre(obj)
    x1, y1 = to
    xdotool("mousemove", x0, y0, "sleep", "0.2", "mousedown", 1, "sleep", "0.2")
    steps = 15
    for i in range(1, steps + 1):
        xdotool("mousemove", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps, "sleep", "0.04")
    xdotool("sleep", "0.3", "mouseup", 1)


def dump(obj, depth=0):
    try:
        x, y, w, h = extents(obj)
        print("  " * depth + f"[{obj.getRoleName()}] {obj.name!r} {x},{y} {w}x{h}")
    except Exception:
        return
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            dump(child, depth + 1)


def main(argv):
    if not argv:
        fail(__doc__)
    command, args = argv[0], argv[1:]
    if command == "wait" and len(args) == 2:
        print(*centre(find(*args)))
    elif command == "click" and len(args) >= 2:
        click(find(args[0], args[1]), double="--double" in args, ctrl="--ctrl" in args)
    elif command == "drag" and len(args) == 3:
        source = find(args[0], args[1])
        to = corner(args[2]) if args[2] in ("upper", "lower") else tuple(map(int, args[2].split(",")))
        drag(source, to)
    elif command == "corner" and len(args) == 1 and args[0] in ("upper", "lower"):
        print(*corner(args[0]))
    elif command == "dump":
        dump(application())
    else:
        fail(__doc__)


if __name__ == "__main__":
    # A program that does not answer fails a call within seconds, and the whole
    # command within its own time, however the program behaves.
    Atspi.set_timeout(5000, 15000)
    signal.signal(signal.SIGALRM, lambda *_: fail("gave up after %d s" % (TIMEOUT + 30)))
    signal.alarm(int(TIMEOUT) + 30)
    main(sys.argv[1:])
