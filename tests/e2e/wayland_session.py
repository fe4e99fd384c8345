"""A private, headless Wayland session for end-to-end tests.

Compositors refuse (sway) or dislike running as root, so the session runs as
the unprivileged user "nobody", with a private runtime folder and home in a
temporary folder only that user can enter. The programs it drives are copied
into that folder first (the build tree may not be readable by that user).

    with WaylandSession("sway") as session:        # or "mutter", "kwin"
        program = session.stage(path_to_velmora)
        process = session.run([program, picture])    # natively under Wayland
        process = session.run([program], xwayland=True)
        session.copy("text"); session.paste()        # wl-copy, wl-paste
        session.windows()                            # sway: swaymsg -t get_tree

Every process the session starts, detached ones included (wl-copy serves the
clipboard from a process of its own), carries the session's runtime folder in
its environment; stop() ends exactly those, then removes the folder.
"""

import grp
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

SKIP = 77
USER = "nobody"
COMPOSITORS = {"sway": "sway", "mutter": "mutter", "kwin": "kwin_wayland"}
# What the programs find on their PATH unless a test gives another one.
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"


class SessionError(Exception):
    pass


def wait_for(what, check, timeout=20.0, step=0.05):
    """Calls check until it returns something true, and returns that; raises
    SessionError after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise SessionError("timed out waiting for " + what)
        time.sleep(step)


def start_session(compositor, xwayland=False, attempts=2):
    """A new session; one whose compositor or Xwayland did not come up is
    stopped and started afresh (now and then a headless Xwayland never takes
    its first client), up to attempts times. Raises the last SessionError."""
    for attempt in range(attempts):
        try:
            return WaylandSession(compositor, xwayland=xwayland)
        except SessionError as error:
            if attempt + 1 == attempts:
                raise
            print("the session did not start (%s); starting a new one" % error)
    raise SessionError("no attempt to start a session")


def missing_tools(compositor, xwayland=False):
    """The programs a session of this compositor needs that are not
    installed (a test skips when this is not empty)."""
    tools = [COMPOSITORS[compositor], "setpriv", "wl-copy", "wl-paste"]
    if compositor == "sway":
        tools.append("swaymsg")
    else:
        tools.append("dbus-run-session")
    if xwayland:
        tools.append("Xwayland")
    return [tool for tool in tools if shutil.which(tool, path=SYSTEM_PATH) is None]


# Gives mutter's seat a keyboard and a pointer: a RemoteDesktop session on
# mutter's own D-Bus interface, whose devices appear with their first event.
# It lives as long as this client does, so the client stays until its standard
# input closes; meanwhile each line "key KEYSYM" presses and releases a key.
# Runs under the session's user with the system's python3 (python3-dbus).
_MUTTER_REMOTE_DESKTOP = r"""
import sys, dbus
bus = dbus.SessionBus()
remote = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
path = dbus.Interface(remote, "org.gnome.Mutter.RemoteDesktop").CreateSession()
session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                         "org.gnome.Mutter.RemoteDesktop.Session")
session.Start()
def key(sym):
    session.NotifyKeyboardKeysym(dbus.UInt32(sym), True)
    session.NotifyKeyboardKeysym(dbus.UInt32(sym), False)
key(0xffe1)  # Shift: types nothing
session.NotifyPointerMotionRelative(dbus.Double(1.0), dbus.Double(1.0))
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if len(words) == 2 and words[0] == "key":
        key(int(words[1], 0))
        print("done", flush=True)
