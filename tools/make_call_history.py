#!/usr/bin/env python3
"""Makes a GNOME Calls call history database (records.db) from a readable list of calls.

One call a line; a line starting with '#' is a comment:

    START                      DIRECTION  DURATION  NUMBER
    2026-12-20T09:15:00+01:00  in         1:05      +49 171 1234567
    2026-12-20T10:02:00+01:00  in         missed    +49 30 5550101
    2026-12-20T11:30:00Z       out        0:12:40   0171 7654321
    2026-12-20T12:00:00Z       in         0:08+2:30 withheld

START is an ISO 8601 time with its zone, DIRECTION "in" or "out", DURATION the talk in seconds,
m:ss or h:mm:ss (fractions of a second allowed), optionally after the ringing and a "+", or
"missed" for a call nobody answered (in either direction). The number is the rest of the line;
"withheld" stands for a call without one. As GNOME Calls does, the database keeps the start, the
moment of the answer (empty for a call nobody answered) and the end.

    make_call_history.py [--recent] LIST DATABASE

--recent moves every call by the same whole number of days, so that the newest one started
within the last day and a demo list never grows old; times of day and the gaps between calls
stay as listed.
"""

import datetime
import os
import sqlite3
import sys
import tempfile

# The table as libgom creates it for GNOME Calls, and the schema version GNOME Calls expects.
SCHEMA = (
    "CREATE TABLE IF NOT EXISTS 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,"
    "'answered' BLOB,'end' BLOB,'inbound' INTEGER,'protocol' TEXT,'start' BLOB,'target' TEXT)"
)
SCHEMA_VERSION = 2


class Call:
    def __init__(self, start, inbound, answered, end, target):
        self.start = start
        self.inbound = inbound
        self.answered = answered
        self.end = end
        self.target = target


def parse_duration(text):
    seconds = 0.0
    for part in text.split(":"):
        seconds = seconds * 60 + float(part)
    return datetime.timedelta(seconds=seconds)


def parse_line(line):
    """The call of one list line, or None for a blank or comment line."""
    text = line.strip()
    if not text or text.startswith("#"):
        return None
    fields = text.split(None, 3)
    if len(fields) != 4:
        raise ValueError("expected START DIRECTION DURATION NUMBER")
    start_text, direction, duration, number = fields
    start = datetime.datetime.fromisoformat(start_text)
    if start.tzinfo is None:
        raise ValueError("the start time needs its zone: " + start_text)
    if direction not in ("in", "out"):
        raise ValueError("direction is 'in' or 'out': " + direction)
    start = start.astimezone(datetime.timezone.utc)
    if duration == "missed":
        answered, end = None, start
    else:
        ringing, _, talk = duration.rpartition("+")
        answered = start + (parse_duration(ringing) if ringing else datetime.timedelta())
        end = answered + parse_duration(talk)
    return Call(start, direction == "in", answered, end, "" if number == "withheld" else number)


def parse_list(lines, name):
    calls = []
    for number, line in enumerate(lines, 1):
        try:
            call = parse_line(line)
        except ValueError as error:
            raise SystemExit(f"{name}:{number}: {error}")
        if call is not None:
            calls.append(call)
    return calls


def move_to_recent(calls, now):
    """Moves the calls by whole days: the newest starts at most one day before now."""
    if not calls:
        return
    newest = max(call.start for call in calls)
    shift = datetime.timedelta(days=(now - newest).days)
    for call in calls:
        call.start += shift
        call.end += shift
        if call.answered is not None:
            call.answered += shift


def gom_text(moment):
    """A UTC time as libgom writes it: the fraction only when there is one."""
    if moment is None:
        return None
    if moment.microsecond:
        return moment.strftime("%Y-%m-%dT%H:%M:%S.%fZ")
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def write_database(path, calls):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".records-", suffix=".db")
    os.close(handle)
    try:
        database = sqlite3.connect(temporary)
        with database:
            database.execute("CREATE TABLE _gom_version (version INTEGER)")
            database.execute("INSERT INTO _gom_version VALUES (?)", (SCHEMA_VERSION,))
            database.execute(SCHEMA)
            database.executemany(
                "INSERT INTO calls (answered, 'end', inbound, protocol, start, target)"
                " VALUES (?, ?, ?, 'tel', ?, ?)",
                [(gom_text(c.answered), gom_text(c.end), int(c.inbound), gom_text(c.start),
                  c.target) for c in calls])
        database.close()
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(arguments):
    recent = arguments[:1] == ["--recent"]
    if recent:
        arguments = arguments[1:]
    if len(arguments) != 2:
        raise SystemExit(__doc__)
    list_path, database_path = arguments
    with open(list_path, encoding="utf-8") as lines:
        calls = parse_list(lines, list_path)
    if recent:
        move_to_recent(calls, datetime.datetime.now(datetime.timezone.utc))
    write_database(database_path, calls)


if __name__ == "__main__":
    main(sys.argv[1:])
