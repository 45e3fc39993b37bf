#!/usr/bin/env bash
# The benchmark, in one command: bench/run.sh [--rounds R] [--files N] [--javap-files N] [--figures 123456]
#
# Builds krel (Release, linked statically: KREL_STATIC) in build-bench-release,
# the class generator, the driver and a statically linked no-op; generates the
# test classes; unpacks java.base from the local JDK; then runs
# bench/bench.cpp, which prints the table. Needs bash, coreutils, a C++20
# compiler, cmake, and for figures 1 and 2 a JDK (jmod or unzip, javap). Set
# KREL_BENCH_BUILD to build elsewhere.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KREL_BENCH_BUILD:-$root/build-bench-release}
cxx=${CXX:-c++}

say() { echo "bench: $*" >&2; }

say "building krel and krelx (Release, static) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKREL_TESTS=OFF -DKREL_STATIC=ON >/dev/null
cmake --build "$build" --target krel krelx -j2 >/dev/null

tools=$build/bench
mkdir -p "$tools"
"$cxx" -std=c++20 -O2 -Wall -Wextra -I"$root" -o "$tools/gen_class" "$root/bench/gen_class.cpp"
"$cxx" -std=c++20 -O2 -Wall -Wextra -o "$tools/bench" "$root/bench/bench.cpp"
"$cxx" -std=c++20 -O2 -Wall -Wextra -static -o "$tools/memprobe" "$root/bench/memprobe.cpp" 2>/dev/null ||
    "$cxx" -std=c++20 -O2 -Wall -Wextra -o "$tools/memprobe" "$root/bench/memprobe.cpp"
# The floor for peak memory: a program that does nothing, linked like krel.
echo 'int main() { return 0; }' > "$tools/noop.cpp"
"$cxx" -O2 -static -o "$tools/noop" "$tools/noop.cpp" 2>/dev/null || "$cxx" -O2 -o "$tools/noop" "$tools/noop.cpp"

revision=${KREL_BENCH_REVISION:-$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)}

work=$(mktemp -d "${TMPDIR:-/tmp}/krel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/gen" "$work/jdk"

say "generating the classes"
"$tools/gen_class" "$work/gen"

# java.base of the local JDK, unpacked at run time.
java_home=${JAVA_HOME:-}
if [[ -z $java_home ]]; then
    if javac_path=$(command -v javac || command -v javap); then
        java_home=$(dirname "$(dirname "$(readlink -f "$javac_path")")")
    fi
fi
classes=""
javap=""
if [[ -n $java_home && -x $java_home/bin/javap ]]; then
    javap=$java_home/bin/javap
fi
jmod_file=$java_home/jmods/java.base.jmod
if [[ -n $java_home && -f $jmod_file ]]; then
    say "unpacking $jmod_file"
    if [[ -x $java_home/bin/jmod ]] && "$java_home/bin/jmod" extract --dir "$work/jdk" "$jmod_file" >/dev/null 2>&1; then
        classes=$work/jdk/classes
    elif command -v unzip >/dev/null && unzip -q -o "$jmod_file" 'classes/*' -d "$work/jdk" 2>/dev/null; then
        classes=$work/jdk/classes
    fi
fi
[[ -n $classes ]] || say "no java.base.jmod found: figures 1 and 2 are skipped"

"$tools/bench" --krel "$build/krel" --krelx "$build/krelx" --noop "$tools/noop" --memprobe "$tools/memprobe" --gen "$work/gen" --work "$work" --revision "$revision" \
    --classes "$classes" --fixtures "$root/tests/fixtures/classes" --javap "$javap" "$@"
