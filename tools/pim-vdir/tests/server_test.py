#!/usr/bin/python3
"""The device kept in step with a real CalDAV/CardDAV server.

Starts Radicale on loopback (a free port, a throw-away folder, no
authentication), keeps two vdirs in step with it through vdirsyncer (its
configuration written here), and runs the cycle the README gives:
vdirsyncer sync, pim-vdir, vdirsyncer sync. Another client (python3-caldav,
and plain HTTP) edits the server; the device is read through store-seed's dump
and edited through store-seed. Checks each direction, deletions both ways, a
conflict keeping both versions, what the device cannot hold kept on the
server through a device's edit, 1,000 items each way, and a server that is
down or refuses: the cycle fails with a message and the device is as it was.
With --silent-server, only a server that stops answering: vdirsyncer reaches
it through a relay on loopback that, once told to, takes each request and
holds it unanswered, then gives up on it as a proxy in front of a hung server
does (504 after a few seconds; vdirsyncer's own limit, five minutes, cannot be
set); the cycle fails with a message, and the device is as it was.
Two more devices, one English and one Russian, take the server's items (their
stores read with sqlite3) and run Agendo and Addrix headless: what the server
holds shows in them, and a task and a contact added in them reach the
server (screenshots in <build>/screens/vdir-server).

usage: server_test.py BIN_DIR [--silent-server]     (exit 77: Radicale, vdirsyncer or caldav missing)
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import uuid

try:
    import caldav
except ImportError:
    caldav = None

BIN = sys.argv[1] if len(sys.argv) > 1 else "."
SILENT_SERVER = "--silent-server" in sys.argv[2:]
if caldav is None or not shutil.which("vdirsyncer") or subprocess.run(
        ["/usr/bin/python3", "-c", "import radicale"], capture_output=True).returncode != 0:
    print("SKIP: radicale, vdirsyncer or python3-caldav is not installed")
    sys.exit(77)

TMP = tempfile.mkdtemp(prefix="pim-server-")


def memory_folder():
    """A folder in memory (a tmpfs) where the system has one, else in TMP.
    Radicale syncs every item it stores to disk, several times a request:
    in memory that costs nothing, and what is tested is the protocol, not
    the disk."""
    try:
        return tempfile.mkdtemp(prefix="pim-server-radicale-", dir="/dev/shm")
    except OSError:
        return os.path.join(TMP, "radicale")


RADICALE_FOLDER = memory_folder()
STARTED = time.monotonic()
DEVICE = os.path.join(TMP, "device")
CONTACTS = os.path.join(TMP, "vdir", "contacts")
CALENDAR = os.path.join(TMP, "vdir", "calendar")
USER = "anna"
failures = []


def check(ok, what):
    print(f"{time.monotonic() - STARTED:6.1f} s " + ("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


PORT = free_port()
URL = f"http://127.0.0.1:{PORT}"


def start_radicale(rights="owner_write", rights_file=None):
    config = os.path.join(TMP, "radicale.conf")
    with open(config, "w") as f:
        f.write(f"[server]\nhosts = 127.0.0.1:{PORT}\n[auth]\ntype = none\n"
                f"[rights]\ntype = {rights}\n" + (f"file = {rights_file}\n" if rights_file else "") +
                f"[storage]\nfilesystem_folder = {RADICALE_FOLDER}\n"
                "[logging]\nlevel = warning\n")
    p = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config", config],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", PORT), timeout=0.2).close()
            return p
        except OSError:
            time.sleep(0.05)
    raise SystemExit("Radicale did not start")


def http(method, path, body=None, headers=None):
    req = urllib.request.Request(URL + path, data=body.encode() if body else None, method=method,
                                 headers=headers or {})
    req.add_header("Authorization", "Basic " + __import__("base64").b64encode(f"{USER}:x".encode()).decode())
    with urllib.request.urlopen(req, timeout=30) as r:
        return r.status, r.read().decode()


class Relay:
    """Passes connections on loopback through to the server until told to
    fall silent; from then on it takes each connection, reads what comes and
    leaves it unanswered for HOLD seconds, then answers 504 and closes it, as
    a proxy in front of a server that hangs does."""

    HOLD = 3

    def __init__(self, target_port):
        self.silent = False
        self.held = []
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.target = target_port
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            conn, _ = self.listener.accept()
            if self.silent:
                self.held.append(conn)
                threading.Thread(target=self.drain, args=(conn,), daemon=True).start()
                continue
            upstream = socket.create_connection(("127.0.0.1", self.target))
            for a, b in ((conn, upstream), (upstream, conn)):
                threading.Thread(target=self.pump, args=(a, b), daemon=True).start()

    @classmethod
    def drain(cls, conn):
        conn.settimeout(0.1)
        until = time.monotonic() + cls.HOLD
        while time.monotonic() < until:
            try:
                if not conn.recv(65536):
                    return
            except socket.timeout:
                pass
            except OSError:
                return
        try:
            conn.sendall(b"HTTP/1.1 504 Gateway Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()

    @staticmethod
    def pump(src, dst):
        try:
            while data := src.recv(65536):
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def write_vdirsyncer_config(contacts=CONTACTS, calendar=CALENDAR, name="vdirsyncer", url=URL):
    """The configuration the README gives, for these folders; its path."""
    os.makedirs(contacts, exist_ok=True)
    os.makedirs(calendar, exist_ok=True)
    config = os.path.join(TMP, name + ".conf")
    with open(config, "w") as f:
        f.write(f'''[general]
status_path = "{TMP}/{name}-status/"

[pair contacts]
a = "contacts_device"
b = "contacts_server"
collections = null
conflict_resolution = "b wins"

[storage contacts_device]
type = "filesystem"
path = "{contacts}"
fileext = ".vcf"

[storage contacts_server]
type = "carddav"
url = "{url}/{USER}/contacts/"
username = "{USER}"
password = "x"

[pair calendar]
a = "calendar_device"
b = "calendar_server"
collections = null
conflict_resolution = "b wins"

[storage calendar_device]
type = "filesystem"
path = "{calendar}"
fileext = ".ics"

[storage calendar_server]
type = "caldav"
url = "{url}/{USER}/calendar/"
username = "{USER}"
password = "x"
''')
    return config


def run(args, env=None, **kw):
    return subprocess.run(args, capture_output=True, text=True, env={**os.environ, **(env or {})}, **kw)


def cycle(device=DEVICE, contacts=CONTACTS, calendar=CALENDAR, env=None, before_last=None):
    """The README's round: server to folders, folders and device, folders to
    server. before_last runs before the last step."""
    steps = (["vdirsyncer", "sync"],
             [f"{BIN}/pim-vdir", "--device", device, "--contacts", contacts, "--calendar", calendar, "--quiet"],
             ["vdirsyncer", "sync"])
    for i, step in enumerate(steps):
        if i == len(steps) - 1 and before_last:
            before_last()
        r = run(step, env)
        if r.returncode != 0:
            return r
    return r


def silent_server_round():
    """A server that stops answering halfway through a round, after the
    device's changes went out to the folders: the round fails with a message
    once vdirsyncer gives up, the device is as it was, and the next round,
    with the server answering again, carries the change."""
    relay = Relay(PORT)
    os.environ["VDIRSYNCER_CONFIG"] = write_vdirsyncer_config(name="vdirsyncer-relay", url=f"http://127.0.0.1:{relay.port}")
    r = run(["vdirsyncer", "discover"], input="y\ny\n")
    seed('task Subject="Before the silence"\n')
    r = cycle()
    check(r.returncode == 0 and server_tasks() == ["Before the silence"],
          "through the relay, a cycle reaches the server " + r.stderr[-300:])
    seed('task Subject="During the silence"\n')
    state = {}

    def fall_silent():
        state["device"] = dump()
        relay.silent = True

    started = time.monotonic()
    r = cycle(before_last=fall_silent)
    waited = time.monotonic() - started
    # vdirsyncer names no cause here ("Unknown error occurred for calendar"),
    # but the run fails and says which collection it could not sync.
    check(r.returncode != 0 and "error" in r.stderr and "calendar" in r.stderr,
          f"a server that stops answering fails the cycle with a message after {waited:.0f} s: "
          + r.stderr[-300:].replace("\n", " "))
    check(len(relay.held) > 0, "vdirsyncer did reach the silent server")
    check(dump() == state["device"], "the device is as it was")
    check(server_tasks() == ["Before the silence"], "nothing reached the server")
    relay.silent = False
    r = cycle()
    check(r.returncode == 0 and server_tasks() == ["Before the silence", "During the silence"],
          "once the server answers again the task reaches it " + r.stderr[-300:])
    check(device_tasks() == server_tasks(), "the device and the server hold the same tasks")


def seed(text, *more):
    r = run([f"{BIN}/store-seed", "--device", DEVICE, "-", *more], input=text)
    assert r.returncode == 0, r.stderr + r.stdout
    return r.stdout


def dump():
    r = run([f"{BIN}/store-seed", "--device", DEVICE, "--dump"])
    assert r.returncode == 0, r.stderr
    return r.stdout


def device_tasks():
    return sorted(re.findall(r'^task Subject="([^"]*)"', dump(), re.M))


def server_calendar():
    client = caldav.DAVClient(URL + f"/{USER}/", username=USER, password="x")
    return client.calendar(url=f"{URL}/{USER}/calendar/")


def server_tasks():
    out = []
    for todo in server_calendar().todos(include_completed=True):
        comp = todo.vobject_instance.vtodo
        out.append(str(comp.summary.value) if hasattr(comp, "summary") else "")
    return sorted(out)


def server_cards():
    _, body = http("PROPFIND", f"/{USER}/contacts/", headers={"Depth": "1"})
    return sorted(re.findall(r"<href>([^<]*\.vcf)</href>", body))


def server_card_texts():
    return [http("GET", href)[1] for href in server_cards()]


def stored_text(t):
    """A text as a store record holds it: one byte a character where every
    character is Latin-1, else UTF-16."""
    try:
        return t.encode("latin-1")
    except UnicodeEncodeError:
        return t.encode("utf-16-le")


def store_holds(device, texts):
    """Each text is in a record of the device's object store, read with sqlite3."""
    import sqlite3
    db = sqlite3.connect(f"file:{device}/.system/objectstore.sqlite3?mode=ro", uri=True)
    try:
        return all(db.execute("SELECT count(*) FROM recs WHERE instr(props, ?) > 0",
                              (stored_text(t),)).fetchone()[0] > 0 for t in texts)
    finally:
        db.close()


