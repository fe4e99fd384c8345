#!/usr/bin/env python3
"""The desktop program end to end under a real, headless Wayland compositor
(sway, mutter or KWin), natively or through Xwayland, run by an unprivileged
user (see wayland_session.py).

Scenarios:
  smoke    the panel shows (on sway: its window in the compositor's tree, as
           a Wayland or an X window), the session's clipboard works beside
           it, and the program ends cleanly on SIGTERM
  handover a picture handed over before the panel had any input: its caption
           is on the session's clipboard; and once another program copied,
           the next picture's caption is on it too
  keep     the caption stays on the clipboard after the program quits, and
           a text copied after the caption is not overwritten at the quit
  quick    the quick cut-and-quit mode: the program ends by itself, soon, and
           the caption is on the clipboard after the end
  no-wl-copy
           without wl-copy the program says once that the caption does not
           outlive it, its quit does not hang, and no keeper of its own is
           left behind
  compositor  (sway) a box is unticked from the keyboard: the preferences
           file holds the change while the program runs; then the
           compositor crashes (killed), the program ends with its display,
           and the file still holds the change

Exit status 77 (skipped) only when the compositor or a tool the session
needs is not installed.
"""

import argparse
import os
import shutil
import signal
import sys
import time

import wayland_session
from program_e2e import Failure, exif_jpeg, expected_caption, exited, output_of
from wayland_session import SessionError, wait_for


class Run:
    """One scenario's session, the program staged in it, its preferences."""

    def __init__(self, session, programs, xwayland):
        self.session = session
        # The launcher first, then what it starts (the program itself, beside
        # it) and the program's own clipboard keeper.
        staged = [session.stage(program) for program in programs]
        self.program = staged[0]
        self.xwayland = xwayland
        self.started = []

    def picture(self, name, model=b"Velmora T1"):
        return self.session.write_file(name, exif_jpeg(model))

    def write_prefs(self, auto_quit=False):
        self.session.write_file(os.path.join(".config", "Velmora.plist"),
                                "<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>%s</AutoQuit>"
                                "<URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos></root>"
                                % ("yes" if auto_quit else "no"))

    def prefs(self):
        """The preferences file's text, behind its XML declaration."""
        with open(os.path.join(self.session.config, "Velmora.plist")) as source:
            text = source.read()
        return text[text.index("?>") + 2:].strip() if text.startswith("<?xml") else text.strip()

    def start(self, *arguments, path=wayland_session.SYSTEM_PATH, extra_env=None):
        process = self.session.run([self.program, *arguments], xwayland=self.xwayland, path=path,
                                   extra_env=extra_env)
        self.started.append(process)
        return process

    def end(self, process):
        """Ends the program as the desktop does at a log-out (SIGTERM): it
        quits as by its menu."""
        process.send_signal(signal.SIGTERM)
        code = exited(process, 20)
        if code is None:
            raise Failure("the program did not end within 20 s of SIGTERM:\n" + output_of(process))
        if code != 0:
            raise Failure("the program ended with %d on SIGTERM:\n%s" % (code, output_of(process)))

    def panel(self, process):
        """Waits until the program runs its event loop (it handles SIGTERM
        from then on); on sway, returns its window in the compositor's tree."""

        def ready():
            if process.poll() is not None:
                raise Failure("the program ended:\n" + output_of(process))
            return wayland_session.catches_signal(process.pid, signal.SIGTERM)

        wait_for("the program's event loop", ready)
        if self.session.compositor != "sway":
            return None

        def find():
            if process.poll() is not None:
                raise Failure("the program ended:\n" + output_of(process))
            shown = [w for w in self.session.windows() if w.get("pid") == process.pid and w.get("name") == "Velmora"]
            return shown[0] if shown else None

        window = wait_for("the panel in sway's tree", find)
        shell = "xwayland" if self.xwayland else "xdg_shell"
        if window.get("shell") != shell:
            raise Failure("the panel is a %s window, not %s" % (window.get("shell"), shell))
        return window


def scenario_smoke(run):
    process = run.start()
    run.panel(process)
    run.session.copy("copied beside the panel")
    got = wait_for("the other program's copy", lambda: run.session.paste() == "copied beside the panel")
    if not got:
        raise Failure("clipboard: %r" % run.session.paste())
    run.end(process)