"""


class WaylandSession:
    """A headless compositor ("sway", "mutter" or "kwin") run by nobody;
    with xwayland, mutter and KWin start Xwayland too (sway starts it on its
    first X client)."""

    def __init__(self, compositor="sway", xwayland=False, width=1280, height=800):
        if compositor not in COMPOSITORS:
            raise ValueError("unknown compositor " + compositor)
        self.compositor = compositor
        self.user = pwd.getpwnam(USER)
        self.group = grp.getgrgid(self.user.pw_gid)
        self.root = tempfile.mkdtemp(prefix="velmora-wayland-")
        self.runtime = os.path.join(self.root, "rt")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.bin = os.path.join(self.root, "bin")
        for folder in (self.runtime, self.home, self.config, self.bin):
            os.makedirs(folder)
        os.chmod(self.root, 0o755)
        os.chmod(self.runtime, 0o700)
        for folder in (self.root, self.runtime, self.home, self.config):
            os.chown(folder, self.user.pw_uid, self.user.pw_gid)
        self.processes = []
        self.display = None
        self.bus = None
        self.swaysock = None
        self.remote_desktop = None
        self._x_display = None
        self._x_auth = None
        self.xwayland = xwayland
        try:
            self.compositor_process = getattr(self, "_start_" + compositor)(width, height)
            if xwayland:
                # The programs through Xwayland start once it answers.
                self.x_display()
        except BaseException:
            self.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    # -- running things as the session's user -------------------------------

    def base_env(self, path=SYSTEM_PATH):
        env = {"PATH": path, "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": self.config,
               "LANG": "C.UTF-8"}
        # The sanitizer build's options (a test's leak setting) reach the
        # programs run as the session's user too.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def session_env(self, xwayland=False, path=SYSTEM_PATH):
        """The environment of a program in this session: Qt on Wayland, or
        through Xwayland (DISPLAY and QT_QPA_PLATFORM=xcb) with WAYLAND_DISPLAY
        set all the same, as in a desktop's Wayland session."""
        env = self.base_env(path)
        env.update({"WAYLAND_DISPLAY": self.display, "XDG_SESSION_TYPE": "wayland",
                    "QT_QPA_PLATFORM": "xcb" if xwayland else "wayland"})
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        if self.swaysock:
            env["SWAYSOCK"] = self.swaysock
        if xwayland:
            env["DISPLAY"] = self.x_display()
            if self._x_auth:
                env["XAUTHORITY"] = self._x_auth
        return env

    def _command(self, argv, env):
        return (["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid, "--clear-groups",
                 "env", "-i"] + ["%s=%s" % item for item in sorted(env.items())] + list(argv))

    def popen(self, argv, env, **kwargs):
        kwargs.setdefault("cwd", self.home)
        process = subprocess.Popen(self._command(argv, env), **kwargs)
        self.processes.append(process)
        return process

    def run(self, argv, xwayland=False, path=SYSTEM_PATH, extra_env=None, **kwargs):
        """Starts a program in the session (natively, or through Xwayland);
        its standard output and error go to a pipe unless told otherwise."""
        env = self.session_env(xwayland, path)
        env.update(extra_env or {})
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.STDOUT)
        return self.popen(argv, env, **kwargs)

    def call(self, argv, xwayland=False, timeout=10, input=None, path=SYSTEM_PATH):
        """Runs a program in the session to its end: the CompletedProcess."""
        return subprocess.run(self._command(argv, self.session_env(xwayland, path)), input=input,
                              capture_output=True, timeout=timeout, cwd=self.home)

    def stage(self, program, name=None):
        """Copies a program into a folder the session's user can read and run
        it from; returns the copy's path."""
        target = os.path.join(self.bin, name or os.path.basename(program))
        # The contents and the mode only: file capabilities stay behind.
        shutil.copyfile(program, target)
        os.chmod(target, 0o755)
        return target

    def path_without(self, *tools):
        """A PATH with every program of the system's PATH except tools: a
        folder of links to them."""
        folder = tempfile.mkdtemp(prefix="path-", dir=self.root)
        os.chmod(folder, 0o755)
        for directory in reversed(SYSTEM_PATH.split(":")):
            if not os.path.isdir(directory):
                continue
            for name in os.listdir(directory):
                if name in tools:
                    continue
                link = os.path.join(folder, name)
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(os.path.join(directory, name), link)
        return folder

    def write_file(self, name, data, mode=0o644):
        """A file in the session's home, owned by its user."""
        path = os.path.join(self.home, name)
        with open(path, "wb") as out:
            out.write(data if isinstance(data, bytes) else data.encode())
        os.chown(path, self.user.pw_uid, self.user.pw_gid)
        os.chmod(path, mode)
        return path

    # -- the clipboard --------------------------------------------------------

    def paste(self, mime="text/plain;charset=utf-8"):
        """The session's clipboard text (wl-paste), None when it is empty,
        does not offer that type or its owner does not send it."""
        try:
            result = self.call(["wl-paste", "--no-newline", "--type", mime], timeout=5)
        except subprocess.TimeoutExpired:
            return None
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def copy(self, text, attempts=5):
        """Copies text to the session's clipboard as another program would
        (wl-copy, which keeps serving it from a process of its own: its
        output goes to a file, not to a pipe that process would hold open).
        On mutter wl-copy takes the clipboard by briefly taking the focus,
        which a focused window can win back first: the copy is repeated
        until the clipboard holds it."""
        for _ in range(attempts):
            code, errors = self._wl_copy(["--type", "text/plain;charset=utf-8"], text.encode())
            if code != 0:
                raise SessionError("wl-copy failed: " + errors)
            try:
                wait_for("the copy on the clipboard", lambda: self.paste() == text, timeout=2)
                return
            except SessionError:
                continue
        raise SessionError("wl-copy did not take the clipboard in %d attempts" % attempts)

    def _wl_copy(self, arguments, data=b""):
        with tempfile.TemporaryFile() as errors:
            result = subprocess.run(self._command(["wl-copy", *arguments], self.session_env()), input=data,
                                    stdout=subprocess.DEVNULL, stderr=errors, timeout=10, cwd=self.home)
            errors.seek(0)
            return result.returncode, errors.read().decode("utf-8", "replace")

    # -- windows ----------------------------------------------------------------

    def swaymsg(self, *arguments):
        result = self.call(["swaymsg", *arguments])
        if result.returncode != 0:
            raise SessionError("swaymsg %s: %s" % (" ".join(arguments), result.stdout.decode() + result.stderr.decode()))
        return result.stdout.decode()

    def tree(self):
        """sway's tree of outputs, workspaces and windows (swaymsg -t get_tree)."""
        return json.loads(self.swaymsg("-t", "get_tree"))

    def windows(self):
        """The windows on sway, each a tree node (app_id or window_properties,
        name, pid, shell "xdg_shell" or "xwayland", focused, ...), floating
        ones after the tiled ones of their workspace."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    def x_display(self):
        """Xwayland's display, started for the session (sway starts it with
        its first X client; mutter and KWin when they start)."""
        if self._x_display:
            return self._x_display
        if self.compositor == "sway":
            dump = os.path.join(self.home, "sway-env")
            self.swaymsg("exec", "env > " + dump)

            def display():
                if not os.path.exists(dump):
                    return None
                with open(dump) as source:
                    for line in source:
                        if line.startswith("DISPLAY="):
                            return line.strip().split("=", 1)[1]
                return None

            self._x_display = wait_for("Xwayland's display", display)
        else:
            self._x_display = wait_for("Xwayland's display", self._xwayland_argument, timeout=30)
        # Xwayland takes its first clients only once it has set itself up,
        # which takes seconds on a loaded machine: a program's own time is
        # measured from there.
        def answers():
            command = self._command(["xdpyinfo"], self.session_env(xwayland=True))
            try:
                return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      timeout=20).returncode == 0
            except subprocess.TimeoutExpired:
                return False

        wait_for("Xwayland's answer", answers, timeout=30, step=0.2)
        return self._x_display

    # -- the compositors ------------------------------------------------------

    def _wait_for_socket(self, name, process):
        def ready():
            if process.poll() is not None:
                raise SessionError("%s ended with %d: %s" % (self.compositor, process.returncode, self.compositor_log()))
            return os.path.exists(os.path.join(self.runtime, name))

        wait_for("the compositor's socket " + name, ready, timeout=30)
        self.display = name

    def _start_sway(self, width, height):
        conf = os.path.join(self.root, "sway.conf")
        with open(conf, "w") as out:
            out.write("output HEADLESS-1 resolution %dx%d position 0 0\nxwayland enable\n" % (width, height))
        os.chmod(conf, 0o644)
        env = self.base_env()
        env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"})
        self.log = open(os.path.join(self.root, "compositor.log"), "wb")
        process = self.popen(["sway", "-c", conf], env, stdout=self.log, stderr=subprocess.STDOUT)

        def socket_name():
            if process.poll() is not None:
                raise SessionError("sway ended with %d: %s" % (process.returncode, self.compositor_log()))
            names = sorted(n for n in os.listdir(self.runtime) if n.startswith("wayland-") and not n.endswith(".lock"))
            ipc = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
            return (names[0], ipc[0]) if names and ipc else None

        self.display, ipc = wait_for("sway's sockets", socket_name, timeout=30)
        self.swaysock = os.path.join(self.runtime, ipc)
        return process

    def _start_mutter(self, width, height):
        self.log = open(os.path.join(self.root, "compositor.log"), "wb")
        x11 = [] if self.xwayland else ["--no-x11"]
        process = self.popen(["dbus-run-session", "--", "mutter", "--headless", "--wayland", *x11,
                              "--virtual-monitor", "%dx%d" % (width, height), "--wayland-display", "wayland-g"],
                             self.base_env(), stdout=self.log, stderr=subprocess.STDOUT)
        self._wait_for_socket("wayland-g", process)
        self.bus = wait_for("mutter's session bus", lambda: self._environ_of_compositor().get("DBUS_SESSION_BUS_ADDRESS"))
        env = self.base_env()
        env.update({"DBUS_SESSION_BUS_ADDRESS": self.bus, "WAYLAND_DISPLAY": self.display})
        # The RemoteDesktop interface appears a moment after the socket.
        for _ in range(100):
            client = self.popen(["python3", "-c", _MUTTER_REMOTE_DESKTOP], env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            line = client.stdout.readline()
            if line.strip() == b"ready":
                self.remote_desktop = client
                break
            client.wait()
            time.sleep(0.1)
        else:
            raise SessionError("mutter's RemoteDesktop session did not start: " + client.stderr.read().decode())
        # The seat has a keyboard once a client may take the clipboard.
        wait_for("mutter's virtual keyboard", lambda: self._wl_copy(["--clear"])[0] == 0)
        return process

    def _start_kwin(self, width, height):
        # The packaged binary carries file capabilities that a container may
        # refuse; a plain copy (under its own name, which KWin needs) runs.
        kwin = self.stage(shutil.which("kwin_wayland", path=SYSTEM_PATH))
        env = self.base_env()
        env["KWIN_COMPOSE"] = "Q"
        self.log = open(os.path.join(self.root, "compositor.log"), "wb")
        x11 = ["--xwayland"] if self.xwayland else []
        process = self.popen(["dbus-run-session", "--", kwin, "--virtual", *x11, "--socket", "wayland-k", "--width",
                              str(width), "--height", str(height)], env, stdout=self.log, stderr=subprocess.STDOUT)
        self._wait_for_socket("wayland-k", process)
        self.bus = wait_for("KWin's session bus", lambda: self._environ_of_compositor().get("DBUS_SESSION_BUS_ADDRESS"))
        return process

    def mutter_key(self, keysym):
        """Presses and releases a key on mutter's virtual keyboard."""
        self.remote_desktop.stdin.write(b"key %d\n" % keysym)
        self.remote_desktop.stdin.flush()
        if self.remote_desktop.stdout.readline().strip() != b"done":
            raise SessionError("mutter's RemoteDesktop session ended")

    def _environ_of_compositor(self):
        """The environment of the compositor process itself (under
        dbus-run-session, its child)."""
        name = COMPOSITORS[self.compositor]
        for pid in self._session_pids():
            try:
                with open("/proc/%d/comm" % pid) as source:
                    if source.read().strip() != name[:15]:
                        continue
                return _environ(pid)
            except OSError:
                continue
        return {}

    def _xwayland_argument(self):
        """The display on the command line of the session's Xwayland."""
        for pid in self._session_pids():
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as source:
                    words = source.read().decode("utf-8", "replace").split("\0")
            except OSError:
                continue
            if os.path.basename(words[0]) == "Xwayland":
                displays = [word for word in words[1:] if word.startswith(":")]
                if "-auth" in words[:-1]:
                    self._x_auth = words[words.index("-auth") + 1]
                if displays:
                    return displays[0]
        return None

    def running(self, name):
        """The process ids of the session's programs of that name."""
        found = []
        for pid in self._session_pids():
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as source:
                    argv0 = source.read().split(b"\0")[0]
            except OSError:
                continue
            if os.path.basename(argv0).decode("utf-8", "replace") == name:
                found.append(pid)
        return found

    def compositor_log(self):
        try:
            with open(os.path.join(self.root, "compositor.log"), "rb") as source:
                return source.read().decode("utf-8", "replace")[-4000:]
        except OSError:
            return ""

    def compositor_alive(self):
        return self.compositor_process.poll() is None

    def kill_compositor(self):
        """The compositor goes away at once, as in a crash."""
        name = COMPOSITORS[self.compositor]
        for pid in self._session_pids():
            try:
                with open("/proc/%d/comm" % pid) as source:
                    if source.read().strip() == name[:15]:
                        os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if self.compositor == "sway":
            self.compositor_process.wait(timeout=10)

    # -- the end -------------------------------------------------------------

    def _session_pids(self):
        """Every process whose environment holds this session's runtime folder."""
        wanted = b"XDG_RUNTIME_DIR=" + os.fsencode(self.runtime)
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as source:
                    if wanted in source.read().split(b"\0"):
                        pids.append(int(entry))
            except OSError:
                continue
        return pids

    def stop(self):
        """Ends the programs, detached ones included, then the compositor,
        and removes the session's folder."""
        if self.remote_desktop and self.remote_desktop.stdin:
            self.remote_desktop.stdin.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for _ in range(2):
            for pid in self._session_pids():
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.05)
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)


def catches_signal(pid, signo):
    """Whether the process has a handler of its own for the signal (the
    caught-signal mask of /proc/PID/status)."""
    try:
        with open("/proc/%d/status" % pid) as source:
            for line in source:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signo - 1)))
    except OSError:
        pass
    return False


def _environ(pid):
    with open("/proc/%d/environ" % pid, "rb") as source:
        items = [entry.split(b"=", 1) for entry in source.read().split(b"\0") if b"=" in entry]
    return {key.decode(): value.decode("utf-8", "replace") for key, value in items}
