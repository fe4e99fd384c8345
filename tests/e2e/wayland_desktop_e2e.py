#!/usr/bin/env python3
"""The panel's dealings with the other windows of a Wayland desktop, end to
end under headless sway or KWin, the program natively or through Xwayland,
run by an unprivileged user (see wayland_session.py).

Scenarios:
  paste    a stand-in browser (a text window with its own app id, named by a
           desktop file that the session's home sets as the default web
           browser) runs beside the panel; with Ctrl held on a virtual
           keyboard while the panel has the focus, a picture handed over is
           pasted into it: the browser's text is the caption
  paste-impossible
           (sway) the same with the program cut off from sway's IPC, as on a
           compositor that lets no program focus another: the browser gets
           nothing and the panel's red error line shows (read from a
           screenshot)
  above    sway: the panel floats above the tiled windows even where the
           user's configuration tiles it; KWin: the panel is kept above, and
           stays above the browser when that takes the focus
  reveal   (sway) a click on the picture's name (wayvnc's pointer) shows it
           in a stand-in file manager on a session bus of the test's own,
           which gets the panel's activation token as the startup id

Under KWin a tool of the tests (--kwin-tool) reads the windows through KWin
scripts and holds Ctrl on a keyboard of KWin's fake input; KWin offers that
protocol to the program's helper and to the tool through desktop entries in
the session's home.

--shots FOLDER keeps a screenshot of the panel (grim) per scenario.
Exit status 77 (skipped) only when sway or a tool the scenario needs is not
installed.
"""

import argparse
import json
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import time
import urllib.parse

import wayland_session
from program_e2e import Failure, expected_caption, output_of
from wayland_e2e import Run, run_scenario
from wayland_session import SessionError, wait_for

BROWSER_ID = "velmora-standin-browser"
# The default browser's desktop entry: its name is not the window's app id,
# which only its StartupWMClass tells.
BROWSER_ENTRY = "velmora-test-browser.desktop"
TOOLS = {"sway": ["wtype", "grim", "xdg-settings", "xdg-mime", "wayvnc", "dbus-daemon", "dbus-send"], "kwin": ["xdg-settings", "xdg-mime", "xprop"]}
APPLICATIONS = os.path.join(".local", "share", "applications")


def write_entry(session, name, text):
    """A desktop entry in the applications folder of the session's home."""
    for folder in (".local", os.path.join(".local", "share"), APPLICATIONS):
        path = os.path.join(session.home, folder)
        os.makedirs(path, exist_ok=True)
        os.chown(path, session.user.pw_uid, session.user.pw_gid)
    session.write_file(os.path.join(APPLICATIONS, name), "[Desktop Entry]\nType=Application\n" + text)


def set_default_browser(session, browser):
    """The stand-in's desktop entry, set as the handler of web addresses."""
    write_entry(session, BROWSER_ENTRY,
                "Name=Stand-in browser\nExec=%s %%u\nStartupWMClass=%s\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n" % (browser, BROWSER_ID))
    session.write_file(os.path.join(".config", "mimeapps.list"),
                       "[Default Applications]\nx-scheme-handler/http=%s\nx-scheme-handler/https=%s\n"
                       "text/html=%s\n" % (BROWSER_ENTRY, BROWSER_ENTRY, BROWSER_ENTRY))
    answer = session.call(["xdg-settings", "get", "default-web-browser"]).stdout.decode().strip()
    if answer != BROWSER_ENTRY:
        raise Failure("xdg-settings names %r as the default browser" % answer)


