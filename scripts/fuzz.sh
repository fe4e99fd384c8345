#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, address and
# undefined-behaviour sanitizers) and runs them.
#   scripts/fuzz.sh TARGET SECONDS   one target (fuzz_exifinfo, fuzz_eps,
#                                    fuzz_resourcefork, fuzz_containers,
#                                    fuzz_prefs)
#   scripts/fuzz.sh all SECONDS      every target, one after the other
# Each target keeps a growing corpus in build/fuzz/corpus/TARGET, seeded from
# fuzz/corpus/TARGET and the test fixtures; a crash, leak or sanitizer report
# is written to build/fuzz/artifacts/TARGET/ and the script fails.
# FUZZ_JOBS=N runs N fuzzing processes per target in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(fuzz_exifinfo fuzz_eps fuzz_resourcefork fuzz_containers fuzz_prefs)
if [[ $# -ne 2 || ! "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS (targets: ${all_targets[*]})" >&2
  exit 2
fi
if [[ "$1" == all ]]; then
  targets=("${all_targets[@]}")
else
  case " ${all_targets[*]} " in
    *" $1 "*) targets=("$1") ;;
    *) echo "fuzz.sh: unknown target '$1' (targets: ${all_targets[*]})" >&2; exit 2 ;;
  esac
fi
seconds=$2
jobs=${FUZZ_JOBS:-1}

scripts/install-deps.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${VELMORA_JOBS:-$(nproc)}" --target "${targets[@]}"

build=build/fuzz
fixtures=tests/fixtures

# Seeds: the committed crafted inputs, plus the project's own fixtures in
# the form each target takes.
seed() {
  local target=$1 dir=$build/corpus/$1
  mkdir -p "$dir"
  cp -f fuzz/corpus/"$target"/* "$dir"/ 2>/dev/null || true
  [[ -d $fixtures ]] || return 0
  local f
  while IFS= read -r -d '' f; do
    local name
    name=$(basename "$f")
    case "$target" in
      fuzz_exifinfo)
        # flag byte 0: the picture alone
        { printf '\0'; head -c 131072 "$f"; } >"$dir/fixture-$name" ;;
      fuzz_eps)
        case "$name" in *.eps|*.EPS|*.epsf|*.ps) cp -f "$f" "$dir/fixture-$name" ;; esac ;;
      fuzz_resourcefork)
        case "$name" in ._*) cp -f "$f" "$dir/fixture-$name" ;; esac ;;
      fuzz_containers)
        case "${name,,}" in
          *.heic|*.heif|*.avif|*.cr3|*.jxl|*.png|*.webp|*.raf|*.orf|*.rw2) head -c 131072 "$f" >"$dir/fixture-$name" ;;
        esac ;;
      fuzz_prefs)
        case "$name" in *.plist|*.xml) cp -f "$f" "$dir/fixture-$name" ;; esac ;;
    esac
  done < <(find "$fixtures" -type f -size -1024k -print0)
}

root=$(pwd)
status=0
for target in "${targets[@]}"; do
  seed "$target"
  artifacts=$root/$build/artifacts/$target
  work=$root/$build/runs/$target
  mkdir -p "$artifacts" "$work"
  rm -f "$work"/fuzz-*.log
  options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  [[ $target == fuzz_exifinfo || $target == fuzz_containers ]] && options+=(-max_len=131072)
  [[ -f fuzz/$target.dict ]] && options+=(-dict="$root/fuzz/$target.dict")
  [[ $jobs -gt 1 ]] && options+=(-jobs="$jobs" -workers="$jobs")
  found_before=$(find "$artifacts" -type f | wc -l)
  echo "== $target: ${seconds}s x $jobs"
  log=$work/$target.log
  # Parallel jobs write their own fuzz-N.log in the working folder.
  if ! (cd "$work" && "$root/$build/fuzz/$target" "${options[@]}" "$root/$build/corpus/$target" >"$log" 2>&1); then
    status=1
    echo "fuzz.sh: $target found a fault; reproducer in $artifacts/" >&2
    tail -n 60 "$log" "$work"/fuzz-*.log 2>/dev/null >&2
    continue
  fi
  if [[ $(find "$artifacts" -type f | wc -l) -ne $found_before ]]; then
    status=1
    echo "fuzz.sh: $target left new reproducers in $artifacts/" >&2
  fi
  # The main log holds the final report of every job.
  runs=$(awk -F: '/^stat::number_of_executed_units/ {n += $NF} END {print n + 0}' "$log")
  rss=$(awk -F: '/^stat::peak_rss_mb/ {if ($NF + 0 > m) m = $NF + 0} END {print m + 0}' "$log")
  echo "   executions: $runs, peak RSS: ${rss} MB, corpus: $(find "$build/corpus/$target" -type f | wc -l) inputs"
done
exit $status