def todo_body(uid, summary):
    return (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:{uid}\r\n"
            f"DTSTAMP:20250101T000000Z\r\nSUMMARY:{summary}\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")


def store_todos_on_server(todos):
    """Many tasks put on the server at once, written into Radicale's folder
    under its storage lock, as its documentation lets another program edit
    the storage: the same items another client's PUTs would leave, without
    the PUTs' cost, which grows with the collection (Radicale checks each
    new item against every one already there). The PUT path is tried above."""
    import fcntl
    folder = os.path.join(RADICALE_FOLDER, "collection-root", USER, "calendar")
    with open(os.path.join(RADICALE_FOLDER, ".Radicale.lock"), "a+") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for uid, summary in todos:
            temp = os.path.join(folder, f".{uid}.part")
            with open(temp, "w", newline="") as f:
                f.write(todo_body(uid, summary))
            os.rename(temp, os.path.join(folder, f"{uid}.ics"))


def occurrences(text, uid):
    """A series of a calendar text as python3-icalendar reads it: by each
    component's RECURRENCE-ID (None for the series), its title, times and
    cancelled occurrences."""
    import icalendar
    out = {}
    for c in icalendar.Calendar.from_ical(text).walk("VEVENT"):
        if str(c.get("UID")) != uid:
            continue
        rid = c.get("RECURRENCE-ID")
        exdates = sorted(d.dt for e in (c.get("EXDATE") if isinstance(c.get("EXDATE"), list)
                                        else [c.get("EXDATE")] if c.get("EXDATE") else []) for d in e.dts)
        out[rid.dt if rid else None] = (str(c.get("SUMMARY")), c.decoded("DTSTART"),
                                        c.decoded("DTEND") if c.get("DTEND") else None, exdates)
    return out


