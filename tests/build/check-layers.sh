#!/usr/bin/env bash
# The layers' includes go one way: a file includes the headers of its own
# layer and of layers of a lower level, never of its level or above
# (docs/architecture.md). Usage: check-layers.sh SOURCE_DIR
set -euo pipefail
root=$1

declare -A level=(
  [metadata]=0
  [intake]=1 [platform]=1
  [settings]=2 [update]=2 [tool]=2
  [ui]=3
  [app]=4
)

failures=0
check_folder() {  # FOLDER LAYER
  local folder=$1 own=$2 file line used
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      used=$(sed -E 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)/.*|\1|' <<<"$line")
      [[ -n ${level[$used]+set} ]] || continue
      if [[ $used != "$own" ]] && ((level[$used] >= level[$own])); then
        echo "FAIL: ${file#"$root"/} ($own, level ${level[$own]}) includes $used (level ${level[$used]}): $line" >&2
        failures=$((failures + 1))
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$file" || true)
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.mm' \) -print0)
}

for layer in metadata intake platform settings update ui app; do
  [[ -d $root/src/$layer ]] || { echo "FAIL: src/$layer is missing" >&2; failures=$((failures + 1)); continue; }
  check_folder "$root/src/$layer" "$layer"
done
check_folder "$root/tools/velmora-caption" tool
# Every folder of src/ has its level.
for dir in "$root"/src/*/; do
  name=$(basename "$dir")
  [[ -n ${level[$name]+set} ]] || { echo "FAIL: src/$name has no level here" >&2; failures=$((failures + 1)); }
done

((failures == 0)) || { echo "$failures include(s) against the layers" >&2; exit 1; }
echo "every include goes down the layers"
