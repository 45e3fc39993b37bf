#!/usr/bin/env bash
# krelx over whole archives, against unzip -p of the same archive and javap
# run once over all the same classes in one JVM:
#   bench/archives.sh [--rounds R] [archive ...]
# Default archives: java.base.jmod of the JDK 17 and the largest jar under
# /usr/share/java. Builds krelx (Release) in build-bench-release (or
# KREL_BENCH_BUILD). Each round runs krelx and unzip -p one after the other,
# output to /dev/null; the table shows the median wall time of each, their
# ratio (target: krelx no slower than unzip -p, ratio <= 1), krelx's peak
# memory, and javap's time once. A benchmark, not a test: it always exits 0.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KREL_BENCH_BUILD:-$root/build-bench-release}
rounds=5
if [ "${1:-}" = --rounds ]; then rounds=$2; shift 2; fi
archives=("$@")
if [ ${#archives[@]} -eq 0 ]; then
  archives=(/usr/lib/jvm/java-17-openjdk-amd64/jmods/java.base.jmod)
  largest=$(find /usr/share/java -maxdepth 1 -name '*.jar' -type f -printf '%s %p\n' 2>/dev/null | sort -n | tail -n 1 |
            cut -d' ' -f2-)
  [ -z "$largest" ] || archives+=("$largest")
fi

echo "bench: building krelx (Release) in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKREL_TESTS=OFF >/dev/null
cmake --build "$build" --target krelx -j2 >/dev/null
krelx=$build/krelx

now() { date +%s.%N; }
# Wall seconds of one run, its output dropped.
seconds() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 || true
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
median() { sort -g | awk '{ a[NR] = $1 } END { printf "%.2f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-40s %8s %10s %10s %7s %4s %10s %10s\n' archive classes "krelx s" "unzip s" ratio met "krelx MiB" "javap s"
for archive in "${archives[@]}"; do
  [ -f "$archive" ] || { echo "$archive: missing, skipped" >&2; continue; }
  : >"$work/krelx" ; : >"$work/unzip"
  for _ in $(seq "$rounds"); do
    seconds "$krelx" "$archive" >>"$work/krelx"
    seconds unzip -p "$archive" >>"$work/unzip"
  done
  k=$(median <"$work/krelx")
  u=$(median <"$work/unzip")
  ratio=$(awk -v k="$k" -v u="$u" 'BEGIN { print k / u }')
  met=$(awk -v r="$ratio" 'BEGIN { print r <= 1 ? "yes" : "no" }')
  peak=$( { /usr/bin/time -f "%M" "$krelx" "$archive" >/dev/null; } 2>&1 | tail -n 1 || true)
  # javap once over every class of the archive, in one JVM.
  rm -rf "$work/classes"
  mkdir -p "$work/classes"
  unzip -qq -o "$archive" '*.class' -d "$work/classes" 2>/dev/null || true
  mapfile -t classes < <(cd "$work/classes" && find . -name '*.class' | LC_ALL=C sort)
  j=$(cd "$work/classes" && seconds javap -v -p "${classes[@]}")
  printf '%-40s %8d %10s %10s %7.2f %4s %10.1f %10.1f\n' "$(basename "$archive")" "${#classes[@]}" "$k" "$u" \
    "$ratio" "$met" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" "$j"
done
