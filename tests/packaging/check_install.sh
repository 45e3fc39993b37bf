#!/usr/bin/env bash
# "cmake --install" into a scratch prefix, checked as a user of the installed
# tree would: the installed krel lists a class exactly as the built one does,
# every installed program has a manual page that man renders without warning,
# and nothing else lands in the prefix (no test program, no test framework).
#
# Usage: check_install.sh BUILD_DIR BUILT_KREL CLASS_FILE
# Exit status 77 (a skipped test for ctest) when man is missing.
set -uo pipefail
build_dir=$1
built_krel=$2
class_file=$3
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }
export LC_ALL=C MANWIDTH=80
failed=0
fail() { echo "FAIL: $*"; failed=1; }

prefix=$(mktemp -d)
warnings=$(mktemp)
trap 'rm -rf "$prefix" "$warnings"' EXIT
"${CMAKE:-cmake}" --install "$build_dir" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install exited with $?"; exit 1; }

# Programs, their pages and the licence; anything else is a leak from the
# build (a test binary, a framework's headers or libraries).
extra=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' |
  grep -Ev '^(bin/[^/]+|share/man/man1/[^/]+\.1|share/doc/krel/copyright)$')
[ -z "$extra" ] || fail "installed besides programs, pages and licence:"$'\n'"$extra"
[ -s "$prefix/share/doc/krel/copyright" ] || fail "no licence text in share/doc/krel/copyright"

[ -x "$prefix/bin/krel" ] || { echo "FAIL: no bin/krel"; exit 1; }
for option in "" -b; do
  # shellcheck disable=SC2086
  expected=$("$built_krel" $option "$class_file" 2>&1; echo "status $?")
  # shellcheck disable=SC2086
  actual=$("$prefix/bin/krel" $option "$class_file" 2>&1; echo "status $?")
  [ "${expected##*status }" = 1 ] || fail "the built krel ${option:+$option }did not list $class_file"
  [ "$expected" = "$actual" ] || fail "the installed krel ${option:+$option }lists $class_file differently"
done

for program in "$prefix"/bin/*; do
  name=${program##*/}
  page=$prefix/share/man/man1/$name.1
  if [ ! -e "$page" ]; then
    fail "no manual page for $name"
    continue
  fi
  # man looks the page up by the program's name under the prefix.
  found=$(MANPATH="$prefix/share/man" man -w "$name" 2>&1)
  [ "$(realpath -q "$found")" = "$(realpath "$page")" ] || fail "man -w $name under the prefix found: $found"
  rendered=$(man --warnings -l "$page" 2>"$warnings") || fail "man -l $page exited with $?"
  [ -s "$warnings" ] && fail "man -l $page warned:"$'\n'"$(cat "$warnings")"
  # The NAME section names every program the page documents.
  name_line=$(printf '%s\n' "$rendered" | sed -n '/^NAME$/{n;p;q}')
  printf '%s\n' "$name_line" | grep -Eq "(^|[ ,])$name([ ,]|$)" ||
    fail "the page for $name does not name it: $name_line"
done

[ "$failed" = 0 ] && echo "install checked: $(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')"
exit "$failed"
