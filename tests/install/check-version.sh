#!/usr/bin/env bash
# The installed companion tool reports the project's version.
source "$(dirname "$0")/lib.sh"
make_scratch
prefix="$scratch/prefix"
install_tree "$prefix"

out=$("$prefix/bin/velmora-caption" --version 2>"$scratch/stderr") || {
  fail "velmora-caption --version exited with status $?: $(cat "$scratch/stderr")"
  finish
}
[[ "$out" == *"$VELMORA_VERSION"* ]] ||
  fail "velmora-caption --version does not state version $VELMORA_VERSION: '$out'"
if ((VELMORA_PRERELEASE > 0)); then
  # As the About window writes it: "v1.0.0 beta1".
  [[ "${out,,}" == *"beta${VELMORA_PRERELEASE}"* ]] ||
    fail "velmora-caption --version does not state pre-release $VELMORA_PRERELEASE: '$out'"
fi
finish
