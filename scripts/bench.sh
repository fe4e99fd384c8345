#!/usr/bin/env bash
# Builds the benchmarks (CMake preset "bench": Release, no tests) and runs the
# measurements, printing the figures and their ratios:
#   reader   the metadata reader against the floor (open, read 64 KiB, close),
#            libexiv2 and libexif, over the same pictures (Google Benchmark)
#   tool     velmora-caption --json over a folder of pictures in one process,
#            against jhead and exiftool over the same files (hyperfine)
#   startup  the desktop program in its quick cut-and-quit mode, from start
#            until it has quit by itself, against a bare Qt Widgets window
#            that quits on its first paint (hyperfine), and the peak resident
#            memory of both; Qt's offscreen platform, a temporary home folder
#
#   scripts/bench.sh [reader] [tool] [startup]     (none named: all three)
#
# Environment: VELMORA_BENCH_PICTURES, files or folders separated by ':'
# (default: the pictures of tests/fixtures); VELMORA_BENCH_COPIES, how many
# copies of the JPEG pictures the tool's folder holds (default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

want_reader=0 want_tool=0 want_startup=0
[[ $# -eq 0 ]] && set -- reader tool startup
for arg in "$@"; do
  case "$arg" in
    reader) want_reader=1 ;;
    tool) want_tool=1 ;;
    startup) want_startup=1 ;;
    *) echo "usage: scripts/bench.sh [reader] [tool] [startup]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh bench

# Build only what the chosen measurements need, so that one of them can run
# while another part of the program does not build.
desktop=OFF targets=()
((want_reader)) && targets+=(velmora-bench-reader)
((want_tool)) && targets+=(velmora-caption)
if ((want_startup)); then
  desktop=ON
  targets+=(velmora velmora-caption velmora-bench-bare-qt velmora-bench-startup)
