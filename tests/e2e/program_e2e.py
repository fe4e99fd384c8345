#!/usr/bin/env python3
"""The desktop program end to end, as a user meets it, under a private Xvfb.

Scenarios:
  normal   hand a picture on the command line, read the caption from the
           clipboard, close the window, check the preferences file
  quick    the quick cut-and-quit mode: the program ends by itself and the
           caption is still on the clipboard afterwards
  second   a second start hands its picture to the running program and ends,
           without loading the toolkit; a start without files beside the
           running program ends too
  sigterm, sighup
           untick "Include BBcode tags", then end the program with the signal:
           it quits as by its menu (the preferences file holds the change,
           the caption stays on the clipboard)
  unsaved  the preferences cannot be written (a full disc, every name for a
           kept copy taken, a read-only folder): the change says so in a
           message box; a quit signal (while that box is up) ends the
           program at once with the message on standard error and the old
           file whole; a quit from the menu shows the message box again,
           and a signal that comes while it is up ends the program too
  display  untick the box: the preferences file holds the change while the
           program runs; then the X server crashes (killed) and the file
           still holds it
  killed   untick the box, then the program itself is killed: the
           preferences file holds the change
  signals  untick the box, then quit signals close together (two at once, two
           10 ms apart, a storm of a thousand): the quit runs once, the
           program ends with 0 and the preferences file holds the change
  control  a caption holding a control character (U+0002) is shown and the
           program quits cleanly (the sanitizer build checks for leaks)
  session  untick the box, then a (stand-in) session manager ends the session:
           the program stores the change when asked to save, and ends as at a
           quit when told to
  stacking the program's own windows (the splash, the About window, the open
           dialog, the URL window, its alert, a message box) show in front of
           the floating panel, read from the window manager's stacking order
           (_NET_CLIENT_LIST_STACKING) under openbox; Ctrl+O and Ctrl+Q answer
           with the About window in front
  stacking-bare  the same without a window manager, read from the X server's
           own stacking order of the top-level windows
  options  --help, --version and a wrong option end before any display is
           opened; "--" ends the options; Qt's own options still work; a
           name that is not UTF-8 opens that file, also when handed over
  together two starts at the same moment with no program running: one runs,
           the other hands its picture to it (several trials)
  busy     thirty starts at once against the running program all hand their
           pictures over; a start waits its turn while strangers hold every
           place; one whose picture is not taken in time says so
  lost     the socket (then with its lock file) removed while the program
           runs: a later start's picture still reaches it
  refused  a name too long, or a relative one from a removed folder, has a
           line of its own and the start ends with 1, while its other
           pictures are opened, by the running program or by the start
  raise    a start without files brings the minimized panel back (under
           openbox)

Exit status 77 (skipped) only when Xvfb is not installed.
"""

import argparse
import ctypes
import os
import shutil
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

from wayland_session import SessionError, wait_for

SKIP = 77
DECLARATION_FREE_FIRST_START = (
    "<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>no</AutoQuit>"
    "<URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos>"
    "<Tags>bbcode</Tags><Language>fr</Language><Lens>no</Lens><EveryPicture>no</EveryPicture></root>")


def exif_jpeg(model=b"Velmora T1"):
    """A JPEG whose APP1 block holds a little-endian TIFF/EXIF structure:
    Make, Model, exposure 1/250 s, f/5.6, ISO 200, 50 mm."""
    def ifd(entries, start):
        data = b""
        body = struct.pack("<H", len(entries))
        data_start = start + 2 + 12 * len(entries) + 4
        for tag, typ, count, value in entries:
            if len(value) <= 4:
                body += struct.pack("<HHI", tag, typ, count) + value.ljust(4, b"\0")
            else:
                body += struct.pack("<HHII", tag, typ, count, data_start + len(data))
                data += value + (b"\0" if len(value) % 2 else b"")
        return body + struct.pack("<I", 0) + data

    make, model = b"Velmora\0", model + b"\0"
    ifd0_len = len(ifd([(0x010F, 2, len(make), make), (0x0110, 2, len(model), model),
                        (0x8769, 4, 1, b"\0\0\0\0")], 8))
    exif_at = 8 + ifd0_len
    ifd0 = ifd([(0x010F, 2, len(make), make), (0x0110, 2, len(model), model),
                (0x8769, 4, 1, struct.pack("<I", exif_at))], 8)
    exif = ifd([(0x829A, 5, 1, struct.pack("<II", 1, 250)),
                (0x829D, 5, 1, struct.pack("<II", 56, 10)),
                (0x8827, 3, 1, struct.pack("<HH", 200, 0)),
                (0x920A, 5, 1, struct.pack("<II", 50, 1))], exif_at)
    tiff = b"II" + struct.pack("<HI", 42, 8) + ifd0 + exif
    app1 = b"Exif\0\0" + tiff
    return b"\xFF\xD8\xFF\xE1" + struct.pack(">H", len(app1) + 2) + app1 + b"\xFF\xD9"


def expected_caption(name, model="Velmora T1"):
    return ("[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] " + name + "[/color][/font]\r"
            "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] " + model + " - [b]Vitesse:[/b]  1/250e "
            "[b]\u00e0[/b] f:5.6 - 200 ISO - [b]Focale:[/b] 50 mm.[/color][/font]")


