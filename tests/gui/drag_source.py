#!/usr/bin/python3
"""A file manager's drag, reduced to one label: dragging it offers the files named on the
command line as text/uri-list, as a file manager offers a selection of files.

    /usr/bin/python3 drag_source.py FILE...

The window is titled "Drag source"; it prints "ready" once mapped and "dropped" when a
drop target took the files.
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    uris = [GLib.filename_to_uri(path, None) for path in sys.argv[1:]]
    window = Gtk.Window(title="Drag source")
    window.set_default_size(200, 120)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label=f"{len(uris)} files"))
    window.add(box)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()

    def give(_widget, _context, selection, _info, _time):
        selection.set_uris(uris)

    def ended(_widget, _context):
        print("dropped", flush=True)

    box.connect("drag-data-get", give)
    box.connect("drag-end", ended)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.move(900, 100)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
