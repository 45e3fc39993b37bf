#!/usr/bin/env bash
# The manual page as a reader and a packager meet it: groff with every warning
# on prints nothing, man renders it without complaint, and the failure output
# that its EXAMPLES section quotes is what the program really prints.
#
# Usage: check_manpage.sh PAGE PROGRAM
# Exit status 77 (a skipped test for ctest) when groff or man is missing.
set -uo pipefail
page=$1
program=$(realpath "$2")
for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
export LC_ALL=C MANWIDTH=80
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The page uses one tbl table: check it with and without the preprocessor, as
# a plain "groff -man" run must stay quiet too.
for flags in "-t -man -ww -z" "-man -ww -z"; do
  # shellcheck disable=SC2086
  out=$(groff $flags "$page" 2>&1) || fail "groff $flags exited with $?"
  [ -z "$out" ] || fail "groff $flags $page printed:"$'\n'"$out"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rendered=$(man --warnings -l "$page" 2>"$scratch/warnings") || fail "man -l exited with $?"
[ -s "$scratch/warnings" ] && fail "man -l $page warned:"$'\n'"$(cat "$scratch/warnings")"

# The example of a file that cannot be opened, from the prompt line to the
# status, with the example's indent taken off.
example=$(printf '%s\n' "$rendered" | awk '
  /^ *\$ krel missing\.class; echo \$\?$/ { inside = 1; match($0, /^ */); indent = RLENGTH; next }
  inside { line = substr($0, indent + 1); print line; if (line ~ /^[0-9]+$/) exit }')
[ -n "$example" ] || fail "the page has no example of a file that cannot be opened"
actual=$(cd "$scratch" && "$program" missing.class 2>&1; echo $?)
if [ "$example" != "$actual" ]; then
  fail "the example differs from what the program prints"
  diff <(printf '%s\n' "$example") <(printf '%s\n' "$actual")
fi

[ "$failed" = 0 ] && echo "manual page checked: $page"
exit "$failed"