# A failed check: what it waited for or found.
Failure = SessionError


class Desktop:
    """A private X server, a temporary home and the program's environment;
    with window_manager, openbox manages the windows."""

    def __init__(self, window_manager=False):
        self.tmp = tempfile.TemporaryDirectory(prefix="velmora-e2e-")
        root = self.tmp.name
        self.home = os.path.join(root, "home")
        self.config = os.path.join(root, "config")
        self.runtime = os.path.join(root, "runtime")
        for folder in (self.home, self.config, self.runtime):
            os.makedirs(folder, mode=0o700)
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode()
        self.env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            self.env.pop(key, None)
        # A stand-in dbus-launch notes every attempt to start a session bus
        # for the program: a session without a bus must stay without one.
        fake_bin = os.path.join(root, "bin")
        os.makedirs(fake_bin)
        self.bus_launches = os.path.join(root, "bus-launches")
        launcher = os.path.join(fake_bin, "dbus-launch")
        with open(launcher, "w") as out:
            out.write('#!/bin/sh\necho "$@" >> "%s"\nexit 1\n' % self.bus_launches)
        os.chmod(launcher, 0o755)
        self.env["PATH"] = fake_bin + os.pathsep + self.env.get("PATH", "")
        self.env.update({"DISPLAY": self.display, "HOME": self.home, "XDG_CONFIG_HOME": self.config,
                         "XDG_RUNTIME_DIR": self.runtime, "QT_QPA_PLATFORM": "xcb",
                         "XDG_SESSION_TYPE": "x11"})
        self.processes = []
        self.window_manager = None
        if window_manager:
            self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for("the window manager", self.managed)

    def managed(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True, timeout=10)
        return "window id #" in result.stdout

    def check_no_bus_launched(self):
        if os.path.exists(self.bus_launches):
            with open(self.bus_launches) as source:
                raise Failure("the program tried to launch a session bus: " + source.read())

    def picture(self, name, model=b"Velmora T1"):
        path = os.path.join(os.fsencode(self.home), os.fsencode(name))
        with open(path, "wb") as out:
            out.write(exif_jpeg(model))
        return path if isinstance(name, bytes) else os.fsdecode(path)

    def prefs_path(self):
        return os.path.join(self.config, "Velmora.plist")

    def write_prefs(self, auto_quit):
        with open(self.prefs_path(), "w") as out:
            out.write("<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>%s</AutoQuit>"
                      "<URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos></root>"
                      % ("yes" if auto_quit else "no"))

    def prefs(self):
        with open(self.prefs_path()) as source:
            text = source.read()
        if text.startswith("<?xml"):
            text = text[text.index("?>") + 2:]
        return text.strip().replace("<URLimage/>", "<URLimage></URLimage>")

    def start(self, program, *arguments, env=None, preexec_fn=None):
        process = subprocess.Popen([program, *arguments], env=env or self.env, cwd=self.home,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=preexec_fn)
        self.processes.append(process)
        return process

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                env=self.env, capture_output=True, timeout=10)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def windows(self, title):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                                env=self.env, capture_output=True, text=True, timeout=10)
        return [int(line) for line in result.stdout.split()]

    def close_window(self, window):
        """What a window manager's close button does: WM_DELETE_WINDOW."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise Failure("cannot open " + self.display)
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def click(self, window, x, y):
        subprocess.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1"],
                       env=self.env, check=True, timeout=10)

    def window_height(self, window):
        result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                env=self.env, capture_output=True, text=True, timeout=10, check=True)
        fields = dict(line.split("=", 1) for line in result.stdout.split())
        return int(fields["HEIGHT"])

    def end_x_server(self, crash=False):
        if crash:
            self.xvfb.kill()
        else:
            self.xvfb.terminate()
        self.xvfb.wait(timeout=10)

    def program_windows(self, process):
        """The shown top-level windows of a process: {window: title}."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                                env=self.env, capture_output=True, text=True, timeout=10)
        windows = {}
        for line in result.stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", line], env=self.env, capture_output=True,
                                  text=True, timeout=10)
            windows[int(line)] = name.stdout.strip()
        return windows

    def stacking(self):
        """The client windows from bottom to top: the window manager's
        _NET_CLIENT_LIST_STACKING, or without one the X server's own order of
        the root's children (XQueryTree gives them bottom to top)."""
        if self.window_manager:
            result = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=self.env,
                                    capture_output=True, text=True, timeout=10)
            if "#" not in result.stdout:
                return []
            return [int(word, 16) for word in result.stdout.split("#", 1)[1].replace(",", " ").split()]
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise Failure("cannot open " + self.display)
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        order = []
        if x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
            order = [children[i] for i in range(count.value)]
            if children:
                x11.XFree(children)
        x11.XCloseDisplay(display)
        return order

    def focus(self, window):
        if self.window_manager:
            self.xdotool("windowactivate", "--sync", str(window))
        else:
            self.xdotool("windowfocus", "--sync", str(window))

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, timeout=10)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, capture_output=True, timeout=30)

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait(timeout=10)
        # Keepers of the clipboard end with the X server.
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
        self.tmp.cleanup()


