#!/usr/bin/env bash
# cpack -G DEB builds velmora_<version>_<arch>.deb: its control fields, its
# computed dependencies and its files, under /usr, as apt would install them.
source "$(dirname "$0")/lib.sh"
[[ -n "$VELMORA_BINARIES" ]] || { echo "no program in this configuration: nothing to package"; exit 77; }
make_scratch

log="$scratch/cpack.log"
if ! "$CPACK_COMMAND" -G DEB --config "$VELMORA_BUILD_DIR/CPackConfig.cmake" -B "$scratch/out" >"$log" 2>&1; then
  cat "$log" >&2
  fail "cpack -G DEB failed"
  finish
fi

version=$(package_version)
arch=$(dpkg --print-architecture)
debs=("$scratch"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { fail "cpack made ${#debs[@]} packages: ${debs[*]}"; finish; }
deb=${debs[0]}
[[ "$(basename "$deb")" == "velmora_${version}_${arch}.deb" ]] ||
  fail "the package is named $(basename "$deb"), expected velmora_${version}_${arch}.deb"

dpkg-deb -I "$deb" >"$scratch/info" || fail "dpkg-deb -I cannot read the package"
field() { dpkg-deb -f "$deb" "$1"; }
declare -A want=(
  [Package]="velmora"
  [Version]="$version"
  [Architecture]="$arch"
  [Section]="graphics"
  [Priority]="optional"
  [Homepage]="https://velmora.example"
)
for f in "${!want[@]}"; do
  got=$(field "$f")
  [[ "$got" == "${want[$f]}" ]] || fail "control field $f is '$got', expected '${want[$f]}'"
done
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer is not 'Name <address>': '$(field Maintainer)'"
description=$(field Description)
[[ "$(head -n1 <<<"$description")" == *caption* && $(wc -l <<<"$description") -ge 2 ]] ||
  fail "Description has no summary line and long description: '$description'"

# The dependencies come from dpkg-shlibdeps: the C run-time library
# at least, Qt's for the desktop program, and each one a package this
# machine knows.
depends=$(field Depends)
[[ -n "$depends" ]] || fail "Depends is empty: the dependencies were not computed"
mapfile -t dep_names < <(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*$//' | sed '/^$/d')
need=(libc6)
has_binary velmora && need+=(libqt6core6 libqt6widgets6 qt6-wayland)
for n in "${need[@]}"; do
  [[ " ${dep_names[*]} " == *" $n "* ]] || fail "Depends lacks $n: $depends"
done
# What the clipboard and the paste use where they are installed.
if has_binary velmora; then
  recommends=$(field Recommends)
  for n in wl-clipboard wtype xdotool wmctrl; do
    [[ ", $recommends, " == *", $n, "* ]] || fail "Recommends lacks $n: '$recommends'"
  done
fi
for n in "${dep_names[@]}"; do
  dpkg-query -W "$n" >/dev/null 2>&1 || fail "Depends names $n, which is no installed package"
done

# The package's files: the installed layout under /usr, nothing else.
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
expected=$(expected_files)
if [[ "$actual" != "$expected" ]]; then
  fail "the package's files differ from the layout under /usr (- expected, + in the package):"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -E '^\./(usr/?.*)?$' >"$scratch/outside" || true
[[ ! -s "$scratch/outside" ]] || fail "the package holds files outside /usr: $(cat "$scratch/outside")"

mkdir "$scratch/unpacked"
dpkg-deb -x "$deb" "$scratch/unpacked"

# The licence where Debian keeps it, in its machine-readable form: the
# holders and the text of LICENSE, under the name Debian gives the MIT
# licence.
copyright="$scratch/unpacked/usr/share/doc/velmora/copyright"
if [[ -f "$copyright" ]]; then
  grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$copyright" ||
    fail "the copyright file does not name Debian's machine-readable format"
  grep -qxF "License: Expat" "$copyright" || fail "the copyright file does not name the Expat (MIT) licence"
  holders=$(sed -n 's/^Copyright (c) //p' "$VELMORA_SOURCE_DIR/LICENSE")
  grep -qxF "Copyright: $holders" "$copyright" || fail "the copyright file does not name '$holders'"
  # Its text, the indented lines after the licence's name, is LICENSE's text.
  text=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed -E 's/^ //; s/^\.$//')
  licence=$(sed '1,/^Copyright (c) /d' "$VELMORA_SOURCE_DIR/LICENSE" | sed '/./,$!d')
  [[ "$text" == "$licence" ]] || fail "the copyright file's licence text is not that of LICENSE"
else
  fail "the package has no usr/share/doc/velmora/copyright"
fi

# The programs in the package are stripped and run from their place.
for b in $VELMORA_BINARIES; do
  f="$scratch/unpacked/usr/bin/$b"
  [[ -x "$f" ]] || { fail "usr/bin/$b is not in the package as a program"; continue; }
  [[ "$(file -b "$f")" == *", stripped"* ]] || fail "usr/bin/$b is not stripped: $(file -b "$f")"
done
if has_binary velmora-caption; then
  "$scratch/unpacked/usr/bin/velmora-caption" --version >/dev/null 2>&1 ||
    fail "the packaged velmora-caption does not run"
fi

finish