class Sway:
    """The windows under sway: its tree, its IPC, wtype's keyboard."""

    def __init__(self, run):
        self.session = run.session

    def window(self, pid, title=None):
        shown = [w for w in self.session.windows()
                 if w.get("pid") == pid and (title is None or w.get("name") == title)]
        return shown[0] if shown else None

    def describe(self):
        return repr([(w.get("pid"), w.get("name"), w.get("shell")) for w in self.session.windows()])

    def focus(self, pid):
        self.session.swaymsg("[pid=%d] focus" % pid)

    def focused(self, pid):
        return any(w.get("pid") == pid and w.get("focused") for w in self.session.windows())

    def keyboards(self):
        """How many keyboards sway's seat has (wtype's virtual ones among them)."""
        return sum(1 for device in json.loads(self.session.swaymsg("-t", "get_inputs", "--raw"))
                   if device.get("type") == "keyboard")

    def hold_ctrl(self):
        """Holds Ctrl on a virtual keyboard of wtype's (until the session
        ends it); returns the holder once the key is down."""
        before = self.keyboards()
        holder = self.session.run(["wtype", "-s", "300", "-P", "Control_L", "-s", "100000", "-p", "Control_L"])
        # wtype says nothing once the key is down. Its keyboard shows among
        # sway's inputs once it is made, however long wtype took to start;
        # the key goes down after the pause that follows, given for the
        # compositor's keymap (the keys before it are lost).
        wait_for("wtype's keyboard", lambda: self.keyboards() > before, timeout=20)
        time.sleep(1.0)
        return holder


class KWin:
    """The windows under KWin, through the tests' own tool: KWin scripts that
    answer on the session bus, and a keyboard of KWin's fake input."""

    def __init__(self, run, tool):
        self.session = run.session
        self.tool = self.session.stage(tool)
        # KWin offers its fake input to the programs that desktop entries
        # name by their paths.
        for program in (self.tool, os.path.join(os.path.dirname(run.program), "velmora-kwin")):
            write_entry(self.session, os.path.basename(program) + ".desktop",
                        "Name=%s\nNoDisplay=true\nExec=%s\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"
                        % (os.path.basename(program), program))
        wait_for("KWin's scripting interface", lambda: self.query("velmoraAnswer('up');") == "up", timeout=30)
        if run.xwayland:
            # X programs are managed once KWin is Xwayland's window manager.
            wait_for("KWin as the X window manager", lambda: b"window id" in self.session.call(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], xwayland=True).stdout, timeout=30)
        # The headless seat has no keyboard; a real one stays for the whole
        # session, and so does this one (clients that see keyboards come and
        # go may lose their clipboard offer).
        self.keyboard = self.session.run([self.tool, "keyboard"], stdin=subprocess.PIPE)
        run.started.append(self.keyboard)
        if self.keyboard.stdout.readline().strip() != b"ready":
            raise Failure("the tests' keyboard did not start under KWin")

    def query(self, body):
        result = self.session.call([self.tool, "query", body])
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def window(self, pid, title=None):
        """The process's window (its caption, keepAbove and place in the
        stack), None while it has none."""
        answer = self.query("""
            var clients = workspace.clientList(), found = null;
            for (var i = 0; i < clients.length; ++i) {
                var c = clients[i];
                if (c.pid === %d && c.normalWindow && (%s === null || c.caption === %s))
                    found = {caption: String(c.caption), keepAbove: c.keepAbove, place: c.stackingOrder};
            }
            velmoraAnswer(JSON.stringify(found));""" % (pid, json.dumps(title), json.dumps(title)))
        return json.loads(answer) if answer else None

    def describe(self):
        return self.query("velmoraAnswer(JSON.stringify(workspace.clientList().map(function (c) {"
                          " return [c.pid, String(c.caption), c.normalWindow]; })));")

    def focus(self, pid):
        result = self.session.call([os.path.join(self.session.bin, "velmora-kwin"), "activate-process", str(pid)])
        if result.returncode != 0:
            raise Failure("velmora-kwin did not activate the window of %d" % pid)

    def focused(self, pid):
        return self.query("velmoraAnswer(workspace.activeClient !== null && workspace.activeClient.pid === %d);"
                          % pid) == "true"

    def hold_ctrl(self):
        """Holds Ctrl on a keyboard of KWin's fake input until the holder's
        standard input closes (or the session ends it); returns the holder
        once the key is down."""
        holder = self.session.run([self.tool, "hold-ctrl"], stdin=subprocess.PIPE)
        ready, _, _ = select.select([holder.stdout], [], [], 20)
        if not ready or holder.stdout.readline().strip() != b"pressed":
            raise Failure("the tests' keyboard did not press Ctrl under KWin")
        return holder


