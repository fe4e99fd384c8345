#!/usr/bin/env bash
# The installed manual pages, gzip-compressed as Debian's policy asks, format
# without a warning, and velmora-caption(1) documents exactly the options that
# the tool itself knows.
source "$(dirname "$0")/lib.sh"
make_scratch
prefix="$scratch/prefix"
install_tree "$prefix"

pages=()
desktop_on && pages+=(velmora)
has_binary velmora-caption && pages+=(velmora-caption)
((${#pages[@]} > 0)) || { echo "no manual page in this configuration"; exit 77; }

# render PAGE: the page as plain text, 80 columns.
render() {
  gzip -dc "$prefix/share/man/man1/$1.1.gz" | groff -Tutf8 -man -rLL=80n -P-cbou 2>/dev/null
}

for page in "${pages[@]}"; do
  file="$prefix/share/man/man1/$page.1.gz"
  [[ -f "$file" ]] || { fail "share/man/man1/$page.1.gz is not installed"; continue; }
  gzip -t "$file" 2>/dev/null || { fail "$page.1.gz is not a gzip file"; continue; }
  source_text=$(gzip -dc "$file")
  warnings=$(groff -Tutf8 -man -ww -z <<<"$source_text" 2>&1)
  [[ -z "$warnings" ]] || fail "$page.1 formats with warnings: $warnings"
  th=$(awk '$1 == ".TH" { print $2, $3; exit }' <<<"$source_text")
  [[ "$th" == "${page^^} 1" ]] || fail "$page.1 is titled '$th'"
  for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
    render "$page" | grep -qx "$section" || fail "$page.1 has no $section section"
  done
done

if has_binary velmora-caption; then
  text=$(render velmora-caption)
  # The options that the page describes: the tags of the OPTIONS section.
  man_options=$(awk '/^[A-Z]/ { s = $0 } s == "OPTIONS" && /^       -/ { print $1 }' <<<"$text" |
                LC_ALL=C sort -u)
  want_options=$(printf '%s\n' --bbcode --help --json --lang --lens --tags --url --version -j -r | LC_ALL=C sort)
  [[ "$man_options" == "$want_options" ]] ||
    fail "velmora-caption.1 describes options '$(echo $man_options)', expected '$(echo $want_options)'"

  # Every option that the tool's own usage mentions is described, and the
  # other way round.
  help=$("$prefix/bin/velmora-caption" --help 2>&1) || fail "velmora-caption --help exited with status $?"
  help_options=$({
    grep -oE -- '--[a-z][a-z-]*' <<<"$help"
    grep -oE -- '(^| )-[a-z]( |$)' <<<"$help" | tr -d ' '
  } | LC_ALL=C sort -u)
  [[ "$help_options" == "$man_options" ]] ||
    fail "velmora-caption --help names '$(echo $help_options)' but the page describes '$(echo $man_options)'"

  statuses=$(awk '/^[A-Z]/ { s = $0 } s == "EXIT STATUS" && /^       [0-9]+ / { print $1 }' <<<"$text" |
             tr '\n' ' ')
  [[ "$statuses" == "0 1 2 " ]] || fail "velmora-caption.1 lists exit statuses '$statuses', expected '0 1 2'"
  grep -q "^EXAMPLES$" <<<"$text" || fail "velmora-caption.1 has no EXAMPLES section"
fi

finish