class Finished(Exception):
    """Ends the run early, through the clean-up below."""


radicale = start_radicale()
try:
    http("PROPFIND", f"/{USER}/", None, {"Depth": "0"})  # makes the principal
    http("MKCALENDAR", f"/{USER}/calendar/", None)
    http("MKCOL", f"/{USER}/contacts/",
         '<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><D:set><D:prop>'
         '<D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>',
         {"Content-Type": "application/xml"})
    if SILENT_SERVER:
        silent_server_round()
        raise Finished
    os.environ["VDIRSYNCER_CONFIG"] = write_vdirsyncer_config()
    r = run(["vdirsyncer", "discover"], input="y\ny\n")
    check(r.returncode == 0, "vdirsyncer discovers both collections " + r.stderr[-300:])

    # The device's items reach the server.
    seed('task Subject="Отчёт"\ntask Subject="Покупки"\ntask Subject="Call"\n'
         'contact FirstName="Анна" LastName="Ли"\n')
    r = cycle()
    check(r.returncode == 0, "a first cycle runs " + r.stderr[-300:])
    check(server_tasks() == sorted(["Отчёт", "Покупки", "Call"]), "the device's tasks are on the server")
    check(len(server_cards()) == 1, "the device's contact is on the server")

    # Another client edits the server: one added, one changed, one deleted.
    cal = server_calendar()
    cal.save_todo(f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//caldav//EN\r\nBEGIN:VTODO\r\nUID:{uuid.uuid4()}\r\n"
                  "DTSTAMP:20250101T000000Z\r\nSUMMARY:From the server\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
    for todo in cal.todos():
        summary = str(todo.vobject_instance.vtodo.summary.value)
        if summary == "Покупки":
            todo.vobject_instance.vtodo.summary.value = "Покупки, edited on the server"
            todo.save()
        elif summary == "Call":
            todo.delete()
    r = cycle()
    check(r.returncode == 0, "the cycle after the server's edits runs " + r.stderr[-300:])
    check(device_tasks() == sorted(["Отчёт", "Покупки, edited on the server", "From the server"]),
          "the server's addition, edit and deletion are on the device: " + repr(device_tasks()))

    # After a round trip, Agendo and Addrix show what another client put on
    # the server, and what a person adds in them reaches it: in English and
    # in Russian, each on a device of its own (a new device takes the
    # desktop's language). The screenshots go to <build>/screens/vdir-server.
    http("PUT", f"/{USER}/contacts/boris.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:boris\r\nN:Петров;Борис\r\nFN:Борис Петров\r\n"
         "TEL;TYPE=CELL:+7 900 1\r\nEND:VCARD\r\n", {"Content-Type": "text/vcard"})
    shots = os.path.join(BIN, "..", "screens", "vdir-server")
    os.makedirs(shots, exist_ok=True)
    for lang, locale, task, contact in (("en", "C.UTF-8", "Added in Agendo", "Added in Addrix"),
                                        ("ru", "ru_RU.UTF-8", "Добавлено в Agendo", "Вера Новикова")):
        device = os.path.join(TMP, "device-" + lang)
        folders = [os.path.join(TMP, "vdir-" + lang, kind) for kind in ("contacts", "calendar")]
        env = {"VDIRSYNCER_CONFIG": write_vdirsyncer_config(*folders, name="vdirsyncer-" + lang),
               "LANG": locale, "LC_ALL": locale}
        run(["vdirsyncer", "discover"], env, input="y\ny\n")
        r = cycle(device, *folders, env=env)
        check(r.returncode == 0, f"a new device ({lang}) syncs " + r.stderr[-300:])
        check(store_holds(device, ["From the server", "Покупки, edited on the server", "Борис"]),
              f"the server's items are in the new device's store ({lang})")
        scripts = {
            "Agendo": f"wait 500\nscreenshot {shots}/agendo-{lang}.png\ncommand 32794\ntap 140 58\ntype {task}\n"
                      f"key Enter\ntap 120 200\nwait 100\nscreenshot {shots}/agendo-{lang}-added.png\n",
            "Addrix": f"wait 500\nscreenshot {shots}/addrix-{lang}.png\ncommand 32790\nwait 100\ntap 150 38\n"
                      f"type {contact}\nkey Enter\ntap 229 13\nkey Enter\nwait 100\n"
                      f"screenshot {shots}/addrix-{lang}-added.png\n",
        }
        for program, script in scripts.items():
            path = os.path.join(TMP, f"{program}-{lang}.txt")
            with open(path, "w") as f:
                f.write(script)
            r = run([f"{BIN}/{program}", "--headless", "--device", device, "--script", path], env)
            check(r.returncode == 0, f"{program} ({lang}) runs its script " + r.stderr[-300:])
        r = cycle(device, *folders, env=env)
        check(r.returncode == 0, f"the new device's cycle after the programs' edits runs ({lang}) " + r.stderr[-300:])
        check(task in server_tasks(), f"the task added in Agendo ({lang}) is on the server")
        check(any(contact in body for body in server_card_texts()), f"the contact added in Addrix ({lang}) is on the server")
    cycle()
    check(device_tasks() == server_tasks(), "the first device follows: " + repr(device_tasks()))

    # Another client stores what the device cannot hold: a photo, a nickname,
    # a fourth e-mail and an X- property on a contact; a place, an X-
    # property, an exception date, a second alarm and an attendee on a task.
    # The device edits the task's subject; after the cycle the server holds
    # every one of them as it was, and the new subject. A recurring event
    # with a moved and a cancelled occurrence stays one item, whole.
    photo = __import__("base64").b64encode(bytes(range(256)) * 4).decode()
    card = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:keep-card\r\nN:Keep;Kim;;;\r\nFN:Kim Keep\r\n"
            "NICKNAME:Kimmy\r\nEMAIL:1@x.org\r\nEMAIL:2@x.org\r\nEMAIL:3@x.org\r\nEMAIL:4@x.org\r\n"
            f"X-FOO;X-BAR=1:kept\r\nPHOTO;ENCODING=b;TYPE=JPEG:{photo}\r\nEND:VCARD\r\n")
    http("PUT", f"/{USER}/contacts/keep-card.vcf", card, {"Content-Type": "text/vcard"})
    card = http("GET", f"/{USER}/contacts/keep-card.vcf")[1]  # as the server keeps it
    kept_lines = ["LOCATION:Room 4", "X-OTHER:yes", "EXDATE:20250117T090000", "TRIGGER:-PT1H",
                  "ATTENDEE;CN=Anna:mailto:anna@x.org", "ORGANIZER:mailto:boss@x.org"]
    server_calendar().save_todo(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//caldav//EN\r\nBEGIN:VTODO\r\nUID:keep-task\r\n"
        "DTSTAMP:20250101T000000Z\r\nSUMMARY:Keep me\r\nDTSTART:20250110T090000\r\nRRULE:FREQ=WEEKLY\r\n"
        + "".join(line + "\r\n" for line in kept_lines if not line.startswith("TRIGGER")) +
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:first\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
        "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
    series = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//caldav//EN\r\n"
              "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Weekly\r\n"
              "DTSTART:20250101T100000\r\nDTEND:20250101T110000\r\nRRULE:FREQ=WEEKLY\r\n"
              "EXDATE:20250115T100000\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20250101T000000Z\r\nRECURRENCE-ID:20250108T100000\r\n"
              "SUMMARY:Moved\r\nDTSTART:20250109T100000\r\nDTEND:20250109T110000\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20250101T000000Z\r\nRECURRENCE-ID:20250122T100000\r\n"
              "SUMMARY:Weekly\r\nDTSTART:20250122T140000\r\nDTEND:20250122T150000\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n")
    http("PUT", f"/{USER}/calendar/series.ics", series, {"Content-Type": "text/calendar"})
    r = cycle()
    check(r.returncode == 0, "the cycle taking what the device cannot hold runs " + r.stderr[-300:])
    check(store_holds(DEVICE, ["Keep me", "Kim", "Weekly"]), "the items are on the device")
    import sqlite3
    db = sqlite3.connect(f"file:{DEVICE}/.system/objectstore.sqlite3?mode=ro", uri=True)
    oid = db.execute("SELECT oid FROM recs WHERE instr(props, ?) > 0", (stored_text("Keep me"),)).fetchone()[0]
    db.close()
    r = run([f"{BIN}/store-seed", "--device", DEVICE, "--change-task", str(oid), "Keep me, edited"])
    check(r.returncode == 0, "the device edits the task's subject")
    r = cycle()
    check(r.returncode == 0, "the cycle after the device's edit runs " + r.stderr[-300:])
    todo_text = next(t.data for t in server_calendar().todos(include_completed=True)
                     if "keep-task" in t.data)
    unfolded = todo_text.replace("\r\n ", "").replace("\n ", "")
    check("SUMMARY:Keep me\\, edited" in unfolded, "the device's edit is on the server")
    lost = [line for line in kept_lines if line not in unfolded]
    check(not lost, "the server keeps every line the device cannot hold: lost " + repr(lost))
    check(unfolded.count("BEGIN:VALARM") == 2, "both alarms are on the server")
    card_now = http("GET", f"/{USER}/contacts/keep-card.vcf")[1]
    check(card_now == card, "the contact the device did not change is as it was on the server")
    series_now = http("GET", f"/{USER}/calendar/series.ics")[1]
    check("RECURRENCE-ID:20250108T100000" in series_now and "SUMMARY:Weekly" in series_now,
          "the recurring event keeps its moved occurrence and its own title")
    check(len(re.findall(r"^appointment ", dump(), re.M)) == 1, "the recurring event is one item on the device")
    series_line = next((l for l in dump().splitlines() if l.startswith("appointment ")), "")
    check('Subject="Weekly"' in series_line and 'Start="2025-01-01T10:00"' in series_line and
          'Exceptions="2025-01-15T10:00 cancelled, 2025-01-08T10:00>2025-01-09T10:00..2025-01-09T11:00 Moved, '
          '2025-01-22T10:00>2025-01-22T14:00..2025-01-22T15:00"' in series_line,
          "the series keeps its title and dates, its moved and cancelled occurrences are its exceptions: "
          + series_line)
    r = run([f"{BIN}/Agendo", "--headless", "--device", DEVICE, "--", "--export \\My Documents\\all.ics"])
    exported = os.path.join(DEVICE, "My Documents", "all.ics")
    check(r.returncode == 0 and os.path.exists(exported), "Agendo exports the device's items " + r.stdout + r.stderr)
    if os.path.exists(exported):
        with open(exported, newline="") as f:
            mine = occurrences(f.read(), "series")
        check(mine == occurrences(series_now, "series") and len(mine) == 3,
              f"exported and read back (python3-icalendar), the series is as on the server: {mine!r}")

    # The device edits the contact's job title: the server's card gets it,
    # and keeps every other line as it was (the photo, the nickname, the
    # fourth e-mail, the X- property).
    db = sqlite3.connect(f"file:{DEVICE}/.system/objectstore.sqlite3?mode=ro", uri=True)
    oid = db.execute("SELECT oid FROM recs WHERE instr(props, ?) > 0", (stored_text("Kim"),)).fetchone()[0]
    db.close()
    r = run([f"{BIN}/store-seed", "--device", DEVICE, "--change-contact", str(oid), "Chief engineer"])
    check(r.returncode == 0, "the device edits the contact's job title")
    r = cycle()
    check(r.returncode == 0, "the cycle after the contact's edit runs " + r.stderr[-300:])
    card_lines = http("GET", f"/{USER}/contacts/keep-card.vcf")[1].replace("\r\n ", "").split("\r\n")
    check("TITLE:Chief engineer" in card_lines, "the device's edit of the contact is on the server")
    lost = [line for line in card.replace("\r\n ", "").split("\r\n")
            if line and not line.startswith("REV") and line not in card_lines]
    check(not lost, "the server's card keeps every line the device did not change: lost " + repr(lost)[:300])

    # The device deletes and edits; the server follows.
    saved = seed('task Subject="Device new"\n', "--report")
    oid = re.search(r"saved (\d+)", saved).group(1)
    r = run([f"{BIN}/store-seed", "--device", DEVICE, "--change-task", oid, "Device new, edited"])
    check(r.returncode == 0, "the device edits a task")
    r = cycle()
    check("Device new, edited" in server_tasks(), "the device's edit is on the server")
    r = run([f"{BIN}/store-seed", "--device", DEVICE, "--delete-task", oid])
    cycle()
    check("Device new, edited" not in server_tasks() and server_tasks() == device_tasks(),
          "the device's deletion is on the server: " + repr(server_tasks()))

    # A conflict: the same task edited on both sides; both versions stay.
    saved = seed('task Subject="Both"\n', "--report")
    oid = re.search(r"saved (\d+)", saved).group(1)
    cycle()
    for todo in server_calendar().todos():
        if str(todo.vobject_instance.vtodo.summary.value) == "Both":
            todo.vobject_instance.vtodo.summary.value = "Both, server"
            todo.save()
    time.sleep(1.1)  # the device's edit is the newer, by its clock
    run([f"{BIN}/store-seed", "--device", DEVICE, "--change-task", oid, "Both, device"])
    r = cycle()
    check(r.returncode == 0, "the conflict's cycle runs " + r.stderr[-300:])
    cycle()
    tasks = device_tasks()
    check("Both, device" in tasks and "Both, server" in tasks, "both versions are on the device: " + repr(tasks))
    check(server_tasks() == tasks, "and on the server: " + repr(server_tasks()))

    # 1,000 items each way.
    before = len(device_tasks())
    seed("", "--tasks", "1000")
    store_todos_on_server((f"bulk-{i}", f"Server bulk {i}") for i in range(1000))
    r = cycle()
    check(r.returncode == 0, "the cycle of 2,000 items runs " + r.stderr[-300:])
    tasks = device_tasks()
    check(len(tasks) == before + 2000 and len(set(t for t in tasks if t.startswith("Server bulk"))) == 1000,
          f"1,000 items from the server arrive on the device, none twice ({len(tasks)} tasks)")
    check(len(server_tasks()) == before + 2000, f"1,000 items from the device arrive on the server ({len(server_tasks())})")
    check(server_tasks() == tasks, "the server and the device hold the same tasks")

    # The server down: the cycle fails and says so; the device stays as it was.
    radicale.terminate()
    radicale.wait()
    seed('task Subject="While down"\n')
    state = dump()
    r = cycle()
    check(r.returncode != 0 and ("127.0.0.1" in r.stderr or "onnect" in r.stderr or "rror" in r.stderr),
          "a server that is down fails the cycle with a message: " + r.stderr[-200:].replace("\n", " "))
    check(dump() == state, "the device is as it was")

    # The server refuses writes: the cycle fails, the device stays as it was.
    rights = os.path.join(TMP, "rights")
    with open(rights, "w") as f:
        f.write("[read]\nuser: .*\ncollection: .*\npermissions: rR\n")
    radicale = start_radicale("from_file", rights)
    r = cycle()
    check(r.returncode != 0 and r.stderr.strip() != "",
          "a server that refuses fails the cycle with a message: " + r.stderr[-200:].replace("\n", " "))
    check(dump() == state, "the device is as it was")
    radicale.terminate()
    radicale.wait()
    # Back up: the task made while it was down reaches it.
    radicale = start_radicale()
    r = cycle()
    check(r.returncode == 0 and "While down" in server_tasks(), "once the server is back the task reaches it")
except Finished:
    pass
finally:
    radicale.terminate()
    radicale.wait()
    if not failures:
        shutil.rmtree(TMP, ignore_errors=True)
        shutil.rmtree(RADICALE_FOLDER, ignore_errors=True)

print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