class Browser:
    """The stand-in browser, run as the panel is (natively or through
    Xwayland); its text is read from the file it writes."""

    def __init__(self, run, desk, program):
        self.session = run.session
        self.output = os.path.join(self.session.home, "browser-text")
        self.process = self.session.run([self.session.stage(program), self.output, BROWSER_ID],
                                        xwayland=run.xwayland)
        run.started.append(self.process)
        try:
            wait_for("the stand-in browser's window", lambda: desk.window(self.process.pid), timeout=30)
        except SessionError as error:
            raise Failure("%s (the browser %s; the windows: %s)" % (
                error, "runs" if self.process.poll() is None else "ended with %r" % self.process.returncode,
                desk.describe()))

    def text(self):
        try:
            with open(self.output, encoding="utf-8") as source:
                return source.read()
        except OSError:
            return ""


def focus(desk, process):
    desk.focus(process.pid)
    wait_for("the focus on the panel", lambda: desk.focused(process.pid))


def hand_over_with_ctrl_held(run, desk, picture):
    """Holds Ctrl on a virtual keyboard of its own while a second start hands
    the picture over to the running program."""
    holder = desk.hold_ctrl()
    run.started.append(holder)
    # Ctrl stays down until the scenario ends, however long the hand-over
    # takes on a loaded machine.
    second = run.start(picture)
    if second.wait(timeout=20) != 0:
        raise Failure("the second start failed:\n" + output_of(second))
    return holder


def screenshot(run, process, name):
    """The panel's pixels from a screenshot of the output (sway): (width,
    height, rows of (r, g, b)), the file kept as name.png when --shots is
    given."""
    window = Sway(run).window(process.pid, "Velmora")
    rect, inner = window["rect"], window["window_rect"]
    x, y, width, height = rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]
    geometry = "%d,%d %dx%d" % (x, y, width, height)
    ppm = os.path.join(run.session.home, name + ".ppm")
    result = run.session.call(["grim", "-t", "ppm", "-g", geometry, ppm])
    if result.returncode != 0:
        raise Failure("grim: " + result.stderr.decode())
    if run.shots:
        png = os.path.join(run.session.home, name + ".png")
        run.session.call(["grim", "-g", geometry, png])
        shutil.copyfile(png, os.path.join(run.shots, name + ".png"))
    with open(ppm, "rb") as source:
        data = source.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure("grim wrote no 8-bit PPM")
    w, h, pixels = int(fields[1]), int(fields[2]), fields[4]
    return w, h, [[tuple(pixels[(row * w + col) * 3:(row * w + col) * 3 + 3]) for col in range(w)] for row in range(h)]


def output_shot(run, process, name):
    """With --shots (sway), a screenshot of the whole output as name.png,
    once the start-up splash has closed and only the panel shows."""
    if not run.shots or run.session.compositor != "sway":
        return
    wait_for("the splash to close", lambda: [w.get("name") for w in run.session.windows()
                                             if w.get("pid") == process.pid] == ["Velmora"], timeout=30)
    png = os.path.join(run.session.home, name + ".png")
    result = run.session.call(["grim", png])
    if result.returncode != 0:
        raise Failure("grim: " + result.stderr.decode())
    shutil.copyfile(png, os.path.join(run.shots, name + ".png"))


def red_pixels(run, process, name):
    """How many pixels of the panel are the error line's red."""
    _, _, rows = screenshot(run, process, name)
    return sum(1 for row in rows for (r, g, b) in row if r > 180 and g < 80 and b < 80)


def start_panel(run, desk):
    run.write_prefs()
    process = run.start()
    run.panel(process)
    wait_for("the panel's window", lambda: desk.window(process.pid, "Velmora"), timeout=30)
    return process


