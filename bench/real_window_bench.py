#!/usr/bin/env python3
"""The real window's longest UI-thread steps on a realistic business.

Starts the real program (build/storvella_pos) on a copy of a large business under a
virtual X server, signs in to the local cloud's demo account, drives the actions a shop
owner takes with xdotool and reports, for each, the longest step the UI thread took.
The steps come from the program's own stall probe (host/host_step_watch.*), which
STORVELLA_UI_STEP_LOG switches on: each step over 20 ms is logged with its wall-clock end,
and an action's figure is the longest step that ended while it ran.

    bench/real_window_bench.py [--db FILE] [--build DIR] [--languages en,hi]
                               [--idle SECONDS] [--perf] [--keep]

--db defaults to STORVELLA_REALISTIC_DB, else build/bench-data/realistic.db (made by
scripts/bench-realistic). The copy lives in a temporary folder that is removed at the
end (--keep leaves it). --perf records the UI thread with perf and names, for every
step over 100 ms, the program's functions the samples in it fell in most.
Needs Xvfb, xdotool and xwd; about 3 GB free in the temporary folder.
"""

import argparse
import collections
import ctypes
import hashlib
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

TARGET_MS = 100.0
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Where an owner points in the 1280x720 window (window coordinates), as the screens lay
# themselves out in English and Hindi.
SIGN_IN_FIELD = (930, 313)  # the gate's mobile number field
START_USING = (910, 658)  # onboarding's start button, bottom right
SYNC_BUTTON = (1053, 27)  # the cloud icon of the header
BACK_UP_NOW = (524, 395)
GET_LATEST = (763, 395)
SYNC_CLOSE = (918, 154)
STOCK_ENTRY = (70, 189)
PRIMARY = (0x25, 0x63, 0xEB)  # the filled button's colour
PANEL_CENTRE_X = 653  # screen x halfway between the backup panel's two buttons
IMPORT_BUTTON = (979, 177)

# The read indexes the program adds on its first open of a file that lacks them: a
# one-time step of an upgraded file, made here before the run so that the onboarding
# figure is the onboarding's.
READ_INDEXES = [
    "CREATE INDEX IF NOT EXISTS idx_pos_sync_queue_created ON pos_sync_queue(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_pos_invoices_created ON pos_invoices(created_at, local_id)",
    "CREATE INDEX IF NOT EXISTS idx_pos_payments_created ON pos_payments(created_at)",
]