fi
cmake --preset bench -DVELMORA_BUILD_DESKTOP=$desktop >/dev/null
cmake --build --preset bench -j "$(nproc)" --target "${targets[@]}"
build=$root/build/bench

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The pictures: files, or the JPEG and TIFF files of folders.
pictures=()
add_pictures() {
  local where=$1 f
  if [[ -d $where ]]; then
    while IFS= read -r -d '' f; do pictures+=("$f"); done < <(
      find "$where" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.tif' -o -iname '*.tiff' \) \
        -print0 | sort -z)
  elif [[ -f $where ]]; then
    pictures+=("$where")
  else
    echo "bench: no picture at $where" >&2
  fi
}
IFS=: read -r -a sources <<<"${VELMORA_BENCH_PICTURES:-$root/tests/fixtures}"
for s in "${sources[@]}"; do [[ -n $s ]] && add_pictures "$s"; done
if [[ ${#pictures[@]} -eq 0 ]]; then
  echo "bench: no pictures (set VELMORA_BENCH_PICTURES to files or folders)" >&2
  exit 1
fi
jpegs=()
for p in "${pictures[@]}"; do
  case "${p,,}" in *.jpg | *.jpeg) jpegs+=("$p") ;; esac
done

summary=()
note() { summary+=("$*"); }

# Median of a hyperfine CSV row (command,mean,stddev,median,...), in ms.
median_ms() { awk -F, -v name="$2" 'NR > 1 && $1 == name { printf "%.3f", $4 * 1000 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# ---------------------------------------------------------------- reader
if ((want_reader)); then
  echo
  echo "== reader: ${#pictures[@]} pictures"
  "$build/bench/velmora-bench-reader" "${pictures[@]}" | tee "$work/reader.txt"
  while IFS= read -r line; do note "reader: $line"; done < <(
    sed -n '/^  reader /,/faster than libexif/p' "$work/reader.txt")
fi

# ---------------------------------------------------------------- tool
if ((want_tool)); then
  copies=${VELMORA_BENCH_COPIES:-300}
  if [[ ${#jpegs[@]} -eq 0 ]]; then
    echo "bench: no JPEG pictures for the tool's folder (jhead reads JPEG only)" >&2
    exit 1
  fi
  folder=$work/pictures
  mkdir -p "$folder"
  for ((i = 0; i < copies; i++)); do
    cp "${jpegs[i % ${#jpegs[@]}]}" "$(printf '%s/%04d.jpg' "$folder" "$i")"
  done
  cat "$folder"/* >/dev/null  # into the page cache
  tool=$build/tools/velmora-caption/velmora-caption
  (
    cd "$folder"
    files=$(printf '%s ' *.jpg)
    # Every file must come out as one JSON line, whatever its exit status says
    # (a picture without EXIF gives its error line and status 1).
    lines=$("$tool" --json $files 2>/dev/null | wc -l)
    if [[ $lines -ne $copies ]]; then
      echo "bench: velmora-caption gave $lines lines for $copies files" >&2
      exit 1
    fi
    echo
    echo "== tool: $copies copies of ${#jpegs[@]} JPEG pictures, one process each"
    hyperfine -N --ignore-failure --warmup 3 --min-runs 10 --export-csv "$work/tool.csv" \
      -n velmora-caption "$tool --json $files" \
      -n jhead "jhead $files" \
      -n exiftool "exiftool $files"
  )
  v=$(median_ms "$work/tool.csv" velmora-caption)
  j=$(median_ms "$work/tool.csv" jhead)
  e=$(median_ms "$work/tool.csv" exiftool)
  note "tool: $copies files: velmora-caption --json ${v} ms, jhead ${j} ms, exiftool ${e} ms (medians)"
  note "tool: jhead / velmora-caption = $(ratio "$j" "$v")x (target >= 1), exiftool / velmora-caption = $(ratio "$e" "$v")x (target >= 100)"
fi

# ---------------------------------------------------------------- startup
if ((want_startup)); then
  # A picture that gives a caption: after an error the program does not quit.
  picture=
  for p in "${jpegs[@]}" "${pictures[@]}"; do
    if "$build/tools/velmora-caption/velmora-caption" "$p" >/dev/null 2>&1; then picture=$p; break; fi
  done
  if [[ -z $picture ]]; then
    echo "bench: no picture gives a caption" >&2
    exit 1
  fi
  home=$work/home runtime=$work/runtime
  mkdir -p "$home/.config" "$runtime"
  chmod 700 "$runtime"
  printf '%s' '<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>yes</AutoQuit><URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos></root>' \
    >"$home/.config/Velmora.plist"
  # Both programs see the same environment: the offscreen platform, the
  # temporary home and settings folder, no display and no session bus.
  quiet_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS
             HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$runtime"
             QT_QPA_PLATFORM=offscreen)
  velmora=$build/src/app/velmora
  bare=$build/bench/velmora-bench-bare-qt

  # Processes that outlived their start (a clipboard keeper, say): found by
  # the temporary runtime folder in their environment.
  leftovers() {
    local f pid
    for f in /proc/[0-9]*/environ; do
      pid=${f#/proc/}; pid=${pid%/environ}
      if tr '\0' '\n' 2>/dev/null <"$f" | grep -qxF "XDG_RUNTIME_DIR=$runtime"; then
        echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
      fi
    done
  }
  end_leftovers() {
    local pid rest
    while read -r pid rest; do kill "$pid" 2>/dev/null || true; done < <(leftovers)
  }

  echo
  echo "== startup: quick cut-and-quit with $(basename "$picture")"
  set +e
  "${quiet_env[@]}" timeout 20 "$velmora" "$picture" >"$work/velmora.out" 2>&1
  status=$?
  set -e
  if [[ $status -ne 0 ]]; then
    echo "bench: velmora did not quit by itself with status 0 (status $status):" >&2
    cat "$work/velmora.out" >&2
    end_leftovers
    exit 1
  fi
  left=$(leftovers)
  if [[ -n $left ]]; then
    echo "after one quick cut-and-quit run these processes are still running:"
    echo "$left"
    note "startup: one run leaves $(wc -l <<<"$left") process(es) behind: $(head -1 <<<"$left")"
  else
    note "startup: the run leaves no process behind"
  fi
  end_leftovers

  "${quiet_env[@]}" hyperfine -N --warmup 5 --min-runs 40 --export-csv "$work/startup.csv" \
    -n velmora "$velmora $picture" -n bare-qt "$bare"
  end_leftovers
  a=$(median_ms "$work/startup.csv" velmora)
  b=$(median_ms "$work/startup.csv" bare-qt)
  note "startup: velmora quick cut-and-quit ${a} ms, bare Qt window ${b} ms (medians); ratio $(ratio "$a" "$b")x (target <= 1.25)"

  # The same two programs again, interleaved run by run, with their peak
  # resident memory.
  "${quiet_env[@]}" "$build/bench/velmora-bench-startup" -q -n 40 -w 3 -- \
    velmora "$velmora" "$picture" ::: bare-qt "$bare" | tee "$work/startup.txt"
  end_leftovers
  wall() { sed -n "s/^$1 wall_ms median=\([0-9.]*\) .*/\1/p" "$work/startup.txt"; }
  rss() { sed -n "s/^$1 wall_ms .* rss_kib median=\([0-9]*\) .*/\1/p" "$work/startup.txt"; }
  mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
  wa=$(wall velmora) wb=$(wall bare-qt) ka=$(rss velmora) kb=$(rss bare-qt)
  note "startup (interleaved, 40 rounds): velmora ${wa} ms, bare Qt window ${wb} ms (medians); ratio $(ratio "$wa" "$wb")x (target <= 1.25)"
  note "startup: peak RSS velmora $(mib "$ka") MiB, bare Qt window $(mib "$kb") MiB (medians); difference $(mib $((ka - kb))) MiB (target <= 10)"
fi

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