def scenario_paste(run, desk, browser_program):
    set_default_browser(run.session, browser_program)
    browser = Browser(run, desk, browser_program)
    process = start_panel(run, desk)
    focus(desk, process)
    # Without Ctrl a hand-over only puts the caption on the clipboard: the
    # browser's text ends as the later paste alone.
    second = run.start(run.picture("unpasted.jpg"))
    if second.wait(timeout=20) != 0:
        raise Failure("the second start failed:\n" + output_of(second))
    wait_for("the first caption on the clipboard",
             lambda: run.session.paste() == expected_caption("unpasted.jpg"), timeout=20)
    picture = run.picture("pasted.jpg")
    hand_over_with_ctrl_held(run, desk, picture)
    caption = expected_caption("pasted.jpg").replace("\r", "\n")
    wait_for("the caption in the browser", lambda: browser.text().replace("\r", "\n") == caption, timeout=20)
    if not desk.focused(browser.process.pid):
        raise Failure("the browser does not have the focus after the paste")
    if run.session.compositor == "sway" and red_pixels(run, process, "panel-after-paste") != 0:
        raise Failure("the panel shows an error line after a paste that was done")
    output_shot(run, process, "sway-paste")
    run.end(process)


def scenario_paste_impossible(run, desk, browser_program):
    set_default_browser(run.session, browser_program)
    browser = Browser(run, desk, browser_program)
    # The program without sway's IPC: a compositor that offers no way.
    run.write_prefs()
    run.session.swaysock, swaysock = None, run.session.swaysock
    process = run.start()
    run.session.swaysock = swaysock
    run.panel(process)
    wait_for("the panel's window", lambda: desk.window(process.pid, "Velmora"))
    focus(desk, process)
    if red_pixels(run, process, "panel") != 0:
        raise Failure("the panel shows red before any paste")
    hand_over_with_ctrl_held(run, desk, run.picture("kept.jpg"))
    wait_for("the error line", lambda: red_pixels(run, process, "panel-paste-impossible") > 20, timeout=20)
    if browser.text():
        raise Failure("the browser received %r" % browser.text())
    run.end(process)


def scenario_above(run, desk, browser_program):
    if run.session.compositor == "sway":
        # The user's configuration tiles the program's windows.
        run.session.swaymsg('for_window [title="^Velmora$"] floating disable')
    browser = Browser(run, desk, browser_program)
    process = start_panel(run, desk)

    def above():
        panel = desk.window(process.pid, "Velmora")
        if run.session.compositor == "sway":
            return panel and panel["type"] == "floating_con"
        other = desk.window(browser.process.pid)
        return panel and other and panel["keepAbove"] and panel["place"] > other["place"]

    wait_for("the panel above the other windows", above, timeout=10)
    if run.session.compositor == "sway":
        tiled = desk.window(browser.process.pid)
        if not tiled or tiled["type"] != "con":
            raise Failure("the browser's window is not tiled: %r" % tiled)
    # Focusing the other window leaves the panel above it.
    desk.focus(browser.process.pid)
    wait_for("the focus on the browser", lambda: desk.focused(browser.process.pid))
    if not above():
        raise Failure("the panel went below when another window took the focus")
    if run.session.compositor == "sway":
        screenshot(run, process, "panel-floating")
        if run.shots:
            # The panel with a caption, for the picture of it.
            second = run.start(run.picture("IMG_0042.JPG"))
            if second.wait(timeout=20) != 0:
                raise Failure("the second start failed:\n" + output_of(second))
            output_shot(run, process, "sway-panel")
    run.end(process)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def session_bus(run):
    """A session bus of the test's own for the programs started from now on
    (sway's session has none)."""
    bus = run.session.run(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stderr=subprocess.DEVNULL)
    run.started.append(bus)
    run.session.bus = bus.stdout.readline().decode().strip()
    if not run.session.bus:
        raise Failure("dbus-daemon gave no address")


def name_on_bus(run, name):
    result = run.session.call(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name])
    return b"boolean true" in result.stdout


def click_picture_name(run, process):
    """Clicks the middle of the panel's name line with the seat's pointer.
    The panel's content, 196 x 198, fills its window below the menu bar;
    the name line is 196 x 20 at 0, 23 of it."""
    window = Sway(run).window(process.pid, "Velmora")
    inner = window["window_rect"]
    at_x = window["rect"]["x"] + inner["x"] + 98
    at_y = window["rect"]["y"] + inner["y"] + inner["height"] - 198 + 33
    run.session.swaymsg("seat", "seat0", "cursor", "set", str(at_x), str(at_y))
    run.session.swaymsg("seat", "seat0", "cursor", "press", "button1")
    run.session.swaymsg("seat", "seat0", "cursor", "release", "button1")