def now_ms():
    return int(time.time() * 1000)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Display:
    """Xvfb on a display it picks itself."""

    def __init__(self, folder):
        number_file = os.path.join(folder, "display")
        self.process = subprocess.Popen(
            ["/bin/sh", "-c", 'exec Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$1"', "sh",
             number_file], stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while time.time() < deadline:
            text = open(number_file).read() if os.path.exists(number_file) else ""
            if text.endswith("\n"):
                self.name = ":" + text.strip()
                return
            time.sleep(0.1)
        raise RuntimeError("Xvfb did not say which display it serves")

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True,
                              text=True).stdout

    def grab_rows(self):
        """A digest of every pixel row of the screen."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), capture_output=True).stdout
        if len(data) < 100:
            return []
        field = lambda i: int.from_bytes(data[4 * i:4 * i + 4], "big")
        start = field(0) + 12 * field(19)
        height, line = field(5), field(12)
        return [hashlib.md5(data[start + y * line:start + (y + 1) * line]).digest() for y in range(height)]

    def find_colour(self, colour, box):
        """The centre (screen coordinates) of the pixels of one colour inside a box, or None."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), capture_output=True).stdout
        field = lambda i: int.from_bytes(data[4 * i:4 * i + 4], "big")
        start, line, step = field(0) + 12 * field(19), field(12), field(11) // 8
        left, top, right, bottom = box
        found = []
        for y in range(top, bottom, 2):
            row = data[start + y * line:start + (y + 1) * line]
            for x in range(left, right, 2):
                if (row[step * x + 2], row[step * x + 1], row[step * x]) == colour:
                    found.append((x, y))
        if len(found) < 20:
            return None
        return (sum(x for x, _ in found) // len(found), sum(y for _, y in found) // len(found))

    def wait_still(self, timeout=60, still_grabs=3, gap=0.25, changed_from=None):
        """Waits until a few grabs in a row agree (a blinking cursor aside) and, with
        `changed_from`, differ from that screen; gives the still screen back."""
        previous = self.grab_rows()
        still = 0
        deadline = time.time() + timeout
        while time.time() < deadline:
            time.sleep(gap)
            rows = self.grab_rows()
            changed = sum(1 for a, b in zip(previous, rows) if a != b)
            still = still + 1 if changed <= 24 else 0
            previous = rows
            moved = changed_from is None or sum(1 for a, b in zip(changed_from, rows) if a != b) > 24
            if still >= still_grabs and moved:
                return rows
        print("    (the screen did not settle within %d s)" % timeout, flush=True)
        return previous

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def send_close(display_name, window_id):
    """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

    event = Event()
    event.message.type = 33  # ClientMessage
    event.message.window = window_id
    event.message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.message.format = 32
    event.message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.message.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


class Program:
    """The real program in a private home, with the stall probe switched on."""

    def __init__(self, build, folder, display, cloud_url, perf):
        self.folder = folder
        self.display = display
        self.log = os.path.join(folder, "steps.log")
        self.stderr_path = os.path.join(folder, "program.err")
        env = display.env()
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # secrets go to the user-only file
        home = os.path.join(folder, "home")
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(home, name)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        env.update({
            "TZ": "Asia/Kolkata",
            "STORVELLA_POS_DATA_DIR": os.path.join(folder, "data"),
            "STORVELLA_CLOUD_URL": cloud_url,
            "STORVELLA_UPDATE_MANIFEST_URL": cloud_url + "/updates/manifest.json",
            "STORVELLA_PROBE_FALLBACK": cloud_url.split("//", 1)[1],
            "STORVELLA_UI_STEP_LOG": self.log,
        })
        self.env = env
        self.binary = os.path.join(build, "storvella_pos")
        self.perf = perf
        self.process = None
        self.perf_process = None
        self.window = None

    def start(self):
        """Starts the program; the milliseconds until its window shows."""
        if os.path.exists(self.log):
            os.remove(self.log)
        began = now_ms()
        self.started_at = began
        self.process = subprocess.Popen([self.binary], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.stderr_path, "w"))
        if self.perf:
            self.perf_data = os.path.join(self.folder, "perf-%d.data" % self.process.pid)
            self.perf_process = subprocess.Popen(
                ["perf", "record", "-q", "-k", "CLOCK_REALTIME", "-F", "499", "--call-graph", "dwarf,32768",
                 "-t", str(self.process.pid), "-o", self.perf_data],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 120
        while time.time() < deadline:
            ids = self.display.xdotool("search", "--onlyvisible", "--name", "^Storvella$").split()
            if ids:
                self.window = int(ids[0])
                shown = now_ms() - began
                self.display.xdotool("windowfocus", "--sync", self.window)
                return shown
            time.sleep(0.02)
        raise RuntimeError("the window never showed")

    def wait_for_dialog(self, timeout=30):
        """A second window of the program (a file dialog): its id once it shows."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            ids = [int(i) for i in self.display.xdotool("search", "--onlyvisible", "--pid", self.process.pid,
                                                          "--name", ".").split()]
            others = [i for i in ids if i != self.window]
            if others:
                return others[0]
            time.sleep(0.05)
        return None

    def click(self, point):
        self.display.xdotool("mousemove", "--window", self.window, point[0], point[1], "click", "1")

    def type(self, text, delay=30):
        self.display.xdotool("type", "--delay", delay, text)

    def key(self, name):
        self.display.xdotool("key", name)

    def steps(self, since, until):
        """Steps (end, length ms) that ended between the two wall-clock times."""
        found = []
        if not os.path.exists(self.log):
            return found
        for line in open(self.log):
            parts = line.split()
            if len(parts) == 2 and parts[0].isdigit():
                end, length = int(parts[0]), float(parts[1])
                if since <= end <= until:
                    found.append((end, length))
        return found

    def quit(self):
        """Closes the window as its close button would; the milliseconds until the process ended."""
        began = now_ms()
        send_close(self.display.name, self.window)
        try:
            self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        return now_ms() - began

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
        if self.perf_process:
            self.perf_process.send_signal(signal.SIGINT)
            self.perf_process.wait(60)

    def stderr_count(self, text):
        return open(self.stderr_path, errors="replace").read().count(text)