def scenario_compositor(run):
    # The quick cut-and-quit mode shows no splash: the panel has the keyboard
    # at once, on its first control, "Include BBcode tags".
    run.write_prefs(auto_quit=True)
    process = run.start()
    run.panel(process)
    changed = "<BBcode>no</BBcode><AutoCut>yes</AutoCut><AutoQuit>yes</AutoQuit>"
    # A virtual keyboard's first events can be lost before the compositor
    # has its keymap: wtype waits first.
    typed = run.session.call(["wtype", "-s", "300", "-k", "space"])
    if typed.returncode != 0:
        raise Failure("wtype: %s" % typed.stderr.decode("utf-8", "replace"))
    wait_for("the change in the preferences file", lambda: run.prefs().startswith("<root>" + changed))
    run.session.kill_compositor()
    if exited(process, 20) is None:
        raise Failure("the program did not end with its compositor")
    if not run.prefs().startswith("<root>" + changed):
        raise Failure("preferences file after the compositor went away:\n%s\n%s" % (run.prefs(), output_of(process)))


# A quit is done within GOAL seconds; tests allow BOUND on a loaded machine.
QUIT_GOAL, QUIT_BOUND = 2.0, 10.0


def caption_on_clipboard(run, name, what):
    caption = expected_caption(name)
    try:
        wait_for(what, lambda: run.session.paste() == caption, timeout=10)
    except Failure:
        raise Failure("%s: the clipboard holds %r" % (what, run.session.paste()))


def hand_over(run, picture):
    second = run.start(picture)
    code = exited(second, 20)
    if code != 0:
        raise Failure("the hand-over of %s ended with %r:\n%s" % (picture, code, output_of(second)))


def quit_in_time(run, process):
    """Quits the program (SIGTERM: as by its menu) and returns how long the
    quit took."""
    start = time.monotonic()
    run.end(process)
    took = time.monotonic() - start
    print("the quit took %.2f s" % took)
    if took > QUIT_BOUND:
        raise Failure("the quit took %.1f s" % took)
    return took


def still_after_exit(run, wanted, what):
    """The clipboard holds wanted now and a moment later (nothing left
    behind takes it afterwards)."""
    for _ in range(2):
        got = run.session.paste()
        if got != wanted:
            raise Failure("%s: the clipboard holds %r, not %r" % (what, got, wanted))
        time.sleep(1.0)


def scenario_handover(run):
    process = run.start()
    run.panel(process)
    hand_over(run, run.picture("first.jpg"))
    caption_on_clipboard(run, "first.jpg", "the caption of a picture handed over before any input")
    run.session.copy("another program's text")
    hand_over(run, run.picture("next.jpg"))
    caption_on_clipboard(run, "next.jpg", "the next caption after another program copied")
    quit_in_time(run, process)


def held_for_a_while(run, wanted, what, hold=0.5):
    """Waits until the clipboard has held wanted for hold seconds on end.
    mutter's clipboard manager reads each new owner's text into a copy of its
    own, to restore when it finds the owner gone, and cancels no read: one
    that ends after the next owner's leaves the older text as that copy. A
    copy made a moment after the program's races with the compositor, not
    with the program."""
    deadline = time.monotonic() + 10
    since = None
    while time.monotonic() < deadline:
        if run.session.paste() == wanted:
            since = since or time.monotonic()
            if time.monotonic() - since >= hold:
                return
        else:
            since = None
        time.sleep(0.05)
    raise Failure("%s: the clipboard did not keep %r" % (what, wanted))


def scenario_keep(run):
    process = run.start(run.picture("kept.jpg"))
    run.panel(process)
    caption_on_clipboard(run, "kept.jpg", "the caption at start")
    quit_in_time(run, process)
    still_after_exit(run, expected_caption("kept.jpg"), "the caption after the quit")

    process = run.start(run.picture("older.jpg"))
    run.panel(process)
    caption_on_clipboard(run, "older.jpg", "the caption at the second start")
    held_for_a_while(run, expected_caption("older.jpg"), "the caption at the second start")
    run.session.copy("copied after the caption")
    quit_in_time(run, process)
    still_after_exit(run, "copied after the caption", "a copy made after the caption, after the quit")