def exited(process, timeout):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def output_of(process, timeout=10.0):
    """What the process wrote to its output, up to the output's end: the
    process's end, and that of whatever it started that holds the output
    too. A program that does not end (a failure being reported) gives what
    it wrote within timeout seconds, so that its failure is reported
    instead of the test hanging until its own time runs out."""
    if not process.stdout or process.stdout.closed:
        return ""
    stream = process.stdout.fileno()
    chunks = []
    end = time.monotonic() + timeout
    while True:
        ready, _, _ = select.select([stream], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            chunks.append(b"\n(the output is still open after %g s: the program, or what it started, runs)\n"
                          % timeout)
            break
        try:
            chunk = os.read(stream, 65536)
        except OSError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks).decode("utf-8", "replace")


def main_window(desk):
    return wait_for("the main window", lambda: desk.windows("Velmora"))[0]


def close_main_window(desk, program_process):
    # While the start-up splash is up it holds the other windows; it goes
    # away by itself after three seconds.
    wait_for("the splash to go away", lambda: not desk.windows("Untitled"), timeout=20)
    desk.close_window(main_window(desk))
    code = exited(program_process, 20)
    if code is None:
        raise Failure("the program did not quit when its window was closed")
    if code != 0:
        raise Failure("the program ended with %d:\n%s" % (code, output_of(program_process)))


def untick_bbcode(desk, picture_name):
    """Unticks "Include BBcode tags" with the mouse, as a user would, and
    waits for the plain caption on the clipboard that it brings."""
    wait_for("the splash to go away", lambda: not desk.windows("Untitled"), timeout=20)
    window = main_window(desk)
    # The options lie at the window's bottom, below its menu bar: the box at
    # (18, 130) of the 196 x 198 panel, 130 x 20 large.
    desk.click(window, 18 + 8, desk.window_height(window) - 198 + 130 + 10)
    plain = lambda: (lambda clip: clip is not None and picture_name in clip and "[b]" not in clip)(desk.clipboard())
    wait_for("the plain caption on the clipboard", plain)
    return desk.clipboard()


def scenario_signal(desk, program, signo):
    picture = desk.picture("signal.jpg")
    process = desk.start(program, picture)
    wait_for("the caption on the clipboard", lambda: desk.clipboard() == expected_caption("signal.jpg"))
    plain = untick_bbcode(desk, "signal.jpg")
    process.send_signal(signo)
    code = exited(process, 20)
    if code is None:
        raise Failure("the program did not end on signal %d" % signo)
    if code != 0:
        raise Failure("the program ended with %d on signal %d:\n%s" % (code, signo, output_of(process)))
    if "<BBcode>no</BBcode>" not in desk.prefs():
        raise Failure("preferences file after signal %d:\n%s" % (signo, desk.prefs()))
    clip = wait_for("the caption on the clipboard after the end", lambda: desk.clipboard() == plain, timeout=10)
    if not clip:
        raise Failure("clipboard after the end: %r" % desk.clipboard())


def send_signals(process, signals, gap=0.0):
    """Sends the signals one after the other; those after the program's end
    find nobody."""
    for signo in signals:
        try:
            os.kill(process.pid, signo)
        except ProcessLookupError:
            return
        if gap:
            time.sleep(gap)


def scenario_signals(desk, program, trials=int(os.environ.get("VELMORA_E2E_TRIALS", "2"))):
    storm = [(signal.SIGTERM, signal.SIGHUP, signal.SIGINT)[i % 3] for i in range(1000)]
    patterns = [("SIGTERM then SIGHUP at once", [signal.SIGTERM, signal.SIGHUP], 0.0),
                ("two SIGTERMs 10 ms apart", [signal.SIGTERM, signal.SIGTERM], 0.01),
                ("1,000 mixed TERM/HUP/INT", storm, 0.0)]
    lost = []
    for name, signals, gap in patterns:
        for trial in range(trials):
            if os.path.exists(desk.prefs_path()):
                os.remove(desk.prefs_path())
            picture = desk.picture("signals.jpg")
            process = desk.start(program, picture)
            wait_for("the caption on the clipboard", lambda: desk.clipboard() == expected_caption("signals.jpg"))
            untick_bbcode(desk, "signals.jpg")
            send_signals(process, signals, gap)
            code = exited(process, 20)
            if code is None:
                raise Failure("%s, trial %d: the program did not end" % (name, trial))
            stored = desk.prefs() if os.path.exists(desk.prefs_path()) else "(none)"
            if code != 0 or "<BBcode>no</BBcode>" not in stored:
                lost.append("%s, trial %d: ended with %d, preferences file %s" % (name, trial, code, stored))
    print("%d of %d trials lost the change or ended by a signal" % (len(lost), trials * len(patterns)))
    if lost:
        raise Failure("\n".join(lost))


SAVE_ERROR = "Error : Impossible to save preferences !!! (#2)"


def full_disc():
    """In the program's process: no file may grow beyond 64 bytes, and a
    write that would is refused (its signal ignored), as on a full disc."""
    import resource
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))


