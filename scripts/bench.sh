#!/usr/bin/env bash
# Builds the benchmarks (CMake preset "bench": Release, no tests) and runs the
# measurements, printing the figures and their ratios:
#   reader   the metadata reader against the floor (open, read 64 KiB, close),
#            libexiv2 and libexif, over the same pictures (Google Benchmark),
#            and on a HEIC of several MiB against a JPEG with its EXIF block
#   tool     velmora-caption --json over a folder of pictures in one process,
#            with -j 1 and with its default pool of threads, against jhead and
#            exiftool over the same files (hyperfine), with the files in the
#            page cache and, as root, with the page cache dropped
#   startup  the desktop program in its quick cut-and-quit mode, from start
#            until it has quit by itself, against a bare Qt Widgets window
#            that quits on its first paint (hyperfine), and the peak resident
#            memory of both; Qt's offscreen platform, a temporary home folder
#   handover a later start that hands a picture to the running program and
#            ends, against a bare process start (velmora-caption --version),
#            by hyperfine and interleaved by velmora-bench-startup
#
#   startup-x11  the same under a private Xvfb server (Qt's xcb platform), where
#            the program hands the caption to a clipboard keeper at exit; run
#            only when named
#   instructions  user-space instructions counted by callgrind: per picture for
#            each reader, per run for the tool and jhead, per start for the
#            desktop program and the bare window; the same on every run, where
#            times move with the machine's load; run only when named
#
#   scripts/bench.sh [reader] [tool] [startup] [startup-x11] [instructions] [handover]
#   (none named: reader, tool, startup and handover)
#
# Environment: VELMORA_BENCH_PICTURES, files or folders separated by ':'
# (default: the pictures of tests/fixtures); VELMORA_BENCH_PAD_MIB, how many
# MiB of image data each picture is padded with, so that it has the size of
# a camera's picture (default 3; 0 reads the pictures as they are);
# VELMORA_BENCH_COPIES, how many copies of the JPEG pictures the tool's
# folder holds (default 100); VELMORA_BENCH_BEFORE, a revision whose reader
# and tool are built too and measured in the same run beside this one's.
# VELMORA_JOBS, the build's parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

want_reader=0 want_tool=0 want_startup=0 want_x11=0 want_instr=0 want_handover=0
[[ $# -eq 0 ]] && set -- reader tool startup handover
for arg in "$@"; do
  case "$arg" in
    reader) want_reader=1 ;;
    tool) want_tool=1 ;;
    startup) want_startup=1 ;;
    startup-x11) want_x11=1 ;;
    instructions) want_instr=1 ;;
    handover) want_handover=1 ;;
    *) echo "usage: scripts/bench.sh [reader] [tool] [startup] [startup-x11] [instructions] [handover]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh bench

# Build only what the chosen measurements need, so that one of them can run
# while another part of the program does not build.
desktop=OFF targets=()
((want_reader || want_instr)) && targets+=(velmora-bench-reader)
((want_tool || want_instr)) && targets+=(velmora-caption)
((want_tool)) && targets+=(velmora-bench-startup)
if ((want_startup || want_x11 || want_instr)); then
  desktop=ON
  targets+=(velmora velmora-caption velmora-bench-bare-qt velmora-bench-startup)
fi
if ((want_handover)); then
  desktop=ON
  targets+=(velmora velmora-caption velmora-bench-startup)