def scenario_reveal(run, desk, _browser_program):
    session_bus(run)
    log = os.path.join(run.session.home, "file-manager.log")
    manager = run.session.run([run.session.stage(run.file_manager), "--log", log])
    run.started.append(manager)
    wait_for("the stand-in file manager on the bus", lambda: name_on_bus(run, "org.freedesktop.FileManager1"))
    # wayvnc gives the headless seat a pointer.
    vnc = run.session.run(["wayvnc", "127.0.0.1", str(free_port())])
    run.started.append(vnc)
    wait_for("wayvnc's pointer", lambda: '"type": "pointer"' in run.session.swaymsg("-t", "get_inputs", "--raw")
             .replace('":"', '": "'))
    process = start_panel(run, desk)
    picture = run.picture("IMG_0042.JPG")
    second = run.start(picture)
    if second.wait(timeout=20) != 0:
        raise Failure("the second start failed:\n" + output_of(second))
    wait_for("the splash to close", lambda: [w.get("name") for w in run.session.windows()
                                             if w.get("pid") == process.pid] == ["Velmora"], timeout=30)
    click_picture_name(run, process)

    def call():
        try:
            with open(log, encoding="utf-8") as source:
                return source.read().strip()
        except OSError:
            return None

    try:
        line = wait_for("the file manager's ShowItems call", call, timeout=20)
    except SessionError:
        screenshot(run, process, "panel-after-click")
        raise
    uri = "file://" + urllib.parse.quote(picture)
    if not line.startswith("ShowItems %s startup=" % uri):
        raise Failure("the file manager was asked %r, not to show %s" % (line, uri))
    token = line.split("startup=", 1)[1]
    # Through Xwayland an X11 startup id with the click's time; natively
    # whatever token the compositor made.
    wanted = r"velmora-%d_TIME[1-9][0-9]*" % process.pid if run.xwayland else r"\S+"
    if not re.fullmatch(wanted, token):
        raise Failure("the startup id %r is not a token (%s)" % (token, wanted))
    print("the file manager's startup id:", token)
    run.end(process)


SCENARIOS = {"paste": scenario_paste, "paste-impossible": scenario_paste_impossible, "above": scenario_above,
             "reveal": scenario_reveal}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the launcher, velmora")
    parser.add_argument("--beside", action="append", default=[],
                        help="a program installed beside it (velmora-panel, velmora-clipboard-keeper)")
    parser.add_argument("--browser", required=True, help="the stand-in browser, a text window")
    parser.add_argument("--kwin-tool", help="the tests' tool for KWin (needed under KWin)")
    parser.add_argument("--file-manager", help="a stand-in org.freedesktop.FileManager1 (for reveal)")
    parser.add_argument("--compositor", default="sway", choices=["sway", "kwin"])
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--xwayland", action="store_true", help="the programs through Xwayland (QT_QPA_PLATFORM=xcb)")
    parser.add_argument("--shots", help="a folder for screenshots of the panel")
    args = parser.parse_args()
    missing = wayland_session.missing_tools(args.compositor, args.xwayland)
    missing += [tool for tool in TOOLS[args.compositor] if shutil.which(tool, path=wayland_session.SYSTEM_PATH) is None]

    def scenario(run):
        run.shots = os.path.abspath(args.shots) if args.shots else None
        run.file_manager = os.path.abspath(args.file_manager) if args.file_manager else None
        desk = Sway(run) if args.compositor == "sway" else KWin(run, os.path.abspath(args.kwin_tool))
        SCENARIOS[args.scenario](run, desk, os.path.abspath(args.browser))

    return run_scenario(args, missing, scenario, (Failure, SessionError, subprocess.TimeoutExpired))


if __name__ == "__main__":
    sys.exit(main())