def scenario_unsaved(desk, program):
    def no_room():
        desk.write_prefs(auto_quit=False)
        return full_disc

    def every_copy_taken():
        with open(desk.prefs_path(), "w") as out:
            out.write("<!DOCTYPE root><root><URLimage>http://www.example.com/mine/</URLimage></root>")
        for n in range(1, 100):
            name = desk.prefs_path() + ".unread" + ("" if n == 1 else "-%d" % n)
            with open(name, "w") as out:
                out.write("another file %d" % n)
        return None

    def read_only():
        desk.write_prefs(auto_quit=False)
        os.chmod(desk.config, 0o500)
        return None

    conditions = [("a full disc", no_room), ("every name for a kept copy taken", every_copy_taken)]
    if os.geteuid() != 0:  # folder permissions do not bind root
        conditions.append(("a read-only folder", read_only))
    for name, make in conditions:
        for by_menu in (False, True):
            what = "%s, %s" % (name, "a signal while the quit's message box is up" if by_menu else "a signal")
            os.chmod(desk.config, 0o700)
            for entry in os.listdir(desk.config):
                os.remove(os.path.join(desk.config, entry))
            limit = make()
            with open(desk.prefs_path(), "rb") as source:
                old = source.read()
            picture = desk.picture("unsaved.jpg")
            process = desk.start(program, picture, preexec_fn=limit)
            wait_for(what + ": the caption", lambda: desk.clipboard() == expected_caption("unsaved.jpg"))
            known = set(desk.program_windows(process))
            untick_bbcode(desk, "unsaved.jpg")
            # The change cannot be stored either: it says so in a box of its own.
            box = wait_for(what + ": the change's message box",
                           lambda: [w for w in desk.program_windows(process) if w not in known])[0]
            if by_menu:
                desk.focus(box)
                desk.xdotool("key", "Return")
                wait_for(what + ": the change's message box to go", lambda: box not in desk.program_windows(process))
                known = set(desk.program_windows(process))
                desk.focus(main_window(desk))
                desk.xdotool("key", "ctrl+q")
                wait_for(what + ": the message box",
                         lambda: [w for w in desk.program_windows(process) if w not in known])
                if process.poll() is not None:
                    raise Failure(what + ": the program ended before its message was read")
            sent = time.monotonic()
            process.send_signal(signal.SIGTERM)
            code = exited(process, 10)
            if code is None:
                raise Failure(what + ": still running 10 s after SIGTERM")
            seconds = time.monotonic() - sent
            text = output_of(process)
            os.chmod(desk.config, 0o700)
            with open(desk.prefs_path(), "rb") as source:
                now = source.read()
            if code != 0 or "velmora: " + SAVE_ERROR + "\n" not in text:
                raise Failure("%s: ended with %d and printed:\n%s" % (what, code, text))
            if now != old:
                raise Failure("%s: the old file was changed:\n%r" % (what, now))
            print("%s: ended %.2f s after SIGTERM" % (what, seconds))


def start_and_change(desk, program, name):
    """Starts the program with a picture and unticks the box; the change is
    stored as it is made, before any quit. Returns the running program."""
    process = desk.start(program, desk.picture(name))
    wait_for("the caption on the clipboard", lambda: desk.clipboard() == expected_caption(name))
    untick_bbcode(desk, name)
    wait_for("the change in the preferences file", lambda: "<BBcode>no</BBcode>" in desk.prefs())
    return process


def scenario_display(desk, program):
    process = start_and_change(desk, program, "display.jpg")
    desk.end_x_server(crash=True)
    if exited(process, 20) is None:
        raise Failure("the program did not end with its display")
    if "<BBcode>no</BBcode>" not in desk.prefs():
        raise Failure("preferences file after the display went away:\n%s\n%s" % (desk.prefs(), output_of(process)))


def scenario_killed(desk, program):
    process = start_and_change(desk, program, "killed.jpg")
    process.kill()
    if exited(process, 20) is None:
        raise Failure("the program did not end when killed")
    if desk.prefs().replace("<BBcode>no</BBcode>", "<BBcode>yes</BBcode>") != DECLARATION_FREE_FIRST_START:
        raise Failure("preferences file after the kill:\n%s" % desk.prefs())


def scenario_control(desk, program):
    picture = desk.picture("control.jpg", model=b"Velmora\x02T1")
    process = desk.start(program, picture)
    wait_for("the caption on the clipboard", lambda: "Velmora\x02T1" in (desk.clipboard() or ""))
    close_main_window(desk, process)


