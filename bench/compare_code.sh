#!/usr/bin/env bash
# The code changes of two jars measured against diffs of other listings
# (bench/README.md, "Code changes"): the lines that `diff -u` reports
# removed and added over `javap -c -p`, over `krelx -d` and over ASM's
# Textifier (when /usr/share/java/asm-util.jar is there) of each class both
# jars have, and those of compare_code (the code comparison's lines).
#
#   bench/compare_code.sh BUILD OLD.jar NEW.jar [--no-debug]
set -euo pipefail
build=$1 old=$2 new=$3 flag=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b"
(cd "$work/a" && unzip -qo "$(realpath "$old")")
(cd "$work/b" && unzip -qo "$(realpath "$new")")
asm=/usr/share/java/asm.jar:/usr/share/java/asm-util.jar
count() { diff -u "$1" "$2" | grep -E '^[-+]' | grep -cvE '^(---|\+\+\+) ' || true; }
javap_lines=0 krelx_lines=0 asm_lines=0
# krelx -d --no-debug needs the option in krelx's command line.
krelx_ok=1
[ -z "$flag" ] || "$build/krelx" -d $flag "$work/b/$(cd "$work/b" && find . -name '*.class' | head -1)" >/dev/null 2>&1 ||
  krelx_ok=0
while read -r c; do
  [ -f "$work/b/$c" ] || continue
  javap -c -p "$work/a/$c" > "$work/ja"; javap -c -p "$work/b/$c" > "$work/jb"
  javap_lines=$((javap_lines + $(count "$work/ja" "$work/jb")))
  if [ $krelx_ok = 1 ]; then
    "$build/krelx" -d $flag "$work/a/$c" > "$work/ka"; "$build/krelx" -d $flag "$work/b/$c" > "$work/kb"
    krelx_lines=$((krelx_lines + $(count "$work/ka" "$work/kb")))
  fi
  if [ -f /usr/share/java/asm-util.jar ]; then
    java -cp $asm org.objectweb.asm.util.Textifier $( [ "$flag" = --no-debug ] && echo -nodebug ) "$work/a/$c" > "$work/ta"
    java -cp $asm org.objectweb.asm.util.Textifier $( [ "$flag" = --no-debug ] && echo -nodebug ) "$work/b/$c" > "$work/tb"
    asm_lines=$((asm_lines + $(count "$work/ta" "$work/tb")))
  fi
done < <(cd "$work/a" && find . -name '*.class' | sed 's|^\./||' | sort)
ours=$("$build/tests/compare_code" $flag "$old" "$new" | awk '$2 == "total" { print $1 }')
echo "javap -c -p diff:  $javap_lines"
[ $krelx_ok = 1 ] && echo "krelx -d diff:     $krelx_lines"
[ -f /usr/share/java/asm-util.jar ] && echo "Textifier diff:    $asm_lines"
echo "code comparison:   $ours"
