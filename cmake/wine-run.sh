#!/usr/bin/env bash
# Runs a Windows program under Wine, for CTest: wine-run.sh WINE PROGRAM ARGS...
#
# Now and then Wine fails to start a program at all, when many start at
# once on a loaded machine: it ends within a hundredth of a second, with an
# error code and without a line of output. Every test program prints before
# it can fail (GoogleTest names its filter first), so a start that printed
# nothing is tried again, twice at most, and told on stderr. A program that
# printed anything keeps its exit code, and one that fails each time fails.
set -uo pipefail

out=$(mktemp)
trap 'rm -f "$out"' EXIT
tries=3
for ((try = 1; ; try++)); do
  "$@" | tee "$out"
  status=${PIPESTATUS[0]}
  if ((status == 0)) || [[ -s $out ]] || ((try == tries)); then
    exit "$status"
  fi
  echo "wine-run.sh: $2 ended with $status before printing anything (start $try of $tries); starting it again" >&2
done
