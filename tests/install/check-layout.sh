#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks that every file
# lands where a native program's would, and that nothing else is installed.
source "$(dirname "$0")/lib.sh"
expected=$(expected_files)
[[ -n "$expected" ]] || { echo "this configuration installs nothing"; exit 77; }
make_scratch
prefix="$scratch/prefix"
install_tree "$prefix"

actual=$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
if [[ "$actual" != "$expected" ]]; then
  fail "installed files differ from the expected layout (- expected, + installed):"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

for b in $VELMORA_BINARIES; do
  f="$prefix/bin/$b"
  [[ -f "$f" && -x "$f" ]] || { fail "bin/$b is not an executable file"; continue; }
  [[ "$(file -b "$f")" == ELF* ]] || fail "bin/$b is not an ELF program: $(file -b "$f")"
done

# Data files are not executable.
while IFS= read -r rel; do
  [[ "$rel" == bin/* ]] && continue
  [[ -x "$prefix/$rel" ]] && fail "$rel is installed executable"
done <<<"$expected"

if desktop_on; then
  icons="$prefix/share/icons/hicolor"
  if [[ -f "$icons/scalable/apps/velmora.svg" ]]; then
    cmp -s "$icons/scalable/apps/velmora.svg" "$VELMORA_SOURCE_DIR/data/icons/velmora.svg" ||
      fail "the scalable icon is not the project's artwork"
  fi
  for size in "${ICON_SIZES[@]}"; do
    png="$icons/${size}x${size}/apps/velmora.png"
    [[ -f "$png" ]] || continue
    kind=$(file -b "$png")
    [[ "$kind" == "PNG image data, $size x $size, "* ]] ||
      fail "${size}x${size}/apps/velmora.png is not a ${size}x${size} PNG: $kind"
  done
fi

finish