class SessionManager:
    """The stand-in session manager: the address for SESSION_MANAGER, then
    one line per event ("registered", "saved 1", "closed")."""

    def __init__(self, helper, env):
        self.process = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.address = self.line()

    def line(self, timeout=20.0):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            raise Failure("the session manager said nothing for %g s" % timeout)
        return self.process.stdout.readline().decode().strip()

    def expect(self, wanted):
        got = self.line()
        if got != wanted:
            raise Failure("the session manager said %r, not %r" % (got, wanted))

    def tell(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.kill()
        self.process.wait()


def scenario_session(desk, program, session_manager):
    manager = SessionManager(session_manager, desk.env)
    try:
        desk.env["SESSION_MANAGER"] = manager.address
        picture = desk.picture("session.jpg")
        process = desk.start(program, picture)
        manager.expect("registered")
        wait_for("the caption on the clipboard", lambda: desk.clipboard() == expected_caption("session.jpg"))
        plain = untick_bbcode(desk, "session.jpg")
        # The session ends: the program saves its data, and may be killed
        # right after that.
        manager.tell("end")
        manager.expect("saved 1")
        if "<BBcode>no</BBcode>" not in desk.prefs():
            raise Failure("preferences file after the session's save:\n" + desk.prefs())
        if process.poll() is not None:
            raise Failure("the program ended on the save itself:\n" + output_of(process))
        # Then it is told to end, and ends as at a quit.
        manager.tell("die")
        code = exited(process, 20)
        if code != 0:
            raise Failure("the program ended with %r when the session ended:\n%s" % (code, output_of(process)))
        clip = wait_for("the caption on the clipboard after the end", lambda: desk.clipboard() == plain, timeout=10)
        if not clip:
            raise Failure("clipboard after the end: %r" % desk.clipboard())
    finally:
        manager.stop()


def scenario_normal(desk, program):
    picture = desk.picture("shot.jpg")
    process = desk.start(program, picture)
    caption = expected_caption("shot.jpg")
    wait_for("the caption on the clipboard", lambda: desk.clipboard() == caption)
    close_main_window(desk, process)
    if desk.prefs() != DECLARATION_FREE_FIRST_START:
        raise Failure("preferences file after the first run:\n" + desk.prefs())
    desk.check_no_bus_launched()


def scenario_quick(desk, program):
    desk.write_prefs(auto_quit=True)
    picture = desk.picture("quick.jpg")
    process = desk.start(program, picture)
    code = exited(process, 30)
    if code is None:
        raise Failure("the program did not end by itself in the quick cut-and-quit mode")
    if code != 0:
        raise Failure("the program ended with %d:\n%s" % (code, output_of(process)))
    caption = expected_caption("quick.jpg")
    clip = wait_for("the caption on the clipboard after the end", lambda: desk.clipboard() == caption, timeout=10)
    if not clip:
        raise Failure("clipboard after the end: %r" % desk.clipboard())
    if "<AutoQuit>yes</AutoQuit>" not in desk.prefs():
        raise Failure("preferences file after the quick run:\n" + desk.prefs())
    desk.check_no_bus_launched()


def scenario_second(desk, program):
    first = desk.start(program)
    main_window(desk)
    picture = desk.picture("handed.jpg")
    # The second start hands its picture over before anything of the
    # toolkit loads: no display, and not one of Qt's libraries (the dynamic
    # loader names each library it loads).
    quiet = {k: v for k, v in desk.env.items() if k != "DISPLAY"}
    quiet["LD_DEBUG"] = "libs"
    second = desk.start(program, picture, env=quiet)
    code = exited(second, 20)
    if code is None:
        raise Failure("the second start did not end")
    if code != 0:
        raise Failure("the second start ended with %d:\n%s" % (code, output_of(second)))
    loaded = [line for line in output_of(second).splitlines() if "calling init:" in line]
    if not loaded or any("libQt6" in line for line in loaded):
        raise Failure("the second start loaded the toolkit:\n" + "\n".join(loaded))
    if first.poll() is not None:
        raise Failure("the running program ended:\n" + output_of(first))
    caption = expected_caption("handed.jpg")
    wait_for("the handed-over picture's caption on the clipboard", lambda: desk.clipboard() == caption)
    # A start without files while the program runs ends at once too.
    third = desk.start(program)
    code = exited(third, 20)
    if code != 0:
        raise Failure("a start without files beside the running program ended with %r:\n%s"
                      % (code, output_of(third)))
    if len(desk.windows("Velmora")) != 1:
        raise Failure("more than one main window")
    close_main_window(desk, first)


def scenario_several(desk, program):
    """Caption Every Dropped Picture on: a start's pictures give one caption
    each, in the command line's order, joined by an empty line; a picture
    without EXIF data and a folder are left out; a later start's pictures,
    handed over, are one intake too."""
    with open(desk.prefs_path(), "w") as out:
        out.write("<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>no</AutoQuit><URLstate>no</URLstate>"
                  "<URLimage></URLimage><windPos>24,48,0,0</windPos><EveryPicture>YES</EveryPicture></root>")
    without_exif = os.path.join(desk.home, "plain.jpg")
    with open(without_exif, "wb") as out:
        out.write(b"\xFF\xD8\xFF\xD9")
    folder = os.path.join(desk.home, "album")
    os.makedirs(folder)
    first = desk.start(program, desk.picture("zeta.jpg"), without_exif, folder,
                       desk.picture("alpha.jpg", b"Velmora T2"))
    joined = expected_caption("zeta.jpg") + "\r\r" + expected_caption("alpha.jpg", "Velmora T2")
    try:
        wait_for("the start's two captions on the clipboard", lambda: desk.clipboard() == joined)
    except Failure:
        raise Failure("clipboard after the start: %r" % desk.clipboard())
    second = desk.start(program, desk.picture("one.jpg"), desk.picture("two.jpg"), desk.picture("three.jpg"))
    if exited(second, 20) != 0:
        raise Failure("the second start did not hand its pictures over:\n" + output_of(second))
    handed = "\r\r".join(expected_caption(name) for name in ("one.jpg", "two.jpg", "three.jpg"))
    wait_for("the handed-over pictures' captions on the clipboard", lambda: desk.clipboard() == handed)
    close_main_window(desk, first)
    if "<EveryPicture>yes</EveryPicture>" not in desk.prefs():
        raise Failure("preferences file after the run:\n" + desk.prefs())


class Stacking:
    """Watches the program's windows and their place above the panel."""

    def __init__(self, desk, process):
        self.desk = desk
        self.process = process
        self.panel = wait_for("the panel", lambda: self.titled("Velmora"))[0]

    def titled(self, title):
        return [w for w, name in self.desk.program_windows(self.process).items() if name == title]

    def new_window(self, what, known):
        """Waits for a shown window of the program that is not in known."""
        def find():
            fresh = [w for w in self.desk.program_windows(self.process) if w not in known]
            return fresh[0] if fresh else None
        return wait_for(what, find)

    def gone(self, what, window):
        wait_for(what + " to go away", lambda: window not in self.desk.program_windows(self.process))

    def in_front(self, what, window):
        """The window stands above the panel in the stacking order (waiting
        until both are stacked: the window manager needs a moment)."""
        def above():
            order = self.desk.stacking()
            return window in order and self.panel in order and order.index(window) > order.index(self.panel)
        try:
            wait_for(what + " in front of the panel", above, timeout=10)
        except Failure:
            raise Failure("%s is not in front of the panel; stacking from the bottom: %s (panel %d, %s %d)"
                          % (what, [hex(w) for w in self.desk.stacking()], self.panel, what, window))

    def known(self):
        return set(self.desk.program_windows(self.process))


def scenario_stacking(desk, program, shots=None):
    process = desk.start(program)
    # The start-up splash (the About window, "Untitled") goes away by itself
    # three seconds after it opens. The program is held still from the moment
    # the splash shows, so that the window manager's stacking is read however
    # slow the machine is, and let go once it has been.
    splash = wait_for("the splash", lambda: desk.windows("Untitled"), step=0.02)[0]
    process.send_signal(signal.SIGSTOP)
    try:
        stack = Stacking(desk, process)
        if splash not in stack.titled("Untitled"):
            raise Failure("the splash is not the program's window")
        stack.in_front("the splash", splash)
        if shots:
            desk.screenshot(os.path.join(shots, "splash.png"))
    finally:
        process.send_signal(signal.SIGCONT)
    stack.gone("the splash", splash)

    # The About window from the menu: File (Alt+F), its first item.
    desk.focus(stack.panel)
    known = stack.known()
    desk.xdotool("key", "alt+f")
    desk.xdotool("key", "Return")
    about = stack.new_window("the About window", known)
    stack.in_front("the About window", about)

    # Ctrl+O with the About window in front: the open dialog, in front too.
    desk.focus(about)
    known = stack.known()
    desk.xdotool("key", "ctrl+o")
    dialog = stack.new_window("the open dialog", known)
    stack.in_front("the open dialog", dialog)
    if shots:
        desk.screenshot(os.path.join(shots, "open-dialog.png"))
    desk.focus(dialog)
    desk.xdotool("key", "Escape")
    stack.gone("the open dialog", dialog)
    desk.click(about, 350, 100)
    stack.gone("the About window", about)

    # "Add pict URL..." ticked: the URL window, then its alert for an address
    # without http://.
    desk.focus(stack.panel)
    menu_bar = desk.window_height(stack.panel) - 198  # the window's own area is 198 high, below its menu bar
    known = stack.known()
    desk.click(stack.panel, 18 + 10, menu_bar + 170 + 10)
    url = stack.new_window("the URL window", known)
    stack.in_front("the URL window", url)
    desk.focus(url)
    desk.xdotool("type", "ftp://example.org")
    known = stack.known()
    desk.click(url, 214 + 40, 62 + 10)
    alert = stack.new_window("the alert", known)
    stack.in_front("the alert", alert)
    desk.click(alert, 127 + 40, 49 + 10)
    stack.gone("the alert", alert)

    # A message box: the preferences cannot be written at quit (a folder
    # stands in the file's place). Ctrl+Q from the panel quits.
    os.remove(desk.prefs_path())
    os.mkdir(desk.prefs_path())
    desk.focus(stack.panel)
    known = stack.known()
    desk.xdotool("key", "ctrl+q")
    box = stack.new_window("the message box", known)
    stack.in_front("the message box", box)
    desk.focus(box)
    desk.xdotool("key", "Return")
    code = exited(process, 20)
    if code != 0:
        raise Failure("the program ended with %r after the message:\n%s" % (code, output_of(process)))


def ended_with(process, expected, what, timeout=30):
    code = exited(process, timeout)
    if code != expected:
        raise Failure("%s ended with %r, not %d:\n%s" % (what, code, expected, output_of(process)))
    return output_of(process)


def scenario_options(desk, program):
    # No display at all: what only prints must not need one.
    bare = {k: v for k, v in desk.env.items() if k != "DISPLAY"}
    text = ended_with(desk.start(program, "--help", env=bare), 0, "--help")
    if not text.startswith("Usage: velmora [options] [--] [FILE...]\n") or "--version" not in text:
        raise Failure("--help printed:\n" + text)
    text = ended_with(desk.start(program, "--version", env=bare), 0, "--version")
    if not text.startswith("velmora (Velmora) ") or text.count("\n") != 1:
        raise Failure("--version printed:\n" + text)
    for wrong in (["--bogus"], ["-x.jpg"], ["-platform"]):
        text = ended_with(desk.start(program, *wrong, env=bare), 2, " ".join(wrong))
        if not text.startswith("velmora: ") or text.count("\n") != 1 or "Usage: velmora" not in text:
            raise Failure("%s printed:\n%s" % (wrong, text))

    # Qt's own option, then a picture whose name begins with "-".
    desk.picture("-x.jpg")
    first = desk.start(program, "-platform", "xcb", "--", "-x.jpg")
    wait_for("the caption of -x.jpg", lambda: desk.clipboard() == expected_caption("-x.jpg"))
    # A name that is not UTF-8, beside a decoy whose name is what the
    # name's bytes become when read as UTF-8 with replacement characters.
    real = desk.picture(b"bad\xff\xfe.jpg", model=b"Velmora Real")
    desk.picture("bad\ufffd\ufffd.jpg", model=b"Velmora Decoy")
    ended_with(desk.start(program, os.path.basename(real)), 0, "the hand-over of bad\\xff\\xfe.jpg")
    wanted = expected_caption("bad\u00ff\u00fe.jpg", model="Velmora Real")
    wait_for("the caption of the real picture", lambda: desk.clipboard() == wanted)
    close_main_window(desk, first)
    # And as the first start's own picture (another one: the caption of the
    # last stays on the clipboard after the end).
    real = desk.picture(b"\xe9t\xe9.jpg", model=b"Velmora Real")
    desk.picture("\ufffdt\ufffd.jpg", model=b"Velmora Decoy")
    first = desk.start(program, real)
    wanted = expected_caption("\u00e9t\u00e9.jpg", model="Velmora Real")
    wait_for("the caption of the real picture at start", lambda: desk.clipboard() == wanted)
    close_main_window(desk, first)


def scenario_together(desk, program, trials=int(os.environ.get("VELMORA_E2E_TRIALS", "3"))):
    pictures = [desk.picture("a.jpg", model=b"Velmora A"), desk.picture("b.jpg", model=b"Velmora B")]
    captions = [expected_caption("a.jpg", model="Velmora A"), expected_caption("b.jpg", model="Velmora B")]
    for trial in range(trials):
        starts = [desk.start(program, picture) for picture in pictures]
        # One start runs; the other hands its picture to it and ends with 0.
        ended = wait_for("one of the two starts to end", lambda: [p for p in starts if p.poll() is not None])
        if len(ended) != 1:
            raise Failure("trial %d: both starts ended: %r" % (trial, [p.returncode for p in starts]))
        handed = starts.index(ended[0])
        if ended[0].returncode != 0:
            raise Failure("trial %d: the start that handed over ended with %d:\n%s"
                          % (trial, ended[0].returncode, output_of(ended[0])))
        running = starts[1 - handed]
        # The running program reads its own picture first, then the one handed over.
        wait_for("trial %d: the handed-over picture's caption" % trial,
                 lambda: desk.clipboard() == captions[handed])
        if len(desk.windows("Velmora")) != 1:
            raise Failure("trial %d: more than one main window" % trial)
        close_main_window(desk, running)
    print("%d trials of two starts at once: every picture taken" % trials)


def scenario_busy(desk, program):
    first = desk.start(program)
    main_window(desk)
    count = 30
    pictures = [desk.picture("many-%02d.jpg" % i) for i in range(count)]
    starts = [desk.start(program, picture) for picture in pictures]
    for i, start in enumerate(starts):
        ended_with(start, 0, "start %d of %d at once" % (i + 1, count))
    if first.poll() is not None:
        raise Failure("the running program ended:\n" + output_of(first))

    # Strangers of the same user hold every place without sending a whole
    # message: a start waits its turn, then hands its picture over.
    socket_path = os.path.join(desk.runtime, "velmora-instance")
    dawdlers = []
    for _ in range(8):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(socket_path)
        s.sendall(b"VELMORA-OPEN/2\n/half")
        dawdlers.append(s)
    waiting = desk.start(program, desk.picture("waited.jpg"))
    ended_with(waiting, 0, "the start that waited its turn")
    wait_for("the caption of the picture that waited", lambda: desk.clipboard() == expected_caption("waited.jpg"))
    for s in dawdlers:
        s.close()

    # A program that does not answer at all: the start gives up, says so and
    # ends with 1.
    os.kill(first.pid, signal.SIGSTOP)
    try:
        text = ended_with(desk.start(program, desk.picture("refused.jpg")), 1, "the start nobody answered", 60)
    finally:
        os.kill(first.pid, signal.SIGCONT)
    if "did not take the files" not in text or text.count("\n") != 1:
        raise Failure("the start nobody answered printed:\n" + text)
    close_main_window(desk, first)


def scenario_lost(desk, program):
    first = desk.start(program)
    main_window(desk)
    socket_path = os.path.join(desk.runtime, "velmora-instance")
    lock_path = socket_path + ".lock"
    wait_for("the socket", lambda: os.path.exists(socket_path))
    # Removed by hand (or by a cleaner of temporary folders), and a start
    # at once: it waits for the program, which makes its socket again.
    os.remove(socket_path)
    ended_with(desk.start(program, desk.picture("after-rm.jpg")), 0, "the start after the socket was removed")
    wait_for("the caption after the socket was removed", lambda: desk.clipboard() == expected_caption("after-rm.jpg"))
    # The lock file with it: the program makes both again.
    os.remove(socket_path)
    os.remove(lock_path)
    wait_for("the socket and its lock made again", lambda: os.path.exists(socket_path) and os.path.exists(lock_path))
    ended_with(desk.start(program, desk.picture("after-clean.jpg")), 0, "the start after the lock was removed")
    wait_for("the caption after the lock was removed", lambda: desk.clipboard() == expected_caption("after-clean.jpg"))
    if len(desk.windows("Velmora")) != 1:
        raise Failure("more than one main window")
    close_main_window(desk, first)


def refused_line(name, reason):
    return "velmora: %s: cannot be opened (%s)\n" % (name, reason)


def scenario_refused(desk, program):
    too_long = "/" + "d" * 4100 + ".jpg"
    long_line = refused_line(too_long, "its path is longer than 4096 bytes")
    # No program runs: the start runs with its good picture.
    first = desk.start(program, too_long, desk.picture("first.jpg"))
    wait_for("the caption of the good picture at start", lambda: desk.clipboard() == expected_caption("first.jpg"))
    # Beside the running program: the good picture is handed over.
    text = ended_with(desk.start(program, desk.picture("beside.jpg"), too_long), 1, "the start with a long name")
    if text != long_line:
        raise Failure("the start with a long name printed:\n" + text)
    wait_for("the caption of the picture beside the long name",
             lambda: desk.clipboard() == expected_caption("beside.jpg"))
    # A relative name given from a folder that has been removed.
    gone = os.path.join(desk.home, "gone")
    os.mkdir(gone)
    start = subprocess.Popen(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2" rel.jpg "$3"', "sh", gone, program,
                              desk.picture("absolute.jpg")],
                             env=desk.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    desk.processes.append(start)
    text = ended_with(start, 1, "the start from a removed folder")
    if text != refused_line("rel.jpg", "the current folder no longer exists"):
        raise Failure("the start from a removed folder printed:\n" + text)
    wait_for("the caption of the absolute name", lambda: desk.clipboard() == expected_caption("absolute.jpg"))
    # The first start said so too, and ends with 1.
    wait_for("the splash to go away", lambda: not desk.windows("Untitled"), timeout=20)
    desk.close_window(main_window(desk))
    text = ended_with(first, 1, "the first start with a long name", 20)
    if long_line not in text:
        raise Failure("the first start with a long name printed:\n" + text)


def scenario_raise(desk, program):
    first = desk.start(program)
    wait_for("the splash to go away", lambda: desk.windows("Velmora") and not desk.windows("Untitled"))
    panel = main_window(desk)
    desk.xdotool("windowminimize", "--sync", str(panel))
    wait_for("the panel minimized", lambda: panel not in desk.windows("Velmora"))
    ended_with(desk.start(program), 0, "the start without files")
    wait_for("the panel back", lambda: panel in desk.windows("Velmora"))
    if first.poll() is not None:
        raise Failure("the running program ended:\n" + output_of(first))
    close_main_window(desk, first)


SCENARIOS = {"normal": scenario_normal, "quick": scenario_quick, "second": scenario_second,
             "sigterm": lambda desk, program: scenario_signal(desk, program, signal.SIGTERM),
             "sighup": lambda desk, program: scenario_signal(desk, program, signal.SIGHUP),
             "signals": scenario_signals, "unsaved": scenario_unsaved, "display": scenario_display, "killed": scenario_killed,
             "control": scenario_control,
             "stacking": scenario_stacking, "stacking-bare": scenario_stacking,
             "options": scenario_options, "together": scenario_together, "busy": scenario_busy,
             "lost": scenario_lost, "refused": scenario_refused, "raise": scenario_raise,
             "several": scenario_several}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS) + ["session"])
    parser.add_argument("--session-manager", help="the stand-in session manager (scenario session)")
    parser.add_argument("--screenshots", help="a folder for screenshots of the stacking scenarios")
    args = parser.parse_args()
    if shutil.which("Xvfb") is None:
        print("Xvfb is not installed: skipped")
        return SKIP
    tools = ["xclip", "xdotool"]
    if args.scenario.startswith("stacking"):
        tools += ["xprop"] + (["openbox"] if args.scenario == "stacking" else [])
    if args.scenario == "raise":
        tools += ["openbox"]
    for tool in tools:
        if shutil.which(tool) is None:
            print(tool + " is not installed")
            return 1
    desk = Desktop(window_manager=args.scenario in ("stacking", "raise"))
    try:
        if args.scenario == "session":
            scenario_session(desk, os.path.abspath(args.program), args.session_manager)
        elif args.scenario.startswith("stacking"):
            SCENARIOS[args.scenario](desk, os.path.abspath(args.program), args.screenshots)
        else:
            SCENARIOS[args.scenario](desk, os.path.abspath(args.program))
    except Failure as failure:
        print("FAILED:", failure)
        for process in desk.processes:
            if process.poll() is None:
                process.kill()
            print("--- program output:\n" + output_of(process))
        return 1
    finally:
        desk.stop()
    print("ok:", args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