def scenario_quick(run):
    run.write_prefs(auto_quit=True)
    start = time.monotonic()
    process = run.start(run.picture("quick.jpg"))
    code = exited(process, QUIT_BOUND)
    took = time.monotonic() - start
    if code is None:
        raise Failure("the program did not end by itself within %g s in the quick cut-and-quit mode" % QUIT_BOUND)
    if code != 0:
        raise Failure("the program ended with %d:\n%s" % (code, output_of(process)))
    print("the quick cut-and-quit run took %.2f s" % took)
    caption_on_clipboard(run, "quick.jpg", "the caption after the end")
    still_after_exit(run, expected_caption("quick.jpg"), "the caption after the end")


def scenario_no_wl_copy(run):
    path = run.session.path_without("wl-copy")
    # A desktop's Wayland session names Xwayland's display to native
    # programs too (sway starts Xwayland for any session).
    extra = {}
    if not run.xwayland and run.session.compositor == "sway":
        extra["DISPLAY"] = run.session.x_display()
    process = run.start(run.picture("alone.jpg"), path=path, extra_env=extra)
    run.panel(process)
    second = run.session.run([run.program, run.picture("again.jpg")], xwayland=run.xwayland, path=path,
                             extra_env=extra)
    if exited(second, 20) != 0:
        raise Failure("the hand-over ended with %r:\n%s" % (second.returncode, output_of(second)))
    time.sleep(1.0)
    quit_in_time(run, process)
    said = output_of(process)
    message = "velmora: wl-copy is missing: the caption does not outlive Velmora (install wl-clipboard)\n"
    if said.count(message) != 1:
        raise Failure("standard error holds the message %d times:\n%s" % (said.count(message), said))
    # No keeper of the program's own took over through Xwayland.
    keepers = run.session.running("velmora-clipboard-keeper")
    if keepers:
        raise Failure("the program's own clipboard keeper runs after the quit: %r" % keepers)


SCENARIOS = {"smoke": scenario_smoke, "handover": scenario_handover, "keep": scenario_keep,
             "quick": scenario_quick, "no-wl-copy": scenario_no_wl_copy,
             "compositor": scenario_compositor}


def report_failure(failure, run, session):
    """Prints why a scenario failed, with what the programs and the
    compositor wrote; the exit status of a failed test."""
    print("FAILED:", failure)
    for process in run.started if run else []:
        if process.poll() is None:
            process.kill()
        print("--- program output:\n" + output_of(process))
    print("--- compositor output:\n" + session.compositor_log())
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the launcher, velmora")
    parser.add_argument("--beside", action="append", default=[],
                        help="a program installed beside it (velmora-panel, velmora-clipboard-keeper)")
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--compositor", default="sway", choices=sorted(wayland_session.COMPOSITORS))
    parser.add_argument("--xwayland", action="store_true", help="the program through Xwayland (QT_QPA_PLATFORM=xcb)")
    args = parser.parse_args()
    missing = wayland_session.missing_tools(args.compositor, args.xwayland)
    if args.scenario == "compositor" and shutil.which("wtype", path=wayland_session.SYSTEM_PATH) is None:
        missing.append("wtype")
    return run_scenario(args, missing, SCENARIOS[args.scenario])


def run_scenario(args, missing, scenario, failures=(Failure,)):
    """Runs scenario(run) in a new session of args.compositor, with the
    program args.program and those args.beside; skips when tools are
    missing. Its exit status: 0, 1 for a failure (one of failures, reported
    with the program's and the compositor's output), or SKIP."""
    if missing:
        print("not installed: %s: skipped" % " ".join(missing))
        return wayland_session.SKIP
    try:
        session = wayland_session.start_session(args.compositor, xwayland=args.xwayland)
    except SessionError as error:
        print("FAILED: the session did not start:", error)
        return 1
    run = None
    try:
        run = Run(session, [os.path.abspath(p) for p in [args.program] + args.beside], args.xwayland)
        scenario(run)
    except failures as failure:
        return report_failure(failure, run, session)
    finally:
        session.stop()
    print("ok: %s under %s%s" % (args.scenario, args.compositor, " through Xwayland" if args.xwayland else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
