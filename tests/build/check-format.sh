#!/usr/bin/env bash
# The C++ sources follow .clang-format: clang-format changes none of them.
# Usage: check-format.sh SOURCE_DIR
set -euo pipefail
root=$1
command -v clang-format >/dev/null || { echo "no clang-format here"; exit 77; }
mapfile -d '' files < <(find "$root"/src "$root"/tools "$root"/tests "$root"/bench "$root"/fuzz \
  -path "$root/tests/fixtures" -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.mm' \) -print0)
((${#files[@]} > 0)) || { echo "FAIL: no C++ sources under $root" >&2; exit 1; }
if ! clang-format --style=file --dry-run -Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/velmora-format.$$"; then
  grep -E '^/.*: (error|warning):' "${TMPDIR:-/tmp}/velmora-format.$$" | sed -E 's/:[0-9]+:[0-9]+:.*//' | sort -u |
    sed "s|^$root/|FAIL: not formatted (clang-format -i FILE): |" >&2
  rm -f "${TMPDIR:-/tmp}/velmora-format.$$"
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/velmora-format.$$"
echo "${#files[@]} files follow .clang-format"
