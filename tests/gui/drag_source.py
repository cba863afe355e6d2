#!/usr/bin/python3
"""A window whose one label, dragged, offers files as the desktop's file
managers do (text/uri-list): a real drag-and-drop source for the window
tests. It reports the drag on standard output, a line each, for the test
to wait on: "begin", "action N" whenever the target's answer changes the
chosen action (0: none accepted), "sent" once the target has the files,
"end".

Usage: drag_source.py X Y FILE...   (the window's position on the screen)
"""

import sys
import urllib.parse

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def report(line):
    print(line, flush=True)


def begun(widget, context):
    report("begin")
    context.connect("action-changed", lambda c, action: report("action %d" % int(action)))


def sent(data, uris):
    data.set_uris(uris)
    report("sent")


def main(argv):
    x, y, files = int(argv[1]), int(argv[2]), argv[3:]
    uris = ["file://" + urllib.parse.quote(f) for f in files]
    window = Gtk.Window(title="drag source")
    window.set_default_size(160, 80)
    window.move(x, y)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="drag me"))
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-begin", begun)
    box.connect("drag-data-get", lambda w, context, data, info, time: sent(data, uris))
    box.connect("drag-end", lambda w, context: report("end"))
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv)
