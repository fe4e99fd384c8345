#!/usr/bin/env python3
"""The progress line of velmora-caption: on a terminal (a pseudo-terminal here)
a run that goes on for more than a second shows "N/M files, R files/s",
rewritten in place, cleared before an error line and at the end; a pipe gets
only the error lines. The run is made long by a standard output that is not
read for a while: the tool waits on its writes with many files to go.

    check_progress.py TOOL PICTURE
"""
import os
import pty
import re
import subprocess
import sys
import threading
import time

PROGRESS = re.compile(rb"\r(\d+)/(\d+) files, (\d+(?:\.\d)?) files/s")


def fail(message):
    sys.exit("check_progress: " + message)


def run(tool, args, terminal, hold_seconds):
    """Runs the tool with standard error on a pseudo-terminal (or a pipe),
    reading its standard output only after hold_seconds; returns its exit
    status, standard output and what standard error received."""
    if terminal:
        master, slave = pty.openpty()
        err_target = slave
    else:
        master = slave = None
        err_target = subprocess.PIPE
    child = subprocess.Popen([tool, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err_target)
    received = bytearray()
    reader = None
    if terminal:
        os.close(slave)

        def drain():
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # EIO: the child has closed the terminal
                    return
                if not chunk:
                    return
                received.extend(chunk)

        reader = threading.Thread(target=drain)
        reader.start()
    time.sleep(hold_seconds)
    out, err = child.communicate(timeout=120)
    if terminal:
        reader.join(timeout=30)
        os.close(master)
        err = bytes(received)
    return child.returncode, out, err


def screen(text):
    """The lines a terminal shows for the text: a carriage return goes back
    to the line's start and later characters overwrite earlier ones."""
    lines, line, column = [], [], 0
    for byte in text.decode("utf-8"):
        if byte == "\r":
            column = 0
        elif byte == "\n":
            lines.append("".join(line).rstrip(" "))
            line, column = [], 0
        else:
            if column < len(line):
                line[column] = byte
            else:
                line.append(byte)
            column += 1
    return lines, "".join(line).rstrip(" ")


def main():
    tool, picture = sys.argv[1], sys.argv[2]
    missing = picture + ".missing"
    # 400 records of about 2 KB: far more than a pipe and the tool's buffer hold.
    files = [picture] * 400 + [missing]
    error_line = missing + ": Error: File wasn't found"

    status, out, err = run(tool, ["--json", *files], terminal=True, hold_seconds=2.5)
    if status != 1:
        fail(f"exit status {status} on a terminal")
    draws = PROGRESS.findall(err)
    if not draws:
        fail(f"no progress line on the terminal in a run of 2.5 s: {err[:300]!r}")
    for done, known, _ in draws:
        if int(known) != len(files) or int(done) > len(files):
            fail(f"progress {done}/{known} for {len(files)} files")
    if int(draws[0][0]) >= len(files):
        fail("the first progress line came after the last file")
    lines, last = screen(err)
    if lines != [error_line] or last != "":
        fail(f"the terminal shows {lines!r} and then {last!r}, not the error line alone: {err[-400:]!r}")
    # The error line begins where a progress line was: cleared before it.
    before = err[: err.index(error_line.encode())]
    if PROGRESS.search(before) and not re.search(rb"\r +\r$", before):
        fail(f"the progress line was not cleared before the error line: {before[-200:]!r}")

    pipe_status, pipe_out, pipe_err = run(tool, ["--json", *files], terminal=False, hold_seconds=2.5)
    if pipe_status != 1 or pipe_err != (error_line + "\n").encode():
        fail(f"a pipe got {pipe_err[:300]!r} (status {pipe_status}), not the error line alone")
    if out != pipe_out or out.count(b"\n") != len(files):
        fail("standard output differs between a terminal and a pipe for standard error")

    # A short run shows nothing.
    status, _, err = run(tool, [picture], terminal=True, hold_seconds=0)
    if status != 0 or err != b"":
        fail(f"a short run wrote {err!r} to the terminal (status {status})")


if __name__ == "__main__":
    main()
