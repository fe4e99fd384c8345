#!/usr/bin/env python3
"""Runs velmora-caption --json on the given files and checks that every line
is one well-formed JSON object with the file, its caption and its record."""
import json
import subprocess
import sys

RECORD_KEYS = [
    "Model", "Manufacturer", "Software", "Artist", "Copyright", "Date Time", "Date Time Original",
    "Date Time Digitized", "Horizontal Resolution", "Vertical Resolution", "Resolution Unit", "Orientation",
    "Width", "Height", "Shutter Speed", "Aperture", "Exposure Program", "Metering Mode", "Focal Length",
    "Subject Distance", "Light Source", "Flash", "ISO Rating", "Brightness", "Exposure Bias", "Maximum Aperture",
    "Horizontal CCD Resolution", "Vertical CCD Resolution", "CCD Resolution Unit", "Image Sensor Type",
    "Compressed Bits Per Pixel", "Color Space", "Version", "Flash Pix Version"]


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def main():
    tool, files = sys.argv[1], sys.argv[2:]
    run = subprocess.run([tool, "--json", *files], capture_output=True, check=False)
    if run.returncode not in (0, 1):
        sys.exit(f"exit status {run.returncode}")
    lines = run.stdout.decode("utf-8").split("\n")
    if lines[-1] != "":
        sys.exit("output does not end with a line feed")
    lines = lines[:-1]
    if len(lines) != len(files):
        sys.exit(f"{len(lines)} lines for {len(files)} files")
    errors = 0
    for given, line in zip(files, lines):
        obj = json.loads(line, parse_constant=reject_constant)
        if list(obj) != ["file", "caption", "record"]:
            sys.exit(f"members {list(obj)}")
        if obj["file"] != given:
            sys.exit(f"file {obj['file']!r} for {given!r}")
        keys = list(obj["record"])
        failed = "Error" in obj["record"]
        if keys != RECORD_KEYS + (["Error"] if failed else []):
            sys.exit(f"record keys {keys}")
        if failed:
            errors += 1
            if obj["caption"] != "Error: " + obj["record"]["Error"]:
                sys.exit(f"caption {obj['caption']!r}")
        elif not obj["caption"].startswith("Nom de l'image: ") or obj["caption"].count("\r") != 1:
            sys.exit(f"caption {obj['caption']!r}")
    if run.returncode != (1 if errors else 0):
        sys.exit(f"exit status {run.returncode} with {errors} errors")
    print(f"{len(lines)} objects checked, {errors} errors reported")


if __name__ == "__main__":
    main()
