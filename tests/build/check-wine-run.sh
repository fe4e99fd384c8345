#!/usr/bin/env bash
# The Wine wrapper passes a program's output and exit code on, and starts a
# program again only when it ended with an error before printing anything.
#   check-wine-run.sh WRAPPER
set -uo pipefail
wrapper=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A stand-in for Wine: runs the "program" given to it, a shell snippet, and
# counts its starts. The snippet sees how many starts came before it in $n.
cat >"$scratch/fake-wine" <<'FAKE'
#!/usr/bin/env bash
counter=$(dirname "$0")/starts
n=$(cat "$counter" 2>/dev/null || echo 0)
echo $((n + 1)) >"$counter"
eval "$1"
FAKE
chmod +x "$scratch/fake-wine"

failures=0
# check NAME SNIPPET EXPECTED-STATUS EXPECTED-STDOUT EXPECTED-STARTS
check() {
  rm -f "$scratch/starts"
  local stdout status starts
  stdout=$("$wrapper" "$scratch/fake-wine" "$2" 2>"$scratch/stderr")
  status=$?
  starts=$(cat "$scratch/starts")
  if [[ $status != "$3" || $stdout != "$4" || $starts != "$5" ]]; then
    echo "FAIL: $1: status $status, output '$stdout', $starts start(s);" \
         "expected status $3, output '$4', $5 start(s)" >&2
    sed 's/^/  stderr: /' "$scratch/stderr" >&2
    failures=$((failures + 1))
  fi
}

check "success" 'echo passed; exit 0' 0 passed 1
check "success with no output" 'exit 0' 0 "" 1
check "a failure it printed" 'echo "1 test failed"; exit 1' 1 "1 test failed" 1
check "a failure with output on stderr only" 'echo "wine: cannot start" >&2; exit 4' 4 "" 3
check "a silent failure, then a run" '((n == 0)) && exit 1; echo "ran on start $((n + 1))"' 0 "ran on start 2" 2
check "two silent failures, then a run" '((n < 2)) && exit 1; echo ran' 0 ran 3
check "silent every time" 'exit 5' 5 "" 3
check "crashed after printing" 'echo started; kill -SEGV $$' 139 started 1

# The retries are told on stderr.
rm -f "$scratch/starts"
"$wrapper" "$scratch/fake-wine" '((n == 0)) && exit 1; echo ran' >/dev/null 2>"$scratch/stderr"
if ! grep -q "before printing anything (start 1 of 3)" "$scratch/stderr"; then
  echo "FAIL: the retry is not told on stderr" >&2
  failures=$((failures + 1))
fi

((failures == 0)) && echo "all checks passed"
exit $((failures > 0))