class Results:
    def __init__(self):
        self.rows = []

    def add(self, language, action, program, since, until, extra=""):
        steps = program.steps(since, until)
        longest = max((length for _, length in steps), default=0.0)
        over = sorted(length for _, length in steps if length > TARGET_MS)
        row = {"language": language, "action": action, "longest_ms": round(longest, 1),
               "steps_over_target": len(over), "extra": extra, "since": since, "until": until,
               "long_steps": [(end, length) for end, length in steps if length > TARGET_MS]}
        self.rows.append(row)
        mark = "✓" if longest <= TARGET_MS else "✗"
        print("%-3s %-44s longest %8.1f ms  (>%d ms: %d)  %s %s" %
              (language, action, longest, TARGET_MS, len(over), mark, extra), flush=True)
        return row


def attribute(perf_data, rows, pid):
    """For every long step, the program's functions most of its UI-thread samples were in."""
    if not os.path.exists(perf_data):
        return
    script = subprocess.run(["perf", "script", "-i", perf_data, "-F", "time,ip,sym,dso", "--tid", str(pid)],
                            capture_output=True, text=True, errors="replace").stdout
    samples = []  # (time ms, [frames outermost last])
    current = None
    for line in script.splitlines():
        if not line.strip():
            if current:
                samples.append(current)
            current = None
        elif not line.startswith((" ", "\t")):
            try:
                current = (float(line.split()[-1].rstrip(":")) * 1000, [])
            except ValueError:
                current = None
        elif current is not None:
            parts = line.split(None, 1)
            if len(parts) == 2 and ("libapp" in parts[1] or "storvella" in parts[1]):
                current[1].append(parts[1].rsplit(" (", 1)[0])
    for row in rows:
        for end, length in row["long_steps"]:
            inside = [frames for t, frames in samples if end - length <= t <= end]
            counts = collections.Counter()
            for frames in inside:
                # The program's own frames, the host's event plumbing left out.
                names = [f for f in frames if not f.startswith(("HostApplication::", "(anonymous namespace)::runHost",
                                                                 "std::", "_M_invoke", "__invoke", "main"))]
                for name in set(names[:12]):
                    counts[name] += 1
            top = ", ".join("%s (%d)" % (name[:90], n) for name, n in counts.most_common(4))
            print("    %s/%s %.0f ms, %d samples: %s" % (row["language"], row["action"], length, len(inside), top))


def write_import_file(folder, rows=20):
    path = os.path.join(folder, "import-20.csv")
    with open(path, "w") as out:
        out.write("Product Name,Category,Unit,Sale Price,Opening Stock\n")
        for index in range(rows):
            out.write("Bench import item %02d,Grocery,piece,%d,%d\n" % (index, 10 + index, 5 + index))
    return path


def set_language(data_dir, code):
    with sqlite3.connect(os.path.join(data_dir, "storvella_pos.sqlite")) as db:
        db.execute("UPDATE offline_meta SET payload = json_set(payload, '$.preferredLanguage', ?) "
                   "WHERE key = 'businessProfile'", (code,))