fi
jobs=${VELMORA_JOBS:-$(nproc)}
cmake --preset bench -DVELMORA_BUILD_DESKTOP=$desktop >/dev/null
cmake --build --preset bench -j "$jobs" --target "${targets[@]}"
build=$root/build/bench

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
x11_pid= panel_pid=
before_tree=
cleanup() {
  [[ -n $x11_pid ]] && kill "$x11_pid" 2>/dev/null
  [[ -n $panel_pid ]] && kill "$panel_pid" 2>/dev/null
  [[ -n $before_tree ]] && git worktree remove --force "$before_tree" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The revision to compare with: its reader benchmark and tool, built from a
# checkout of its own in the work folder.
before=${VELMORA_BENCH_BEFORE:-}
before_build=
if [[ -n $before ]] && ((want_reader || want_tool)); then
  before_tree=$work/before-src before_build=$work/before-build
  git worktree add --detach "$before_tree" "$before" >/dev/null
  cmake -S "$before_tree" -B "$before_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_BENCH=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_DESKTOP=OFF >/dev/null
  cmake --build "$before_build" -j "$jobs" --target velmora-bench-reader velmora-caption >/dev/null
  before=$(git rev-parse --short "$before")
fi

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
# Full-size pictures: each padded with image data after its own (a JPEG's
# before its end marker, a TIFF's at its end), its EXIF block unchanged.
pad_mib=${VELMORA_BENCH_PAD_MIB:-3}
if ((pad_mib > 0)); then
  mkdir -p "$work/full"
  padded=()
  for p in "${pictures[@]}"; do
    out=$work/full/$(basename "$p")
    case "${p,,}" in
      *.jpg | *.jpeg) { head -c -2 "$p"; head -c $((pad_mib << 20)) /dev/zero; printf '\xff\xd9'; } >"$out" ;;
      *) { cat "$p"; head -c $((pad_mib << 20)) /dev/zero; } >"$out" ;;
    esac
    padded+=("$out")
  done
  pictures=("${padded[@]}")
fi
jpegs=()
for p in "${pictures[@]}"; do
  case "${p,,}" in *.jpg | *.jpeg) jpegs+=("$p") ;; esac
done

summary=()
note() { summary+=("$*"); }

