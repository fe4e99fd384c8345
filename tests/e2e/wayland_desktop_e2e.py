#!/usr/bin/env python3
"""The panel's dealings with the other windows of a Wayland desktop, end to
end under headless sway, the program natively or through Xwayland, run by an
unprivileged user (see wayland_session.py).

Scenarios:
  paste    a stand-in browser (a text window with its own app id, named by a
           desktop file that the session's home sets as the default web
           browser) runs beside the panel; with Ctrl held on a virtual
           keyboard while the panel has the focus, a picture handed over is
           pasted into it: the browser's text is the caption
  paste-impossible
           the same with the program cut off from sway's IPC, as on a
           compositor that lets no program focus another: the browser gets
           nothing and the panel's red error line shows (read from a
           screenshot)
  above    the panel floats above the tiled windows even where the user's
           configuration tiles it

--shots FOLDER keeps a screenshot of the panel (grim) per scenario.
Exit status 77 (skipped) only when sway or a tool the scenario needs is not
installed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

import wayland_session
from program_e2e import Failure, expected_caption, output_of
from wayland_e2e import Run, report_failure
from wayland_session import SessionError, WaylandSession, wait_for

BROWSER_ID = "velmora-standin-browser"
# The default browser's desktop entry: its name is not the window's app id,
# which only its StartupWMClass tells.
BROWSER_ENTRY = "velmora-test-browser.desktop"
TOOLS = ["wtype", "grim", "xdg-settings", "xdg-mime"]


def set_default_browser(session, browser):
    """The stand-in's desktop entry in the home's applications folder, set
    as the handler of web addresses."""
    applications = os.path.join(".local", "share", "applications")
    for folder in (".local", os.path.join(".local", "share"), applications):
        path = os.path.join(session.home, folder)
        os.makedirs(path, exist_ok=True)
        os.chown(path, session.user.pw_uid, session.user.pw_gid)
    session.write_file(os.path.join(applications, BROWSER_ENTRY),
                       "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=%s %%u\n"
                       "StartupWMClass=%s\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n"
                       % (browser, BROWSER_ID))
    session.write_file(os.path.join(".config", "mimeapps.list"),
                       "[Default Applications]\nx-scheme-handler/http=%s\nx-scheme-handler/https=%s\n"
                       "text/html=%s\n" % (BROWSER_ENTRY, BROWSER_ENTRY, BROWSER_ENTRY))
    answer = session.call(["xdg-settings", "get", "default-web-browser"]).stdout.decode().strip()
    if answer != BROWSER_ENTRY:
        raise Failure("xdg-settings names %r as the default browser" % answer)


class Browser:
    """The stand-in browser, run as the panel is (natively or through
    Xwayland); its text is read from the file it writes."""

    def __init__(self, run, program):
        self.session = run.session
        self.output = os.path.join(self.session.home, "browser-text")
        self.process = self.session.run([self.session.stage(program), self.output, BROWSER_ID],
                                        xwayland=run.xwayland)
        run.started.append(self.process)
        wait_for("the stand-in browser's window",
                 lambda: [w for w in self.session.windows() if w.get("pid") == self.process.pid])

    def text(self):
        try:
            with open(self.output, encoding="utf-8") as source:
                return source.read()
        except OSError:
            return ""


def focus(run, process):
    run.session.swaymsg("[pid=%d] focus" % process.pid)
    wait_for("the focus on the panel",
             lambda: [w for w in run.session.windows() if w.get("pid") == process.pid and w.get("focused")])


def hand_over_with_ctrl_held(run, picture):
    """Holds Ctrl on a virtual keyboard of its own while a second start hands
    the picture over to the running program."""
    holder = run.session.run(["wtype", "-s", "300", "-P", "Control_L", "-s", "6000", "-p", "Control_L"])
    run.started.append(holder)
    # Until the compositor has the new keyboard's keymap, its keys are lost.
    time.sleep(1.5)
    second = run.start(picture)
    if second.wait(timeout=20) != 0:
        raise Failure("the second start failed:\n" + output_of(second))
    return holder


def screenshot(run, process, name):
    """The panel's pixels from a screenshot of the output: (width, height,
    rows of (r, g, b)), the file kept as name.png when --shots is given."""
    window = [w for w in run.session.windows() if w.get("pid") == process.pid and w.get("name") == "Velmora"][0]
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


def red_pixels(run, process, name):
    """How many pixels of the panel are the error line's red."""
    _, _, rows = screenshot(run, process, name)
    return sum(1 for row in rows for (r, g, b) in row if r > 180 and g < 80 and b < 80)


