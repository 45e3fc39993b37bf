#!/bin/sh
# Builds the libFuzzer target and the seed generator with clang, apart from
# the main CMake build (which also serves g++):
#   fuzz/build.sh [build-dir]        (default: build-libfuzzer in the tree)
# Produces <build-dir>/fuzz_krel, <build-dir>/fuzz_archive, <build-dir>/fuzz_compare
# and the seed generators <build-dir>/seed_gen and <build-dir>/archive_seed_gen;
# prints the path of fuzz_krel last.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-libfuzzer}
mkdir -p "$out"
cxx=${CLANGXX:-clang++}

# The driver prints the project's version and krelx's, as the CMake build
# defines them.
version=$(sed -n 's/^project(krel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
flags="-std=c++20 -pthread -O1 -g -fno-omit-frame-pointer -Wall -Wextra -Wpedantic -Werror -I$root -I$root/tests"
krelx_version=$(sed -n 's/^set(KRELX_VERSION \([0-9.]*\)).*/\1/p' "$root/CMakeLists.txt")
flags="$flags -DKREL_VERSION=\"$version\" -DKRELX_VERSION=\"$krelx_version\""
san="-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all"

# One object per source, rebuilt only when it or a header is newer.
objs=""
# The command line's sources are all of cli/ but the two main files.
for src in "$root"/classfile/*.cpp "$root"/containers/*.cpp "$root"/listing/*/*.cpp "$root"/platform/posix.cpp \
           "$root"/compare/*.cpp "$root"/cli/*.cpp "$root"/fuzz/fuzz_krel.cpp "$root"/fuzz/fuzz_archive.cpp \
           "$root"/fuzz/fuzz_compare.cpp; do
    case "$src" in */cli/main.cpp | */cli/main_x.cpp) continue ;; esac
    obj="$out/$(basename "$src" .cpp).o"
    if [ ! -f "$obj" ] || [ -n "$(find "$src" "$root/classfile" "$root/containers" "$root/listing" "$root/platform" "$root/compare" "$root/cli" "$root/tests/model_isolation.h" \
            -newer "$obj" -name '*.[ch]*' 2>/dev/null | head -n 1)" ]; then
        # The listing sources get the sanitizers and coverage, not the fuzzer main.
        $cxx $flags $san -c "$src" -o "$obj"
    fi
    case "$src" in
        */fuzz_*.cpp) ;;
        *) objs="$objs $obj" ;;
    esac
done
# Each target links the shared objects, its own main and zlib.
$cxx $flags $san $objs "$out/fuzz_krel.o" -lz -o "$out/fuzz_krel"
$cxx $flags $san $objs "$out/fuzz_archive.o" -lz -o "$out/fuzz_archive"
$cxx $flags $san $objs "$out/fuzz_compare.o" -lz -o "$out/fuzz_compare"
$cxx $flags "$root/fuzz/seed_gen.cpp" -o "$out/seed_gen"
$cxx $flags "$root/fuzz/archive_seed_gen.cpp" -lz -o "$out/archive_seed_gen"
echo "$out/fuzz_krel"
