#!/usr/bin/env bash
# Writes the golden records of the real pictures: tests/fixtures/NAME.json
# holds what `velmora-caption --json NAME` prints in that folder (the file,
# its caption and its whole record, one JSON object). The tool tests compare
# the tool's output with them byte for byte; after a change that is meant to
# change a record, run this and review the diff.
#
#   scripts/golden-records.sh [TOOL]   (default: the default build's tool)
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-$PWD/build/default/tools/velmora-caption/velmora-caption}
if [[ ! -x $tool ]]; then
  echo "golden-records: no tool at $tool (build first: cmake --build --preset default)" >&2
  exit 1
fi
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
cd tests/fixtures
for picture in *.jpg *.tiff; do
  # A picture without a caption gives its record with "Error" and status 1.
  "$tool" --json "$picture" >"$picture.json" 2>/dev/null || [[ $? -eq 1 ]]
done
git status --short -- .