def start_panel(run):
    run.write_prefs()
    process = run.start()
    run.panel(process)
    return process


def scenario_paste(run, browser_program):
    set_default_browser(run.session, browser_program)
    browser = Browser(run, browser_program)
    process = start_panel(run)
    focus(run, process)
    picture = run.picture("pasted.jpg")
    hand_over_with_ctrl_held(run, picture)
    caption = expected_caption("pasted.jpg").replace("\r", "\n")
    wait_for("the caption in the browser", lambda: browser.text().replace("\r", "\n") == caption, timeout=20)
    focused = [w for w in run.session.windows() if w.get("focused")]
    if not focused or focused[0].get("pid") != browser.process.pid:
        raise Failure("the browser does not have the focus after the paste: %r" % focused)
    if red_pixels(run, process, "panel-after-paste") != 0:
        raise Failure("the panel shows an error line after a paste that was done")
    run.end(process)


def scenario_paste_impossible(run, browser_program):
    set_default_browser(run.session, browser_program)
    browser = Browser(run, browser_program)
    # The program without sway's IPC: a compositor that offers no way.
    run.write_prefs()
    run.session.swaysock, swaysock = None, run.session.swaysock
    process = run.start()
    run.session.swaysock = swaysock
    run.panel(process)
    focus(run, process)
    if red_pixels(run, process, "panel") != 0:
        raise Failure("the panel shows red before any paste")
    hand_over_with_ctrl_held(run, run.picture("kept.jpg"))
    wait_for("the error line", lambda: red_pixels(run, process, "panel-paste-impossible") > 20, timeout=20)
    if browser.text():
        raise Failure("the browser received %r" % browser.text())
    run.end(process)


def scenario_above(run, browser_program):
    # The user's configuration tiles the program's windows.
    run.session.swaymsg('for_window [title="^Velmora$"] floating disable')
    browser = Browser(run, browser_program)
    process = start_panel(run)

    def floating():
        shown = [w for w in run.session.windows() if w.get("pid") == process.pid and w.get("name") == "Velmora"]
        return shown and shown[0]["type"] == "floating_con"

    wait_for("the panel floating above the tiled windows", floating, timeout=10)
    tiled = [w for w in run.session.windows() if w.get("pid") == browser.process.pid]
    if not tiled or tiled[0]["type"] != "con":
        raise Failure("the browser's window is not tiled: %r" % tiled)
    # Focusing the tiled window leaves the floating panel above it.
    run.session.swaymsg("[pid=%d] focus" % browser.process.pid)
    if not floating():
        raise Failure("the panel stopped floating when another window took the focus")
    screenshot(run, process, "panel-floating")
    run.end(process)


SCENARIOS = {"paste": scenario_paste, "paste-impossible": scenario_paste_impossible, "above": scenario_above}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the launcher, velmora")
    parser.add_argument("--beside", action="append", default=[],
                        help="a program installed beside it (velmora-panel, velmora-clipboard-keeper)")
    parser.add_argument("--browser", required=True, help="the stand-in browser, a text window")
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--xwayland", action="store_true", help="the programs through Xwayland (QT_QPA_PLATFORM=xcb)")
    parser.add_argument("--shots", help="a folder for screenshots of the panel")
    args = parser.parse_args()
    missing = wayland_session.missing_tools("sway", args.xwayland)
    missing += [tool for tool in TOOLS if shutil.which(tool, path=wayland_session.SYSTEM_PATH) is None]
    if missing:
        print("not installed: %s: skipped" % " ".join(missing))
        return wayland_session.SKIP
    try:
        session = WaylandSession("sway", xwayland=args.xwayland)
    except SessionError as error:
        print("FAILED: the session did not start:", error)
        return 1
    run = None
    try:
        run = Run(session, [os.path.abspath(p) for p in [args.program] + args.beside], args.xwayland)
        run.shots = os.path.abspath(args.shots) if args.shots else None
        SCENARIOS[args.scenario](run, os.path.abspath(args.browser))
    except (Failure, SessionError, subprocess.TimeoutExpired) as failure:
        return report_failure(failure, run, session)
    finally:
        session.stop()
    print("ok: %s under sway%s" % (args.scenario, " through Xwayland" if args.xwayland else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