# Median of a hyperfine CSV row (command,mean,stddev,median,...), in ms.
median_ms() { awk -F, -v name="$2" 'NR > 1 && $1 == name { printf "%.3f", $4 * 1000 }' "$1"; }
# Mean user + system time of a hyperfine CSV row, in ms.
cpu_ms() { awk -F, -v name="$2" 'NR > 1 && $1 == name { printf "%.3f", ($5 + $6) * 1000 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# The tool's folder: copies of the JPEG pictures (jhead reads JPEG only).
copies=${VELMORA_BENCH_COPIES:-100}
folder=$work/pictures
make_folder() {
  [[ -d $folder ]] && return 0
  if [[ ${#jpegs[@]} -eq 0 ]]; then
    echo "bench: no JPEG pictures for the tool's folder (jhead reads JPEG only)" >&2
    exit 1
  fi
  # jhead stops at its first fatal error and skips the files after it: only
  # pictures that it reads to the end are measured.
  local read_whole=() p i
  for p in "${jpegs[@]}"; do jhead "$p" >/dev/null 2>&1 && read_whole+=("$p"); done
  mkdir -p "$folder"
  for ((i = 0; i < copies; i++)); do
    cp "${read_whole[i % ${#read_whole[@]}]}" "$(printf '%s/%04d.jpg' "$folder" "$i")"
  done
  cat "$folder"/* >/dev/null  # into the page cache
}

# ---------------------------------------------------------------- reader
if ((want_reader)); then
  # Beside the pictures: a HEIC of several MiB, a 12-megapixel picture as a
  # phone takes it, carrying a test picture's EXIF block (made once with
  # ImageMagick and heif-enc, kept in the build folder), against a JPEG with
  # the same block. VELMORA_BENCH_HEIC names another HEIC.
  large_heic=$build/large-12mp.heic
  if [[ -z ${VELMORA_BENCH_HEIC:-} && ! -s $large_heic ]]; then
    echo "== making a 12-megapixel HEIC for the reader (once)"
    convert "$root/tests/fixtures/Canon_40D.jpg" -resize '4032x3024!' -attenuate 0.3 +noise Gaussian \
      -quality 92 "$work/large.jpg"
    heif-enc -q 80 "$work/large.jpg" -o "$work/large.heic" >/dev/null
    mv "$work/large.heic" "$large_heic"
  fi
  echo
  echo "== reader: ${#pictures[@]} pictures"
  VELMORA_BENCH_HEIC=${VELMORA_BENCH_HEIC:-$large_heic} \
    "$build/bench/velmora-bench-reader" "${pictures[@]}" | tee "$work/reader.txt"
  while IFS= read -r line; do note "reader: $line"; done < <(
    sed -n -e '/^  reader /,/faster than libexif/p' -e '/^A HEIC against/,/time ratio/p' "$work/reader.txt")
  if [[ -n $before_build ]]; then
    # The floor and both readers, the two programs taking turns, three times.
    echo
    echo "== reader: $before against this tree, taking turns"
    for round in 1 2 3; do
      for side in before after; do
        bin=$build/bench/velmora-bench-reader
        [[ $side == before ]] && bin=$before_build/bench/velmora-bench-reader
        "$bin" --benchmark_filter='^(a_floor|b_velmora)' "${pictures[@]}" >"$work/reader-$side-$round.txt"
        sed -n '/^  reader /,$p' "$work/reader-$side-$round.txt" |
          awk -v side=$side '$1 == "a_floor" || $1 == "b_velmora" { print side, $1, $2 }' >>"$work/reader-turns.txt"
      done
    done
    # Medians over the rounds, in ns per file.
    med() { awk -v s="$1" -v r="$2" '$1 == s && $2 == r { gsub(",", "", $3); print $3 }' "$work/reader-turns.txt" |
      sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    bf=$(med before a_floor) bv=$(med before b_velmora) af=$(med after a_floor) av=$(med after b_velmora)
    note "reader, $before against this tree (medians of 3 turns, ns per file): floor $bf / $af; velmora $bv / $av"
    note "reader: velmora / floor: $before $(ratio "$bv" "$bf")x, this tree $(ratio "$av" "$af")x (target <= 1.25); this tree takes $(ratio "$av" "$bv")x the time of $before"
  fi
fi

# ---------------------------------------------------------------- tool
# velmora-caption --json over the folder's files, reading one after another
# (-j 1) and on its pool of threads (the default: one per processor), against
# jhead over the same files and exiftool over the folder (-fast -j -r). With
# the files in the page cache: hyperfine, then the same programs interleaved
# run by run (velmora-bench-startup), whose ratios the machine's other work
# moves less, on every processor and on 8 and on 2 of them (taskset). Then,
# where this user may drop the page cache, each run with the files on the disk.
if ((want_tool)); then
  make_folder
  tool=$build/tools/velmora-caption/velmora-caption
  before_tool=
  [[ -n $before_build ]] && before_tool=$before_build/tools/velmora-caption/velmora-caption
  processors=$(nproc)
  files=$(cd "$folder" && printf '%s ' *.jpg)
  (
    cd "$folder"
    # Every file must come out as one JSON line, and the pool must write
    # what one thread writes.
    "$tool" --json -j 1 $files >"$work/one.json"
    "$tool" --json $files >"$work/pool.json"
    lines=$(wc -l <"$work/one.json")
    if [[ $lines -ne $copies ]]; then
      echo "bench: velmora-caption gave $lines lines for $copies files" >&2
      exit 1
    fi
    if ! cmp -s "$work/one.json" "$work/pool.json"; then
      echo "bench: velmora-caption wrote otherwise with -j $processors than with -j 1" >&2
      exit 1
    fi
  )

  # The commands of one hyperfine measurement, as its -n NAME COMMAND pairs.
  tool_commands() {
    local -n into=$1
    into=(-n velmora-j1 "$tool --json -j 1 $files" -n velmora "$tool --json $files")
    [[ -n $before_tool ]] && into+=(-n "velmora-$before" "$before_tool --json $files")
    into+=(-n jhead "jhead $files" -n exiftool "exiftool -fast -j -r .")
  }
  # Notes the figures of one measurement: LABEL CSV.
  note_tool() {
    local label=$1 csv=$2 v1 vn j e b
    v1=$(median_ms "$csv" velmora-j1) vn=$(median_ms "$csv" velmora)
    j=$(median_ms "$csv" jhead) e=$(median_ms "$csv" exiftool)
    note "tool ($label, hyperfine medians): velmora-caption --json -j 1 ${v1} ms, -j $processors (the default) ${vn} ms, jhead ${j} ms, exiftool -fast -j -r ${e} ms"
    note "tool ($label): time over jhead's: -j 1 $(ratio "$v1" "$j")x, -j $processors $(ratio "$vn" "$j")x; exiftool's over -j $processors's $(ratio "$e" "$vn")x"
    if [[ -n $before_tool ]]; then
      b=$(median_ms "$csv" "velmora-$before")
      note "tool ($label): velmora-caption --json of $before ${b} ms, $(ratio "$b" "$j")x jhead's time"
    fi
  }
  # The median wall time of NAME in the runner's output FILE.
  runner_wall() { sed -n "s/^$2 wall_ms median=\([0-9.]*\) .*/\1/p" "$1"; }

  echo
  echo "== tool: $copies copies of ${#jpegs[@]} JPEG pictures ($(du -sh "$folder" | cut -f1)), in the page cache"
  tool_commands warm
  (cd "$folder" && hyperfine -N --warmup 3 --min-runs 10 --export-csv "$work/tool.csv" "${warm[@]}")
  note_tool "in the page cache, $processors processors" "$work/tool.csv"
  note "tool: CPU time (user + system) over jhead's: -j 1 $(ratio "$(cpu_ms "$work/tool.csv" velmora-j1)" "$(cpu_ms "$work/tool.csv" jhead)")x, -j $processors $(ratio "$(cpu_ms "$work/tool.csv" velmora)" "$(cpu_ms "$work/tool.csv" jhead)")x"

  # Interleaved; on fewer processors the tool's default takes as many
  # threads as the processors it may run on.
  for few in "$processors" 8 2; do
    if ((few < processors)); then
      command -v taskset >/dev/null || continue
      pin=(taskset -c "0-$((few - 1))")
    elif ((few == processors)); then
      pin=()
    else
      continue
    fi
    echo
    echo "== tool: interleaved, 300 rounds, on $few processors"
    compare=()
    [[ -n $before_tool ]] && compare=(::: "velmora-$before" "$before_tool" --json $files)
    (cd "$folder" && "${pin[@]}" "$build/bench/velmora-bench-startup" -q -n 300 -w 10 -- \
      velmora-j1 "$tool" --json -j 1 $files ::: velmora "$tool" --json $files "${compare[@]}" ::: jhead jhead $files) |
      tee "$work/tool-$few.txt"
    v1=$(runner_wall "$work/tool-$few.txt" velmora-j1) vn=$(runner_wall "$work/tool-$few.txt" velmora)
    j=$(runner_wall "$work/tool-$few.txt" jhead)
    line="tool (in the page cache, interleaved medians, $few processors): velmora-caption --json -j 1 ${v1} ms ($(ratio "$v1" "$j")x jhead's time), -j $few (the default) ${vn} ms ($(ratio "$vn" "$j")x)"
    if [[ -n $before_tool ]]; then
      b=$(runner_wall "$work/tool-$few.txt" "velmora-$before")
      line+=", $before's ${b} ms ($(ratio "$b" "$j")x)"
    fi
    note "$line, jhead ${j} ms"
  done

  # The page cache dropped before each run: each file comes from the disk.
  drop=$work/drop-caches
  printf '#!/bin/sh\nsync\necho 3 >/proc/sys/vm/drop_caches\n' >"$drop"
  chmod +x "$drop"
  if [[ $(id -u) -eq 0 ]] && "$drop" 2>/dev/null; then
    echo
    echo "== tool: the same with the page cache dropped before each run"
    tool_commands cold
    (cd "$folder" && hyperfine -N --runs 10 --prepare "$drop" --export-csv "$work/tool-cold.csv" "${cold[@]}")
    note_tool "page cache dropped" "$work/tool-cold.csv"
  else
    note "tool: the page cache could not be dropped (it takes root): no figures from the disk"
  fi
fi

# ---------------------------------------------------------------- startup
# One start-up measurement: the desktop program in the quick cut-and-quit
# mode against the bare Qt window, both in the environment given (an "env"
# command line), with the label given.
measure_startup() {
  local label=$1
  shift
  local -a run_env=("$@")
  local velmora=$build/src/app/velmora bare=$build/bench/velmora-bench-bare-qt status left

  echo
  echo "== startup ($label): quick cut-and-quit with $(basename "$picture")"
  set +e
  "${run_env[@]}" timeout 20 "$velmora" "$picture" >"$work/velmora.out" 2>&1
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
    note "startup ($label): one run leaves $(wc -l <<<"$left") process(es) running: $(head -1 <<<"$left")"
  else
    note "startup ($label): a run leaves no process behind"
  fi
  if [[ -n ${x11_display:-} && $label == x11 ]]; then
    local kept
    kept=$("${run_env[@]}" timeout 5 xclip -selection clipboard -o 2>/dev/null | head -c 60 | tr '\r\n' '  ' || true)
    note "startup ($label): clipboard after the program ended: ${kept:-<empty>}"
  fi
  end_leftovers

  "${run_env[@]}" hyperfine -N --warmup 5 --min-runs 40 --export-csv "$work/startup-$label.csv" \
    -n velmora "$velmora $picture" -n bare-qt "$bare"
  end_leftovers
  local a b
  a=$(median_ms "$work/startup-$label.csv" velmora)
  b=$(median_ms "$work/startup-$label.csv" bare-qt)
  note "startup ($label, hyperfine): velmora quick cut-and-quit ${a} ms, bare Qt window ${b} ms (medians); ratio $(ratio "$a" "$b")x (target <= 1.25); CPU time ratio $(ratio "$(cpu_ms "$work/startup-$label.csv" velmora)" "$(cpu_ms "$work/startup-$label.csv" bare-qt)")x"

  # The same two programs again, interleaved run by run, with their peak
  # resident memory.
  "${run_env[@]}" "$build/bench/velmora-bench-startup" -q -n 40 -w 3 -- \
    velmora "$velmora" "$picture" ::: bare-qt "$bare" | tee "$work/startup-$label.txt"
  end_leftovers
  local wa wb ka kb
  wall() { sed -n "s/^$1 wall_ms median=\([0-9.]*\) .*/\1/p" "$work/startup-$label.txt"; }
  cpu() { sed -n "s/^$1 wall_ms .* cpu_ms median=\([0-9.]*\) .*/\1/p" "$work/startup-$label.txt"; }
  rss() { sed -n "s/^$1 wall_ms .* rss_kib median=\([0-9]*\) .*/\1/p" "$work/startup-$label.txt"; }
  mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
  wa=$(wall velmora) wb=$(wall bare-qt) ka=$(rss velmora) kb=$(rss bare-qt)
  note "startup ($label, interleaved, 40 rounds): velmora ${wa} ms, bare Qt window ${wb} ms (medians); ratio $(ratio "$wa" "$wb")x (target <= 1.25); CPU time ratio $(ratio "$(cpu velmora)" "$(cpu bare-qt)")x"
  note "startup ($label): peak RSS velmora $(mib "$ka") MiB, bare Qt window $(mib "$kb") MiB (medians); difference $(mib $((ka - kb))) MiB (target <= 10)"
}

if ((want_startup || want_x11 || want_instr || want_handover)); then
  # A picture that gives a caption: after an error the program does not quit.
  picture=
  for p in "${jpegs[@]}" "${pictures[@]}"; do
    if "$build/tools/velmora-caption/velmora-caption" "$p" >/dev/null 2>&1; then picture=$p; break; fi
  done
  if [[ -z $picture ]]; then
    echo "bench: no picture gives a caption" >&2
    exit 1
  fi
fi
if ((want_startup || want_x11 || want_instr)); then
  home=$work/home runtime=$work/runtime
  mkdir -p "$home/.config" "$runtime"
  chmod 700 "$runtime"
  printf '%s' '<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>yes</AutoQuit><URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos></root>' \
    >"$home/.config/Velmora.plist"
  # Both programs see the same environment: the temporary home and settings
  # folder, no session bus.
  base_unset=(-u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS)
  base_vars=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$runtime")

  # Processes that outlived their start (a clipboard keeper, say): found by
  # the temporary runtime folder in their environment.
  leftovers() {
    local f pid
    for f in /proc/[0-9]*/environ; do
      pid=${f#/proc/}; pid=${pid%/environ}
      [[ -n ${x11_pid:-} && $pid == "$x11_pid" ]] && continue
      if tr '\0' '\n' 2>/dev/null <"$f" | grep -qxF "XDG_RUNTIME_DIR=$runtime"; then
        echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
      fi
    done
  }
  end_leftovers() {
    local pid rest
    while read -r pid rest; do kill "$pid" 2>/dev/null || true; done < <(leftovers)
  }

  if ((want_startup)); then
    measure_startup offscreen env "${base_unset[@]}" -u DISPLAY "${base_vars[@]}" QT_QPA_PLATFORM=offscreen
  fi
  if ((want_x11)); then
    # A private X server: the real X11 route, where the caption is handed to
    # a clipboard keeper at exit.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>/dev/null &
    x11_pid=$!
    for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
    x11_display=:$(tr -d '\n' <"$work/display")
    measure_startup x11 env "${base_unset[@]}" "${base_vars[@]}" DISPLAY="$x11_display" QT_QPA_PLATFORM=xcb
    kill "$x11_pid" 2>/dev/null || true
    wait "$x11_pid" 2>/dev/null || true
    x11_pid=
  fi
fi

# ---------------------------------------------------------------- hand-over
# A later start while the program runs ("Open With > Velmora"): velmora
# PICTURE hands the picture to the running program (started once, in the
# background, under the offscreen platform) and ends, against a bare process
# start, velmora-caption --version.
if ((want_handover)); then
  hhome=$work/handover-home hruntime=$work/handover-runtime
  mkdir -p "$hhome/.config" "$hruntime"
  chmod 700 "$hruntime"
  printf '%s' '<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>no</AutoQuit><URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos></root>' \
    >"$hhome/.config/Velmora.plist"
  hand_env=(env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY HOME="$hhome"
            XDG_CONFIG_HOME="$hhome/.config" XDG_RUNTIME_DIR="$hruntime" QT_QPA_PLATFORM=offscreen)
  velmora=$build/src/app/velmora tool=$build/tools/velmora-caption/velmora-caption
  "${hand_env[@]}" "$velmora" >/dev/null 2>&1 &
  panel_pid=$!
  for _ in $(seq 100); do [[ -S $hruntime/velmora-instance ]] && break; sleep 0.1; done
  if [[ ! -S $hruntime/velmora-instance ]]; then
    echo "bench: the program did not start listening" >&2
    exit 1
  fi
  echo
  echo "== hand-over: velmora $(basename "$picture") to the running program, against a bare process start"
  # Each start against an idle program: the pause before each run lets the
  # program finish reading the previous picture (back to back, a start would
  # also wait for that reading, which is the program's time, not the start's).
  "${hand_env[@]}" hyperfine -N --warmup 10 --min-runs 100 --prepare "sleep 0.05" --export-csv "$work/handover.csv" \
    -n handover "$velmora $picture" -n bare-process "$tool --version"
  "${hand_env[@]}" "$build/bench/velmora-bench-startup" -q -n 100 -w 5 -- \
    handover "$velmora" "$picture" ::: bare-process "$tool" --version | tee "$work/handover.txt"
  kill "$panel_pid" 2>/dev/null || true
  wait "$panel_pid" 2>/dev/null || true
  panel_pid=
  a=$(median_ms "$work/handover.csv" handover)
  b=$(median_ms "$work/handover.csv" bare-process)
  note "handover (hyperfine): velmora PICTURE to the running program ${a} ms, velmora-caption --version ${b} ms (medians); ratio $(ratio "$a" "$b")x (target <= 3)"
  wa=$(sed -n 's/^handover wall_ms median=\([0-9.]*\) .*/\1/p' "$work/handover.txt")
  wb=$(sed -n 's/^bare-process wall_ms median=\([0-9.]*\) .*/\1/p' "$work/handover.txt")
  note "handover (interleaved, 100 rounds): velmora PICTURE ${wa} ms, velmora-caption --version ${wb} ms (medians); ratio $(ratio "$wa" "$wb")x (target <= 3)"
fi

# ---------------------------------------------------------------- instructions
if ((want_instr)); then
  command -v valgrind >/dev/null || { echo "bench: valgrind is needed for the instruction counts" >&2; exit 1; }
  # User-space instructions of one run of a command (callgrind's count).
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  per() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.0f", (b - a) / n }'; }
  echo
  echo "== instructions (callgrind)"
  reader=$build/bench/velmora-bench-reader
  declare -A per_picture
  for r in b_velmora d_libexif c_libexiv2; do
    one=$(instructions "$reader" --passes=1 --reader=$r "${pictures[@]}")
    six=$(instructions "$reader" --passes=6 --reader=$r "${pictures[@]}")
    per_picture[$r]=$(per "$one" "$six" $((5 * ${#pictures[@]})))
    echo "$r: ${per_picture[$r]} instructions per picture"
  done
  note "instructions per picture: velmora ${per_picture[b_velmora]}, libexif ${per_picture[d_libexif]} ($(ratio "${per_picture[d_libexif]}" "${per_picture[b_velmora]}")x), libexiv2 ${per_picture[c_libexiv2]} ($(ratio "${per_picture[c_libexiv2]}" "${per_picture[b_velmora]}")x)"

  make_folder
  tool=$build/tools/velmora-caption/velmora-caption
  files=$(cd "$folder" && printf '%s ' *.jpg)
  iv=$(cd "$folder" && instructions "$tool" --json $files)
  ij=$(cd "$folder" && instructions jhead $files)
  echo "velmora-caption --json: $iv, jhead: $ij instructions over $copies files"
  note "instructions of one run over $copies files: velmora-caption --json $iv, jhead $ij; ratio $(ratio "$iv" "$ij")x"

  start_env=(env "${base_unset[@]}" -u DISPLAY "${base_vars[@]}" QT_QPA_PLATFORM=offscreen)
  # On freedesktop systems velmora is a small front that starts the program
  # itself (velmora-panel): both are counted.
  ia=$("${start_env[@]}" valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null \
         "$build/src/app/velmora" "$picture" 2>&1 |
       sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{ total += $1 } END { if (NR) print total }')
  ib=$("${start_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/bench/velmora-bench-bare-qt" 2>&1 |
       sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  end_leftovers
  echo "velmora quick cut-and-quit: $ia, bare Qt window: $ib instructions"
  note "instructions of one start (offscreen): velmora quick cut-and-quit $ia, bare Qt window $ib; ratio $(ratio "$ia" "$ib")x"
fi

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