def main():
    # A terminated run still stops what it started and removes its copy.
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--db", default=os.environ.get("STORVELLA_REALISTIC_DB",
                                                        os.path.join(REPO, "build/bench-data/realistic.db")))
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--languages", default="en,hi")
    parser.add_argument("--idle", type=int, default=90, help="seconds of idle with automatic sync")
    parser.add_argument("--perf", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--json", help="also write the results here")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            sys.exit("%s is missing (scripts/install-deps installs it)" % tool)
    if not os.path.exists(args.db):
        sys.exit("no business at %s (scripts/bench-realistic generates one; or --db)" % args.db)

    folder = tempfile.mkdtemp(prefix="storvella-real-window-")
    results = Results()
    programs = []
    display = cloud = None
    try:
        data = os.path.join(folder, "data")
        os.makedirs(data, mode=0o700)
        print("copying %s ..." % args.db, flush=True)
        copy = os.path.join(data, "storvella_pos_drift.sqlite")
        shutil.copyfile(args.db, copy)
        with sqlite3.connect(copy) as db:
            for statement in READ_INDEXES:
                db.execute(statement)
        import_file = write_import_file(folder)
        display = Display(folder)
        port = free_port()
        cloud = subprocess.Popen([os.path.join(args.build, "tools/dev_cloud/storvella_dev_cloud"), "--port",
                                  str(port), "--demo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        languages = args.languages.split(",")
        for round_number, language in enumerate(languages):
            program = Program(args.build, folder, display, "http://127.0.0.1:%d" % port, args.perf)
            programs.append(program)
            if round_number > 0:
                set_language(data, language)
            empty = display.grab_rows()
            shown = program.start()
            screen = display.wait_still(timeout=90, changed_from=empty)
            results.add(language, "start until the window shows (%d ms)" % shown, program, 0, now_ms())
            if round_number == 0:
                # A new counter: sign in with the demo owner's mobile and code, then onboarding.
                time.sleep(2)  # the loading screen may still be up
                screen = display.wait_still()
                program.click(SIGN_IN_FIELD)
                program.type("9876543210")
                program.key("Return")
                screen = display.wait_still(changed_from=screen)
                time.sleep(1)
                program.type("123456")
                program.key("Return")
                screen = display.wait_still(timeout=90, changed_from=screen)
                since = now_ms()
                program.click(START_USING)
                display.wait_still(timeout=90, changed_from=screen)
                time.sleep(2)
                results.add(language, "Start using Storvella", program, since, now_ms())
            # Idle while automatic sync and the warm-up run.
            since = now_ms()
            time.sleep(args.idle)
            results.add(language, "idle %d s (automatic sync)" % args.idle, program, since, now_ms())

            program.click(SYNC_BUTTON)
            display.wait_still()
            # The two buttons share a row, each centred in its half of the panel; the
            # filled one is found by its colour, as its place moves with the language.
            back_up, get_latest = BACK_UP_NOW, GET_LATEST
            found = display.find_colour(PRIMARY, (340, 300, 960, 520))
            if found:
                back_up = (found[0] - 10, found[1] - 10)
                get_latest = (2 * PANEL_CENTRE_X - found[0] - 10, found[1] - 10)
            for label, point in (("Back up now", back_up), ("Back up now, nothing to push", back_up),
                                 ("Get latest", get_latest)):
                since = now_ms()
                program.click(point)
                time.sleep(1)
                display.wait_still(timeout=90)
                time.sleep(1)
                results.add(language, label, program, since, now_ms())
            program.click(SYNC_CLOSE)
            display.wait_still()

            since = now_ms()
            program.click(STOCK_ENTRY)
            display.wait_still(timeout=60)
            results.add(language, "open the stock screen", program, since, now_ms())

            # The inventory import: the file chosen in the dialog, then its preview.
            program.click(IMPORT_BUTTON)
            dialog = program.wait_for_dialog()
            if dialog is None:
                print("    the import's file dialog never showed")
            else:
                display.xdotool("windowfocus", "--sync", dialog)
                program.type(import_file, delay=5)
                since = now_ms()
                program.key("Return")
                time.sleep(1)
                display.wait_still(timeout=60)
                results.add(language, "import preview of 20 rows", program, since, now_ms())
                program.key("Escape")
                display.wait_still()

            since = now_ms()
            quit_ms = program.quit()
            results.add(language, "quit (%s ms to exit)" % quit_ms, program, since, now_ms() + 1)
            warnings = program.stderr_count("OpenType support missing")
            print("    %s: %d \"OpenType support missing\" lines on standard error" % (language, warnings))
            program.stop()
    finally:
        for program in programs:
            program.stop()
        if cloud:
            cloud.terminate()
        if display:
            display.stop()
        if args.perf:
            for program in programs:
                attribute(program.perf_data, [r for r in results.rows], program.process.pid)
        if args.json:
            with open(args.json, "w") as out:
                json.dump(results.rows, out, indent=1)
        if args.keep:
            print("kept", folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    worst = max((row["longest_ms"] for row in results.rows), default=0)
    print("longest UI-thread step of all: %.1f ms (target %d ms) %s" % (worst, TARGET_MS,
                                                                       "✓" if worst <= TARGET_MS else "✗"))


if __name__ == "__main__":
    main()
