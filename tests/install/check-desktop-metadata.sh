#!/usr/bin/env bash
# The installed desktop entry and AppStream metainfo pass the freedesktop
# validators, offer Velmora for the picture types it reads, and agree with
# each other, with the icon theme and with the project version.
source "$(dirname "$0")/lib.sh"
make_scratch
prefix="$scratch/prefix"
install_tree "$prefix"

desktop="$prefix/share/applications/velmora.desktop"
metainfo="$prefix/share/metainfo/$APP_ID.metainfo.xml"
[[ -f "$desktop" ]] || { fail "share/applications/velmora.desktop is not installed"; finish; }
[[ -f "$metainfo" ]] || { fail "share/metainfo/$APP_ID.metainfo.xml is not installed"; finish; }

# desktop-file-validate prints errors, warnings and hints; a clean file
# gives none of them.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [[ -n "$out" ]]; then
  fail "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  fail "appstreamcli validate --no-net: $out"
fi
# The whole tree: the metainfo's launchable and icon must be there too.
if ! out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1); then
  fail "appstreamcli validate-tree --no-net: $out"
fi

# key VALUE: the value of KEY in the [Desktop Entry] group.
key() {
  awk -F= -v k="$1" '/^\[/ { group = $0 } group == "[Desktop Entry]" && $1 == k { sub(/^[^=]*=/, ""); print; exit }' "$desktop"
}
declare -A want=(
  [Type]="Application"
  [Name]="Velmora"
  [Exec]="velmora %F"
  [TryExec]="velmora"
  [Icon]="velmora"
  [Terminal]="false"
)
for k in "${!want[@]}"; do
  got=$(key "$k")
  [[ "$got" == "${want[$k]}" ]] || fail "desktop entry $k is '$got', expected '${want[$k]}'"
done
IFS=';' read -r -a categories <<<"$(key Categories)"
for c in Graphics Photography; do
  [[ " ${categories[*]} " == *" $c "* ]] || fail "desktop entry Categories lacks $c: ${categories[*]}"
done

# The same MIME types, no more and no fewer, in the desktop entry and in the
# metainfo's <provides>.
want_mime=$(printf '%s\n' "${MIME_TYPES[@]}" | LC_ALL=C sort)
desktop_mime=$(key MimeType | tr ';' '\n' | sed '/^$/d' | LC_ALL=C sort)
[[ "$desktop_mime" == "$want_mime" ]] ||
  fail "desktop entry MimeType is '$(echo $desktop_mime)', expected '$(echo $want_mime)'"

# What the file manager's "Open With" reads: the MIME cache that the desktop
# database tool builds from the installed entries.
if update-desktop-database "$prefix/share/applications" 2>"$scratch/udd"; then
  cache="$prefix/share/applications/mimeinfo.cache"
  for m in "${MIME_TYPES[@]}"; do
    grep -qxF "$m=velmora.desktop;" "$cache" || fail "the MIME cache does not offer velmora.desktop for $m"
  done
else
  fail "update-desktop-database: $(cat "$scratch/udd")"
fi

python3 - "$metainfo" "$prefix" "$APP_ID" "$(package_version)" "$VELMORA_PRERELEASE" \
        "$want_mime" <<'PY' || failures=$((failures + 1))
import os, sys, xml.etree.ElementTree as ET
path, prefix, app_id, version, prerelease, want_mime = sys.argv[1:]
root = ET.parse(path).getroot()
problems = []
def check(ok, what):
    if not ok:
        problems.append(what)
check(root.tag == "component" and root.get("type") == "desktop-application",
      "the component is not a desktop-application")
check(root.findtext("id") == app_id, f"id is {root.findtext('id')!r}, expected {app_id!r}")
check(os.path.basename(path) == f"{app_id}.metainfo.xml", "file name does not match the id")
check(root.findtext("project_license") == "MIT",
      f"project_license is {root.findtext('project_license')!r}, expected 'MIT' (the licence in LICENSE)")
launch = root.find("launchable[@type='desktop-id']")
check(launch is not None and launch.text == "velmora.desktop",
      "launchable desktop-id is not velmora.desktop")
icon = root.find("icon[@type='stock']")
check(icon is not None and os.path.isfile(
          os.path.join(prefix, "share/icons/hicolor/scalable/apps", f"{icon.text}.svg")),
      "the stock icon is not in the installed hicolor theme")
mime = sorted(m.text for m in root.findall("provides/mediatype"))
check(mime == sorted(want_mime.split()), f"provides mediatypes {mime}")
releases = root.findall("releases/release")
check(len(releases) >= 1, "no release")
if releases:
    newest = releases[0]
    check(newest.get("version") == version,
          f"newest release is {newest.get('version')!r}, expected {version!r}")
    want_type = "development" if int(prerelease) > 0 else "stable"
    check(newest.get("type") == want_type, f"release type {newest.get('type')!r}, expected {want_type!r}")
    check(all(ch.isdigit() or ch == "-" for ch in newest.get("date", "")) and
          len(newest.get("date", "")) == 10, f"release date {newest.get('date')!r}")
for b in root.findall("provides/binary"):
    check(b.text in ("velmora", "velmora-caption"), f"provides unknown binary {b.text!r}")
for p in problems:
    print(f"FAIL: metainfo: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY

finish
