"""Prints each VTODO of an iCalendar file as python3-icalendar reads it: one
line a task, "key=value" fields each ended by the unit separator, line
breaks as \\n."""
import sys

import icalendar


def esc(s):
    return str(s).replace("\r\n", "\n").replace("\\", "\\\\").replace("\n", "\\n")


def categories(todo):
    found = todo.get("categories")
    if found is None:
        return ""
    lists = found if isinstance(found, list) else [found]
    return ",".join(str(c) for item in lists for c in item.cats)


with open(sys.argv[1], "rb") as f:
    cal = icalendar.Calendar.from_ical(f.read())
for todo in cal.walk("VTODO"):
    due = todo.get("due")
    fields = [
        ("summary", esc(todo.get("summary", ""))),
        ("description", esc(todo.get("description", ""))),
        ("categories", esc(categories(todo))),
        ("priority", str(todo.get("priority", ""))),
        ("due", due.dt.strftime("%Y%m%d") if due is not None else ""),
        ("rrule", "yes" if todo.get("rrule") is not None else ""),
    ]
    print("".join(k + "=" + v + "\x1f" for k, v in fields))
