#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when they are missing.
#   scripts/install-deps.sh desktop   build and run the desktop program
#   scripts/install-deps.sh test      build and run every test (desktop included)
#   scripts/install-deps.sh bench     the benchmarks and their peers
set -euo pipefail

build=(cmake ninja-build g++ pkg-config libbrotli-dev)
desktop=(qt6-base-dev qt6-base-private-dev qt6-svg-dev libgl-dev libxcb1-dev libwayland-dev wayland-protocols
         plasma-wayland-protocols)
test=(libgtest-dev libgmock-dev xvfb xauth xclip xdotool x11-utils dbus openbox
      clang clang-format libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file
      librsvg2-bin groff-base python3 locales libsm-dev nlohmann-json3-dev
      googletest libc++-dev libc++abi-dev g++-mingw-w64-x86-64-posix wine wine64
      qt6-wayland sway xwayland wl-clipboard wtype grim wayvnc mutter kwin-wayland python3-dbus xdg-utils)
bench=(libbenchmark-dev libexiv2-dev libexif-dev hyperfine jhead libimage-exiftool-perl xvfb xclip valgrind
       libheif-examples imagemagick)

wanted=("${build[@]}")
for group in "$@"; do
  case "$group" in
    desktop) wanted+=("${desktop[@]}") ;;
    test) wanted+=("${desktop[@]}" "${test[@]}") ;;
    bench) wanted+=("${desktop[@]}" "${bench[@]}") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
