"""Prints each card of a vCard file as python3-vobject reads it: one line a
card, "key=value" fields each ended by the unit separator, line breaks as \\n."""
import sys

import vobject


def esc(s):
    if isinstance(s, list):  # a structured part that held unescaped commas
        s = ",".join(s)
    return s.replace("\r\n", "\n").replace("\\", "\\\\").replace("\n", "\\n")


def types(line):
    # A 2.1 bare parameter ("TEL;CELL") is a singleton parameter to vobject.
    named = [t for v in line.params.get("TYPE", []) for t in v.split(",")]
    return [t.upper() for t in named + list(line.singletonparams)]


def fields(card):
    out = []

    def add(key, value):
        if value:
            out.append(key + "=" + esc(value) + "\x1f")

    c = card.contents
    if "n" in c:
        add("family", card.n.value.family)
        add("given", card.n.value.given)
    if "org" in c:
        add("org", card.org.value[0])
    if "title" in c:
        add("title", card.title.value)
    if "email" in c:
        add("email1", c["email"][0].value)
    if "note" in c:
        add("note", card.note.value)
    if "categories" in c:
        add("categories", ",".join(v for line in c["categories"] for v in line.value))
    for adr in c.get("adr", []):
        if "WORK" in types(adr):
            add("work.city", adr.value.city)
    for adr in c.get("adr", []):
        if "HOME" in types(adr):
            add("home.street", adr.value.street)
    for tel in c.get("tel", []):
        if "CELL" in types(tel):
            add("tel.cell", tel.value)
    return "".join(out)


with open(sys.argv[1], encoding="utf-8", newline="") as f:
    for card in vobject.readComponents(f.read()):
        print(fields(card))
