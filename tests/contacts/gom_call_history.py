#!/usr/bin/python3
"""Writes a call list (the format of tools/make_call_history.py) through libgom, with the call
record resource declared the way GNOME Calls declares it, so that the database is the real one.

    gom_call_history.py LIST DATABASE

Exits with 77 when libgom's Python bindings (gir1.2-gom-1.0, python3-gi) are missing.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import make_call_history  # noqa: E402

try:
    import gi

    gi.require_version("Gom", "1.0")
    from gi.repository import GLib, GObject, Gom
except (ImportError, ValueError):
    sys.exit(77)


class CallRecord(Gom.Resource):
    __gtype_name__ = "CallsCallRecord"
    id = GObject.Property(type=GObject.TYPE_UINT)
    target = GObject.Property(type=str)
    inbound = GObject.Property(type=bool, default=False)
    start = GObject.Property(type=GLib.DateTime)
    answered = GObject.Property(type=GLib.DateTime)
    end = GObject.Property(type=GLib.DateTime)
    protocol = GObject.Property(type=str)


CallRecord.set_table("calls")
CallRecord.set_primary_key("id")
CallRecord.set_property_new_in_version("protocol", 2)


def glib_time(moment):
    if moment is None:
        return None
    return GLib.DateTime.new_utc(moment.year, moment.month, moment.day, moment.hour,
                                 moment.minute, moment.second + moment.microsecond / 1e6)


def main(list_path, database_path):
    with open(list_path, encoding="utf-8") as lines:
        calls = make_call_history.parse_list(lines, list_path)
    adapter = Gom.Adapter()
    adapter.open_sync(database_path)
    repository = Gom.Repository(adapter=adapter)
    repository.automatic_migrate_sync(2, [CallRecord])
    for call in calls:
        record = CallRecord(repository=repository, target=call.target, inbound=call.inbound,
                            start=glib_time(call.start), answered=glib_time(call.answered),
                            end=glib_time(call.end), protocol="tel")
        record.save_sync()
    adapter.close_sync()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
