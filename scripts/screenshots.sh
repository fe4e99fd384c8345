#!/usr/bin/env bash
# Takes the README's screenshots under a private Xvfb: the main window with a
# caption shown, and the start-up splash, into docs/screenshots/.
#   scripts/screenshots.sh [PICTURE]
# PICTURE defaults to tests/fixtures/Canon_40D.jpg. Needs Xvfb, xdotool and
# ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
picture=${1:-$root/tests/fixtures/Canon_40D.jpg}
out=$root/docs/screenshots

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is needed" >&2; exit 1; }
done

build=$root/build/screenshots
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target velmora >/dev/null
program=$build/src/app/velmora

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display, chosen by Xvfb itself.
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$picture" "$work/home/"
name=$(basename "$picture")

HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
  "$program" "$work/home/$name" >/dev/null 2>&1 &
program_pid=$!

window_of() {  # title -> the first mapped window with that title
  for _ in $(seq 100); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshots: no window \"$1\"" >&2
  return 1
}

mkdir -p "$out"
splash=$(window_of Untitled)
sleep 0.5
import -window "$splash" "$out/splash.png"
# The splash hides itself after three seconds.
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Untitled$' >/dev/null 2>&1 || break
  sleep 0.1
done
main=$(window_of Velmora)
sleep 0.5
import -window "$main" "$out/main-window.png"
echo "screenshots: $out/splash.png $out/main-window.png"
