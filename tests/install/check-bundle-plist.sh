#!/usr/bin/env bash
# The macOS bundle's Info.plist, as the build configures it: a valid property
# list that names the bundle, states the project version and hands the Finder
# the picture types that Velmora reads.
source "$(dirname "$0")/lib.sh"
plist="$VELMORA_BUILD_DIR/data/macos/Info.plist"
[[ -f "$plist" ]] || { fail "the build did not configure data/macos/Info.plist"; finish; }

python3 - "$plist" "$APP_ID" "$VELMORA_VERSION" <<'PY' || failures=$((failures + 1))
import plistlib, sys
path, app_id, version = sys.argv[1:]
with open(path, "rb") as f:
    info = plistlib.load(f)
problems = []
def check(ok, what):
    if not ok:
        problems.append(what)
want = {
    "CFBundleIdentifier": app_id,
    "CFBundlePackageType": "APPL",
    "CFBundleShortVersionString": version,
    "CFBundleVersion": version,
    "CFBundleIconFile": "velmora.icns",
    "CFBundleName": "Velmora",
}
for key, value in want.items():
    check(info.get(key) == value, f"{key} is {info.get(key)!r}, expected {value!r}")
check(bool(info.get("CFBundleExecutable")), "no CFBundleExecutable")
copyright = info.get("NSHumanReadableCopyright", "")
check("The Velmora developers" in copyright and "MIT License" in copyright,
      f"NSHumanReadableCopyright {copyright!r} names neither the holders nor the MIT licence")
for key, value in info.items():
    check(not (isinstance(value, str) and ("${" in value or "@" in value)),
          f"{key} keeps an unfilled value {value!r}")
# Each picture type: its uniform type identifier, extensions and type code
# (the newer kinds have none).
types = {
    "public.jpeg": ({"jpg", "jpeg"}, "JPEG"),
    "public.tiff": ({"tif", "tiff"}, "TIFF"),
    "com.adobe.photoshop-image": ({"psd"}, "8BPS"),
    "com.adobe.encapsulated-postscript": ({"eps"}, "EPSF"),
    "public.heic": ({"heic"}, None),
    "public.heif": ({"heif", "hif"}, None),
    "public.avif": ({"avif"}, None),
    "public.jpeg-xl": ({"jxl"}, None),
    "public.png": ({"png"}, "PNGf"),
    "org.webmproject.webp": ({"webp"}, None),
    "com.canon.cr3-raw-image": ({"cr3"}, None),
    "com.fuji.raw-image": ({"raf"}, None),
    "com.olympus.raw-image": ({"orf"}, None),
    "com.panasonic.rw2-raw-image": ({"rw2"}, None),
}
docs = info.get("CFBundleDocumentTypes", [])
for uti, (exts, ostype) in types.items():
    entry = [d for d in docs if uti in d.get("LSItemContentTypes", [])]
    check(len(entry) == 1, f"{len(entry)} document types for {uti}")
    if entry:
        d = entry[0]
        check(d.get("CFBundleTypeRole") == "Viewer", f"{uti}: role {d.get('CFBundleTypeRole')!r}")
        check(d.get("LSHandlerRank") == "Alternate", f"{uti}: rank {d.get('LSHandlerRank')!r}")
        check(exts <= set(d.get("CFBundleTypeExtensions", [])), f"{uti}: extensions")
        check(ostype is None or ostype in d.get("CFBundleTypeOSTypes", []), f"{uti}: type code")
check(len(docs) == len(types), f"{len(docs)} document types, expected {len(types)}")
for p in problems:
    print(f"FAIL: Info.plist: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
finish
