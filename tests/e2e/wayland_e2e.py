#!/usr/bin/env python3
"""The desktop program end to end under a real, headless Wayland compositor
(sway, mutter or KWin), natively or through Xwayland, run by an unprivileged
user (see wayland_session.py).

Scenarios:
  smoke    the panel shows (on sway: its window in the compositor's tree, as
           a Wayland or an X window), the session's clipboard works beside
           it, and the program ends cleanly on SIGTERM

Exit status 77 (skipped) only when the compositor or a tool the session
needs is not installed.
"""

import argparse
import os
import signal
import sys

import wayland_session
from program_e2e import Failure, exif_jpeg, exited, output_of
from wayland_session import SessionError, WaylandSession, wait_for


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

    def start(self, *arguments, path=wayland_session.SYSTEM_PATH):
        process = self.session.run([self.program, *arguments], xwayland=self.xwayland, path=path)
        self.started.append(process)
        return process

    def end(self, process):
        """Ends the program as the desktop does at a log-out (SIGTERM): it
        quits as by its menu."""
        process.send_signal(signal.SIGTERM)
        code = exited(process, 20)
        if code != 0:
            raise Failure("the program ended with %r on SIGTERM:\n%s" % (code, output_of(process)))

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


SCENARIOS = {"smoke": scenario_smoke}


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
    if missing:
        print("not installed: %s: skipped" % " ".join(missing))
        return wayland_session.SKIP
    try:
        session = WaylandSession(args.compositor, xwayland=args.xwayland)
    except SessionError as error:
        print("FAILED: the session did not start:", error)
        return 1
    run = None
    try:
        run = Run(session, [os.path.abspath(p) for p in [args.program] + args.beside], args.xwayland)
        SCENARIOS[args.scenario](run)
    except Failure as failure:
        return report_failure(failure, run, session)
    finally:
        session.stop()
    print("ok: %s under %s%s" % (args.scenario, args.compositor, " through Xwayland" if args.xwayland else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
